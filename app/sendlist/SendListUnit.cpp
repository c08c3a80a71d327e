#include "SendListUnit.h"

#include "AnswerWatchUnit.h"
#include "CodePageUnit.h"
#include "CommUnit.h"
#include "CsvDialogUnit.h"
#include "ErrorBoxUnit.h"
#include "LanguageUnit.h"
#include "MeterUnit.h"
#include "MnemonicUnit.h"
#include "SendListAccessibleUnit.h"
#include "SendListModelUnit.h"
#include "SendListSettingsUnit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>
#include <utility>

namespace {

constexpr int WindowWidth = 760;
constexpr int WindowHeight = 420;

// Hands back the pointer it was given, so that a control can be created, named and stored in one
// expression.
template <typename T> T* Named(T* Object, const char* Name) {
    Object->setObjectName(QString::fromLatin1(Name));
    return Object;
}

QString DefaultChooseImportFile(QWidget* Owner) {
    return ChooseCsvToOpen(Owner, QCoreApplication::translate("TfrmSendList", "导入..."));
}

QString DefaultChooseExportFile(QWidget* Owner) {
    return ChooseCsvToSave(Owner, QCoreApplication::translate("TfrmSendList", "导出..."));
}

// Why a sequence is not running (any more), as the status line starts.
QString EndText(const TSendSequence& Sequence) {
    switch (Sequence.End()) {
    case TSequenceEnd::None:
        return QString();
    case TSequenceEnd::Finished:
        return QCoreApplication::translate("TfrmSendList", "已完成");
    case TSequenceEnd::Stopped:
        return QCoreApplication::translate("TfrmSendList", "已停止");
    case TSequenceEnd::PortClosed:
        return QCoreApplication::translate("TfrmSendList", "串口已关闭");
    case TSequenceEnd::PortLost:
        return QCoreApplication::translate("TfrmSendList", "串口已断开");
    case TSequenceEnd::SendFailed:
        // FailureText is GBK and may be empty; the wording without the colon is for that case.
        if (Sequence.FailureText().empty())
            return QCoreApplication::translate("TfrmSendList", "发送失败");
        return QCoreApplication::translate("TfrmSendList", "发送失败：") +
               QString::fromStdString(GbkToUtf8(Sequence.FailureText()));
    }
    // Reached only by a value outside the enumeration. With no default label, a compiler can warn
    // when a new end has no case.
    return QString();
}

} // namespace

TfrmSendList::TfrmSendList(TSendListPort Port, QWidget* Parent)
    : QWidget(Parent, Qt::Window), FPort(std::move(Port)) {
    setObjectName(QStringLiteral("frmSendList"));
    SetKeptText(this, "windowTitle", this, QT_TR_NOOP("多条发送"));
    InstallSendListAccessibility();
    BuildControls();
    GiveMnemonics({{btnAdd, 'A'},
                   {btnDelete, 'D'},
                   {btnUp, 'U'},
                   {btnDown, 'N'},
                   {btnImport, 'I'},
                   {btnExport, 'E'},
                   {btnRun, 'R'},
                   {btnStop, 'S'},
                   {chkLoop, 'L'},
                   {chkWaitAnswer, 'W'}});
    AnswerWatch = MakeAnswerWatch(FPort.Meter, this);
    ConnectHandlers();
    resize(WindowWidth, WindowHeight);
    UpdateButtons();
}

// The answer watch leaves the meter's observers before the window goes.
TfrmSendList::~TfrmSendList() {
    // Cleared first, so that the sequence cannot call SequenceChanged while the window is being
    // taken down.
    FSequence.OnChange = nullptr;
    AnswerWatch->Disarm();
    UnwatchWrite();
}

void TfrmSendList::BuildControls() {
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(6, 6, 6, 4);
    Layout->setSpacing(4);

    auto* EditRow = new QHBoxLayout();
    auto AddButton = [this](QHBoxLayout* Row, const char* Name, const char* Caption) {
        auto* Button = Named(new QPushButton(this), Name);
        SetKeptText(Button, "text", this, Caption);
        Row->addWidget(Button);
        return Button;
    };
    btnAdd = AddButton(EditRow, "btnAdd", QT_TR_NOOP("添加"));
    btnDelete = AddButton(EditRow, "btnDelete", QT_TR_NOOP("删除"));
    btnUp = AddButton(EditRow, "btnUp", QT_TR_NOOP("上移"));
    btnDown = AddButton(EditRow, "btnDown", QT_TR_NOOP("下移"));
    EditRow->addStretch(1);
    btnImport = AddButton(EditRow, "btnImport", QT_TR_NOOP("导入..."));
    btnExport = AddButton(EditRow, "btnExport", QT_TR_NOOP("导出..."));
    Layout->addLayout(EditRow);

    Model = new TSendListModel(this);
    tblItems = Named(new QTableView(this), "tblItems");
    tblItems->setModel(Model);
    SetKeptText(tblItems, "accessibleName", this, QT_TR_NOOP("多条发送"));
    tblItems->setItemDelegate(new TSendListDelegate(tblItems));
    tblItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblItems->setSelectionMode(QAbstractItemView::SingleSelection);
    tblItems->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    tblItems->verticalHeader()->setDefaultSectionSize(tblItems->fontMetrics().height() + 8);
    QHeaderView* Header = tblItems->horizontalHeader();
    Header->setSectionResizeMode(QHeaderView::Interactive);
    Header->setSectionResizeMode(DataColumn, QHeaderView::Stretch);
    Header->resizeSection(SelectedColumn, 44);
    Header->resizeSection(NameColumn, 120);
    Header->resizeSection(HexColumn, 64);
    Header->resizeSection(CheckColumn, 72);
    Header->resizeSection(DelayColumn, 72);
    Header->resizeSection(SendColumn, 56);
    Layout->addWidget(tblItems, 1);

    auto* RunRow = new QHBoxLayout();
    btnRun = AddButton(RunRow, "btnRun", QT_TR_NOOP("顺序发送"));
    chkLoop = Named(new QCheckBox(this), "chkLoop");
    SetKeptText(chkLoop, "text", this, QT_TR_NOOP("循环"));
    RunRow->addWidget(chkLoop);
    auto* RoundsLabel = new QLabel(this);
    SetKeptText(RoundsLabel, "text", this, QT_TR_NOOP("次数"));
    RunRow->addWidget(RoundsLabel);
    spnRounds = Named(new QSpinBox(this), "spnRounds");
    spnRounds->setRange(0, MostRounds);
    spnRounds->setValue(0);
    RoundsLabel->setBuddy(spnRounds);
    RunRow->addWidget(spnRounds);
    chkWaitAnswer = Named(new QCheckBox(this), "chkWaitAnswer");
    SetKeptText(chkWaitAnswer, "text", this, QT_TR_NOOP("等待应答"));
    RunRow->addWidget(chkWaitAnswer);
    btnStop = AddButton(RunRow, "btnStop", QT_TR_NOOP("停止"));
    RunRow->addStretch(1);
    Layout->addLayout(RunRow);

    lblStatus = Named(new QLabel(this), "lblStatus");
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setFrameShape(QFrame::StyledPanel);
    lblStatus->setFrameShadow(QFrame::Sunken);
    Layout->addWidget(lblStatus);

    tmrSequence = Named(new QTimer(this), "tmrSequence");
    tmrSequence->setSingleShot(true);
    // Qt's coarse timer may end a delay up to 5 % early; a delay is never shorter than set.
    tmrSequence->setTimerType(Qt::PreciseTimer);
}

void TfrmSendList::ConnectHandlers() {
    // Binds a handler and its sender into a slot. Both are captured by value because the slot
    // outlives this method, and the call goes through RunGuarded because Qt does not support
    // exceptions leaving a slot.
    auto Guard = [this](void (TfrmSendList::*Handler)(QObject*), QObject* Sender) {
        return [this, Handler, Sender] { RunGuarded([&] { (this->*Handler)(Sender); }); };
    };
    connect(btnAdd, &QPushButton::clicked, this, Guard(&TfrmSendList::btnAddClick, btnAdd));
    connect(btnDelete, &QPushButton::clicked, this,
            Guard(&TfrmSendList::btnDeleteClick, btnDelete));
    connect(btnUp, &QPushButton::clicked, this, Guard(&TfrmSendList::btnUpClick, btnUp));
    connect(btnDown, &QPushButton::clicked, this, Guard(&TfrmSendList::btnDownClick, btnDown));
    connect(btnImport, &QPushButton::clicked, this,
            Guard(&TfrmSendList::btnImportClick, btnImport));
    connect(btnExport, &QPushButton::clicked, this,
            Guard(&TfrmSendList::btnExportClick, btnExport));
    connect(btnRun, &QPushButton::clicked, this, Guard(&TfrmSendList::btnRunClick, btnRun));
    connect(btnStop, &QPushButton::clicked, this, Guard(&TfrmSendList::btnStopClick, btnStop));
    connect(chkLoop, &QCheckBox::toggled, this, [this] { UpdateButtons(); });
    // The delegate only draws the button, so there is no widget to connect: a click on the cell in
    // that column is the press.
    connect(tblItems, &QTableView::clicked, this, [this](const QModelIndex& Index) {
        if (Index.column() == SendColumn)
            RunGuarded([&] { SendRow(Index.row()); });
    });
    // The selection model comes with setModel; setting another model later would leave this
    // connection on the old one.
    connect(tblItems->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { UpdateButtons(); });
    // The number of rows decides on adding and moving down even when the current row stays the
    // same, so changes of the rows are followed as well.
    connect(Model, &QAbstractItemModel::rowsInserted, this, [this] { UpdateButtons(); });
    connect(Model, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateButtons(); });
    connect(Model, &QAbstractItemModel::modelReset, this, [this] { UpdateButtons(); });
    connect(tmrSequence, &QTimer::timeout, this,
            [this] { RunGuarded([this] { tmrSequenceTimer(); }); });

    AnswerWatch->OnAnswer = [this] { FSequence.AnswerReceived(); };
    FSequence.OnSend = [this](const TSequenceStep& Step) { SendStep(Step); };
    FSequence.OnStartTimer = [this](uint32_t Milliseconds) {
        // The due time is noted beside the timer so that tmrSequenceTimer can tell an early tick
        // from a real one.
        FTimerDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
        tmrSequence->start(static_cast<int>(Milliseconds));
    };
    FSequence.OnStopTimer = [this] {
        tmrSequence->stop();
        // An elapsed time still waiting for the write belongs to the timer being stopped; if it
        // stayed set, a later PortWritten would end the wrong step.
        FTimeUpWhileWriting = false;
    };
    FSequence.OnChange = [this] { SequenceChanged(); };
}

// With no stored geometry the size from the constructor stays. Changing the loop tick fires
// toggled, which enables or disables the rounds box through UpdateButtons.
void TfrmSendList::ApplySettings(const TSendListSettings& Settings) {
    if (!Settings.Geometry.isEmpty())
        restoreGeometry(Settings.Geometry);
    chkLoop->setChecked(Settings.Loop);
    spnRounds->setValue(Settings.Rounds);
    chkWaitAnswer->setChecked(Settings.WaitAnswer);
}

// Present is left as the caller has it, since it tells about the file and not about the window.
void TfrmSendList::CollectSettings(TSendListSettings& Settings) const {
    Settings.Geometry = saveGeometry();
    Settings.Loop = chkLoop->isChecked();
    Settings.Rounds = spnRounds->value();
    Settings.WaitAnswer = chkWaitAnswer->isChecked();
}

std::vector<TSendItem> TfrmSendList::Items() const {
    return Model->Items();
}

void TfrmSendList::SetItems(std::vector<TSendItem> Items) {
    Model->SetItems(std::move(Items));
}

void TfrmSendList::ShowStatus(const std::string& Text) {
    // A text given from outside cannot be made again in another language, so the previous text's
    // maker is dropped and changeEvent leaves this one standing.
    FStatusAgain = nullptr;
    lblStatus->setText(QString::fromStdString(GbkToUtf8(Text)));
}

QString TfrmSendList::StatusText() const {
    return lblStatus->text();
}

// Gives -1 when no row is current; UpdateButtons and the click handlers test for that.
int TfrmSendList::CurrentRow() const {
    const QModelIndex Current = tblItems->currentIndex();
    return Current.isValid() ? Current.row() : -1;
}

// A row out of range is ignored, which callers rely on: deleting the sole row asks for -1, and
// importing an empty list asks for 0.
void TfrmSendList::SelectRow(int Row) {
    if (Row < 0 || Row >= Model->rowCount())
        return;
    tblItems->setCurrentIndex(Model->index(Row, NameColumn));
}

// Must run after a change in the sequence, the current row, the row count or the loop tick. Export
// is not touched here, as it only reads the list.
void TfrmSendList::UpdateButtons() {
    const bool Idle = !FSequence.Running();
    const int Row = CurrentRow();
    const int Count = Model->rowCount();
    btnAdd->setEnabled(Idle && static_cast<size_t>(Count) < MaxSendItems);
    btnDelete->setEnabled(Idle && Row >= 0);
    btnUp->setEnabled(Idle && Row > 0);
    // With 3 rows and row 2 current, 2 + 1 < 3 is false, so the last row cannot go down. The test
    // for Row >= 0 is needed because -1 + 1 would pass as 0.
    btnDown->setEnabled(Idle && Row >= 0 && Row + 1 < Count);
    btnImport->setEnabled(Idle);
    btnRun->setEnabled(Idle);
    chkLoop->setEnabled(Idle);
    spnRounds->setEnabled(Idle && chkLoop->isChecked());
    chkWaitAnswer->setEnabled(Idle);
    btnStop->setEnabled(!Idle);
}

void TfrmSendList::btnAddClick(QObject* /*Sender*/) {
    // A new item goes below the current row, or at the end when there is none: with row 2 current
    // it becomes row 3.
    const int Row = CurrentRow() >= 0 ? CurrentRow() + 1 : Model->rowCount();
    if (!Model->InsertItem(Row, TSendItem{}))
        return;
    SelectRow(Row);
}

void TfrmSendList::btnDeleteClick(QObject* /*Sender*/) {
    const int Row = CurrentRow();
    if (Row < 0)
        return;
    Model->RemoveItem(Row);
    // The row that moved up into the gap becomes current. If the last of 3 rows (2) went, min(2,
    // 1) selects row 1.
    SelectRow(std::min(Row, Model->rowCount() - 1));
}

void TfrmSendList::btnUpClick(QObject* /*Sender*/) {
    const int Row = CurrentRow();
    // The selection follows the item, so pressing again moves the same item further.
    if (Model->MoveItem(Row, -1))
        SelectRow(Row - 1);
}

void TfrmSendList::btnDownClick(QObject* /*Sender*/) {
    const int Row = CurrentRow();
    if (Model->MoveItem(Row, 1))
        SelectRow(Row + 1);
}

void TfrmSendList::btnImportClick(QObject* /*Sender*/) {
    // A chooser that has been set takes the place of the file dialog.
    const QString FileName = (ChooseImportFile ? ChooseImportFile : DefaultChooseImportFile)(this);
    if (FileName.isEmpty())
        return;
    // A file that cannot be read leaves the list as it was.
    SetItems(SendListFile::Load(FileName.toStdString()));
    SelectRow(0);
}

void TfrmSendList::btnExportClick(QObject* /*Sender*/) {
    const QString FileName = (ChooseExportFile ? ChooseExportFile : DefaultChooseExportFile)(this);
    if (FileName.isEmpty())
        return;
    SendListFile::Save(FileName.toStdString(), Items());
}

// Sends one row whether or not it is ticked, and does nothing while a sequence runs, so that no
// other bytes get in between its steps.
void TfrmSendList::SendRow(int Row) {
    if (FSequence.Running() || Row < 0 || Row >= Model->rowCount())
        return;
    // Rows count from 0 here, but the number passed on counts from 1, as in the status line.
    const TBytes Bytes = SendItemBytes(Model->Items()[static_cast<size_t>(Row)], Row + 1);
    if (!Bytes.empty())
        FPort.Send(Bytes);
}

// Every ticked item is checked before anything is sent: one that cannot be sent stops the
// start with its error.
std::vector<TSequenceStep> TfrmSendList::SelectedSteps() const {
    std::vector<TSequenceStep> Steps;
    const std::vector<TSendItem>& All = Model->Items();
    for (size_t Row = 0; Row < All.size(); ++Row) {
        if (!All[Row].Selected)
            continue;
        TSequenceStep Step;
        // Row is the place in the whole list, not among the ticked ones: with rows 0 and 2 ticked,
        // the second step carries 2, and the mark and the status point at the right row.
        Step.Row = Row;
        Step.Bytes = SendItemBytes(All[Row], Row + 1);
        Step.Delay = static_cast<uint32_t>(All[Row].Delay);
        Steps.push_back(std::move(Step));
    }
    return Steps;
}

void TfrmSendList::btnRunClick(QObject* /*Sender*/) {
    if (FSequence.Running())
        return;
    // The bytes are made here, before the start, so the run works from its own copies and not from
    // the table.
    std::vector<TSequenceStep> Steps = SelectedSteps();
    if (Steps.empty()) {
        // Kept as a function and not as text, so that a change of language can run it again.
        FStatusAgain = [this] { lblStatus->setText(tr("没有选用的条目")); };
        FStatusAgain();
        return;
    }
    TSequenceOptions Options;
    Options.Loop = chkLoop->isChecked();
    Options.Rounds = spnRounds->value();
    Options.WaitForAnswer = chkWaitAnswer->isChecked();
    FSequence.Start(std::move(Steps), Options);
}

void TfrmSendList::btnStopClick(QObject* /*Sender*/) {
    FSequence.Stop(TSequenceEnd::Stopped);
}

// The reason passed in is what lets EndText tell a closed port from a lost one.
void TfrmSendList::PortGone(TSequenceEnd Reason) {
    FSequence.Stop(Reason);
}

void TfrmSendList::SendStep(const TSequenceStep& Step) {
    // From here on, bytes still arriving for the step before must not count as an answer to this
    // one.
    AnswerWatch->Disarm();
    // An empty item only pauses (or waits for an answer). A send the port did not take is
    // passed over as the send box passes it over: a port going away reports itself. One that
    // the port refuses after a failed write ends the sequence, since nothing more would go.
    if (!Step.Bytes.empty()) {
        if (FPort.Send(Step.Bytes)) {
            WatchWrite();
        } else if (!FSendFailure.empty()) {
            // FSendFailure was left by PortSendFailed after an earlier write and has not been
            // cleared by a send accepted since. Returning at once keeps the answer watch from
            // being armed for a sequence that has ended.
            FSequence.Fail(FSendFailure);
            return;
        }
    }
    // Armed only once the bytes are handed over: what came before is no answer to them.
    if (FSequence.Running() && FSequence.Options().WaitForAnswer)
        AnswerWatch->Arm();
}

// Brings the table, buttons and status line into step with the sequence. It reads the state
// afresh, so it does not matter what the change was.
void TfrmSendList::SequenceChanged() {
    const bool Running = FSequence.Running();
    Model->SetLocked(Running);
    if (Running) {
        const int Row = static_cast<int>(FSequence.CurrentRow());
        Model->SetRunningRow(Row);
        tblItems->scrollTo(Model->index(Row, NameColumn));
    } else {
        AnswerWatch->Disarm();
        Model->SetRunningRow(std::nullopt);
        // Otherwise a write left over from this run could hold up the first delay of the next, for
        // instance when that one starts with an empty item.
        FWritePending = false;
    }
    UpdateButtons();
    FStatusAgain = [this] { ShowSequenceStatus(); };
    ShowSequenceStatus();
}

// Builds the line from the sequence's counters: round 2 of 5 at row index 2 reads "运行中  第 2/5 轮  第
// 3 条". The "/5" appears only when looping with a round count above 0.
void TfrmSendList::ShowSequenceStatus() {
    const bool Running = FSequence.Running();
    QString Status = Running ? tr("运行中") : EndText(FSequence);
    const TSequenceOptions& Options = FSequence.Options();
    Status += tr("  第 %1").arg(FSequence.Round());
    if (Options.Loop && Options.Rounds > 0)
        Status += QStringLiteral("/%1").arg(Options.Rounds);
    Status += tr(" 轮  第 %1 条").arg(FSequence.CurrentRow() + 1);
    if (Options.WaitForAnswer) {
        Status += tr("  应答 %1  超时 %2").arg(FSequence.Answers()).arg(FSequence.Timeouts());
        if (FSequence.Timeouts() > 0)
            Status += tr("（最近超时：第 %1 条）").arg(FSequence.LastTimeoutRow() + 1);
    }
    lblStatus->setText(Status);
}

// Notes that accepted bytes are still to be written. Without a meter or a port it returns before
// setting FWritePending, and the step then goes by its delay alone.
void TfrmSendList::WatchWrite() {
    TMeter* Meter = FPort.Meter ? FPort.Meter() : nullptr;
    TComm* Port = Meter != nullptr ? Meter->Comm() : nullptr;
    if (Port == nullptr)
        return;
    // The handler is set once for a port object; when another port turns up, the old one is
    // released first.
    if (Port != FWatchedPort) {
        UnwatchWrite();
        // The port object outlives the window; its events make sure the window is still there.
        Port->OnSendDataEmpty = [Window = QPointer<TfrmSendList>(this)](TComm* /*Sender*/) {
            if (Window)
                RunGuarded([&] { Window->PortWritten(); });
        };
        FWatchedPort = Port;
    }
    // A send the port has taken makes an older failure out of date, so SendStep must no longer end
    // the sequence for it.
    FSendFailure.clear();
    FWritePending = true;
}

// Takes the handler off but does not forget the port; WatchWrite stores the new one right after.
void TfrmSendList::UnwatchWrite() {
    if (!FWatchedPort)
        return;
    FWatchedPort->OnSendDataEmpty = nullptr;
}

void TfrmSendList::SendFailed(QObject* Port, int ErrorCode) {
    // A failure from a port other than the watched one says nothing about this window's bytes.
    if (Port != nullptr && Port == FWatchedPort.data())
        PortSendFailed(ErrorCode);
}

// The step's bytes will never be written, so its time is not held up for them; the next send
// is refused and ends the sequence, unless the port is lost and reported first.
void TfrmSendList::PortSendFailed(int ErrorCode) {
    // strerror writes in the locale's character set; the sequence keeps its texts in GBK.
    FSendFailure = Utf8ToGbk(QString::fromLocal8Bit(std::strerror(ErrorCode)).toStdString());
    // Ends the wait as a finished write would, so a step whose delay is already over moves on at
    // once.
    PortWritten();
}

void TfrmSendList::PortWritten() {
    FWritePending = false;
    // The flag is read and cleared before TimerElapsed, because that call may lead to the next
    // step, which uses the same flags anew.
    if (std::exchange(FTimeUpWhileWriting, false))
        FSequence.TimerElapsed();
}

void TfrmSendList::tmrSequenceTimer() {
    // A tick before its time waits for the rest.
    const auto Left =
        std::chrono::ceil<std::chrono::milliseconds>(FTimerDue - std::chrono::steady_clock::now());
    // Rounding up matters here: with 0.3 ms to go, Left is 1 and the timer is started again, while
    // cutting off would give 0 and end the delay early.
    if (Left.count() > 0) {
        tmrSequence->start(static_cast<int>(Left.count()));
        return;
    }
    if (FWritePending) {
        // The delay is over but the bytes are not out yet. With a 10 ms delay and a write taking
        // 50 ms, the tick at 10 ms only sets this flag, and PortWritten moves the sequence on at
        // 50 ms.
        FTimeUpWhileWriting = true;
        return;
    }
    FSequence.TimerElapsed();
}

void TfrmSendList::closeEvent(QCloseEvent* Event) {
    // Closing a widget normally just hides it, so a running sequence would otherwise go on sending
    // with no window to stop it from.
    FSequence.Stop(TSequenceEnd::Stopped);
    QWidget::closeEvent(Event);
}

// Texts made from the window's state follow a change of language at once.
void TfrmSendList::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    if (Event->type() != QEvent::LanguageChange)
        return;
    RetranslateKept(this);
    Model->Retranslate();
    // Empty when ShowStatus set the text. Calling a copy keeps the function alive even if the call
    // were to replace FStatusAgain.
    if (std::function<void()> Again = FStatusAgain)
        Again();
}
