/*
 * Shows the recorded frames in a table that can be filtered, searched, copied and exported, and
 * runs the log to a file. A timer calls the model's Sync, which brings new rows to the view in
 * batches, at a pace that follows the traffic. The controls act on the recorder, its ring or the
 * model through their signals. The log holder owns the running log and keeps a failure until the
 * status line takes it. Recorder and holder are held by reference and must outlive the window.
 */
#include "TrafficWindowUnit.h"

#include "CodePageUnit.h"
#include "ErrorBoxUnit.h"
#include "LanguageUnit.h"
#include "SysUtilsUnit.h"
#include "TrafficCellUnit.h"
#include "TrafficLogUnit.h"
#include "TrafficTextUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

namespace {

constexpr int StatusEveryMs = TfrmTraffic::QuietSyncIntervalMs; // between two status lines
const char* const PauseCaption = QT_TRANSLATE_NOOP("TfrmTraffic", "暂停");
const char* const GoOnCaption = QT_TRANSLATE_NOOP("TfrmTraffic", "继续");
// btnExportClick compares the filter the dialog hands back with this text, so the dialog has to be
// offered the same string.
const QString CsvFilter = QStringLiteral("CSV (*.csv)");

QString LogFilter() {
    return QCoreApplication::translate("TfrmTraffic", "日志 (*.log *.txt)");
}

template <typename T> T* Named(T* Object, const char* Name) {
    Object->setObjectName(QString::fromLatin1(Name));
    return Object;
}

QString Shown(const std::string& Utf8) {
    return QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(Utf8.size()));
}

QString DefaultChooseExportFile(QWidget* Owner, QString& SelectedFilter) {
    return QFileDialog::getSaveFileName(
        Owner, QCoreApplication::translate("TfrmTraffic", "导出..."), QString(),
        LogFilter() + QStringLiteral(";;") + CsvFilter, &SelectedFilter);
}

QString DefaultChooseLogFile(QWidget* Owner) {
    return QFileDialog::getSaveFileName(
        Owner, QCoreApplication::translate("TfrmTraffic", "记录到文件"), QString(), LogFilter(),
        nullptr, QFileDialog::DontConfirmOverwrite);
}

std::string LocalPath(const QString& FileName) {
    return QFile::encodeName(FileName).toStdString();
}

} // namespace

TTrafficLogHolder::~TTrafficLogHolder() = default;

// A running log is stopped before the new file is opened, so when Open fails no log runs, not even
// the old one. Replacing a running log calls OnChanged twice: from Stop, and once the new log is
// in place.
bool TTrafficLogHolder::Start(const std::string& FileName, std::string& Error) {
    Stop();
    std::unique_ptr<TLogWriter> Writer = TLogWriter::Open(FileName, Error);
    if (!Writer)
        return false;
    FLog = std::make_unique<TTrafficLog>(FRecorder, std::move(Writer));
    FFileName = FileName;
    FLastFailure.clear();
    FFailedFileName.clear();
    Changed();
    return true;
}

void TTrafficLogHolder::Stop() {
    if (!FLog)
        return;
    FLog.reset(); // writes what is queued
    FFileName.clear();
    Changed();
}

// The failure and the file name are copied before Stop, which destroys the writer and clears
// FFileName. TakeFailure hands FUntakenFailure out once, while FLastFailure and FFailedFileName
// stay until the next successful Start.
void TTrafficLogHolder::CheckFailure() {
    if (!FLog)
        return;
    const std::string Failure = FLog->Writer().Failure();
    if (Failure.empty())
        return;
    FUntakenFailure = Failure;
    FLastFailure = Failure;
    FFailedFileName = FFileName;
    Stop(); // the log has stopped: nothing more goes to it
}

void TTrafficLogHolder::Flush() {
    if (FLog)
        FLog->Writer().Flush();
    CheckFailure();
}

std::string TTrafficLogHolder::TakeFailure() {
    CheckFailure();
    return std::exchange(FUntakenFailure, std::string());
}

void TTrafficLogHolder::Changed() {
    // The handler is called through a copy, so it may replace or clear OnChanged without
    // destroying the function being run.
    if (std::function<void()> Handler = OnChanged)
        Handler();
}

TfrmTraffic::TfrmTraffic(TTrafficRecorder& Recorder, TTrafficLogHolder& Log, QWidget* Parent)
    : QWidget(Parent, Qt::Window), FRecorder(Recorder), FLog(Log) {
    setObjectName(QStringLiteral("frmTraffic"));
    SetKeptText(this, "windowTitle", this, QT_TR_NOOP("报文记录"));
    ChooseExportFile = DefaultChooseExportFile;
    ChooseLogFile = DefaultChooseLogFile;
    // The table in BuildControls needs the model, and ConnectHandlers needs the table's selection
    // model. The controls get their first values while no handler is connected, so ticking chkLog
    // for a running log does not open the file dialog.
    Model = new TTrafficModel(Recorder, this);
    BuildControls();
    ConnectHandlers();
    resize(900, 520);
    Model->Sync();
    ShowStatus();
    FRecorder.AddListener(this);
}

TfrmTraffic::~TfrmTraffic() {
    FRecorder.RemoveListener(this);
}

// The first row after a quiet spell shows within a frame; while rows keep coming, the busy pace
// takes them.
void TfrmTraffic::FrameClosed(const TTrafficFrame& /*Frame*/) {
    // A hidden window's timer is stopped and stays so. Once the interval is no longer the quiet
    // one, further frames do not restart the timer; if they did, frames closer together than
    // SyncIntervalMs would keep putting the tick off.
    if (tmrSync->isActive() && tmrSync->interval() == QuietSyncIntervalMs)
        tmrSync->start(SyncIntervalMs);
}

bool TfrmTraffic::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == tblRows->viewport() && Event->type() == QEvent::Resize)
        FitHexColumn();
    return QWidget::eventFilter(Watched, Event);
}

// The hex column gets what the others leave of the viewport. With the starting widths 96, 70, 40,
// 56 and 160 and a note of 300, the others take 722: a viewport of 1000 leaves 278, while one of
// 800 would leave 78 and gives 160 instead.
void TfrmTraffic::FitHexColumn() {
    constexpr int LeastHexWidth = 160;
    int Others = 0;
    for (int Col = 0; Col < TTrafficModel::ColumnCount; ++Col)
        if (Col != TTrafficModel::ColHex)
            Others += tblRows->columnWidth(Col);
    tblRows->setColumnWidth(TTrafficModel::ColHex,
                            std::max(LeastHexWidth, tblRows->viewport()->width() - Others));
}

// As wide as the longest note of a Modbus check, in the language shown.
int TfrmTraffic::NoteColumnWidth() const {
    const QString Longest = TTrafficModel::ShownText("地址 01 功能 83 异常 02 CRC错误，应为 C4 0B");
    return tblRows->fontMetrics().horizontalAdvance(Longest) + 16;
}

void TfrmTraffic::BuildControls() {
    auto* Column = new QVBoxLayout(this);
    auto* Bar = new QHBoxLayout();
    Column->addLayout(Bar);

    btnPause = Named(new QPushButton(this), "btnPause");
    SetKeptText(btnPause, "text", this, PauseCaption);
    btnClear = Named(new QPushButton(this), "btnClear");
    SetKeptText(btnClear, "text", this, QT_TR_NOOP("清空"));
    auto* GapLabel = new QLabel(this);
    SetKeptText(GapLabel, "text", this, QT_TR_NOOP("帧间隔(ms)"));
    spnGap = Named(new QSpinBox(this), "spnGap");
    // The range comes before the value, as a QSpinBox starts with 0 to 99 and setValue cuts to the
    // range in force; spnMostRows below needs the same order.
    spnGap->setRange(TTrafficRecorder::LeastGapMs, TTrafficRecorder::MostGapMs);
    spnGap->setValue(static_cast<int>(FRecorder.FrameGapMs()));
    GapLabel->setBuddy(spnGap);
    chkModbus = Named(new QCheckBox(QStringLiteral("Modbus RTU"), this), "chkModbus");
    chkModbus->setChecked(FRecorder.Modbus());
    cbbFilter = Named(new QComboBox(this), "cbbFilter");
    // The items stand in the order of TTrafficFilter: cbbFilterChange casts the index to it, and
    // the settings store the index, so a new item in the middle would change the meaning of saved
    // files.
    SetKeptItems(cbbFilter, this,
                 {QT_TR_NOOP("全部"), QT_TR_NOOP("收"), QT_TR_NOOP("发"), QT_TR_NOOP("CRC错误")});
    cbbFilter->setCurrentIndex(0);
    SetKeptText(cbbFilter, "accessibleName", this, QT_TR_NOOP("筛选"));
    auto* FindLabel = new QLabel(this);
    SetKeptText(FindLabel, "text", this, QT_TR_NOOP("查找"));
    edtFind = Named(new QLineEdit(this), "edtFind");
    FindLabel->setBuddy(edtFind);
    btnExport = Named(new QPushButton(this), "btnExport");
    SetKeptText(btnExport, "text", this, QT_TR_NOOP("导出..."));
    chkLog = Named(new QCheckBox(this), "chkLog");
    SetKeptText(chkLog, "text", this, QT_TR_NOOP("记录到文件"));
    chkLog->setChecked(FLog.Running());
    auto* RowsLabel = new QLabel(this);
    SetKeptText(RowsLabel, "text", this, QT_TR_NOOP("最多保留行数"));
    spnMostRows = Named(new QSpinBox(this), "spnMostRows");
    spnMostRows->setRange(static_cast<int>(TFrameRing::LeastLimit),
                          static_cast<int>(TFrameRing::MostLimit));
    spnMostRows->setValue(static_cast<int>(FRecorder.Ring().Limit()));
    RowsLabel->setBuddy(spnMostRows);

    // Two rows, so that the window fits beside another one (600 pixels in either language);
    // the search box is wide enough for what a user types into it.
    edtFind->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 14);
    auto* SecondBar = new QHBoxLayout();
    Column->addLayout(SecondBar);
    for (QWidget* Control : std::initializer_list<QWidget*>{btnPause, btnClear, GapLabel, spnGap,
                                                            chkModbus, cbbFilter})
        Bar->addWidget(Control);
    Bar->addStretch();
    for (QWidget* Control : std::initializer_list<QWidget*>{FindLabel, edtFind, btnExport, chkLog,
                                                            RowsLabel, spnMostRows})
        SecondBar->addWidget(Control);
    SecondBar->addStretch();

    tblRows = Named(new QTableView(this), "tblRows");
    tblRows->setModel(Model);
    SetKeptText(tblRows, "accessibleName", this, QT_TR_NOOP("报文记录"));
    // The view does not take ownership of a delegate, so the table is made its parent.
    tblRows->setItemDelegate(new TTrafficCellDelegate(tblRows));
    tblRows->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblRows->setWordWrap(false);
    tblRows->setTextElideMode(Qt::ElideRight);
    tblRows->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tblRows->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    tblRows->verticalHeader()->hide();
    tblRows->horizontalHeader()->setStretchLastSection(true);
    const int Widths[] = {96, 70, 40, 56, 300, 160};
    for (int Col = 0; Col < 6; ++Col)
        tblRows->setColumnWidth(Col, Widths[Col]);
    // The note is as wide as it needs, so that a Modbus check's note is read whole; the hex
    // column takes what is left, down to a width of its own (then the table scrolls sideways).
    tblRows->horizontalHeader()->setStretchLastSection(false);
    tblRows->setColumnWidth(TTrafficModel::ColNote, NoteColumnWidth());
    tblRows->viewport()->installEventFilter(this);
    Column->addWidget(tblRows, 1);

    edtDetail = Named(new QLineEdit(this), "edtDetail");
    edtDetail->setReadOnly(true);
    SetKeptText(edtDetail, "accessibleName", this, QT_TR_NOOP("所选报文"));
    Column->addWidget(edtDetail);
    lblStatus = Named(new QLabel(this), "lblStatus");
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setWordWrap(true); // a long status line wraps rather than widening the window
    Column->addWidget(lblStatus);

    tmrSync = Named(new QTimer(this), "tmrSync");
    tmrSync->setInterval(QuietSyncIntervalMs);
}

void TfrmTraffic::ConnectHandlers() {
    // Wraps a handler so that it runs inside RunGuarded: a handler may throw, as ExportTo does
    // when it cannot write, and an exception must not pass through Qt's signal code. The handler
    // is held by value because the connection outlives this method.
    const auto Guard = [](auto Handler) {
        return [Handler](auto&&... Args) { RunGuarded([&] { Handler(Args...); }); };
    };
    connect(btnPause, &QPushButton::clicked, this, Guard([this](bool) { btnPauseClick(); }));
    connect(btnClear, &QPushButton::clicked, this, Guard([this](bool) { btnClearClick(); }));
    connect(spnGap, &QSpinBox::valueChanged, this, Guard([this](int V) { spnGapChange(V); }));
    // The check boxes act on their state, however it changed: a click, the space key, a screen
    // reader's "Toggle" (which emits no click).
    connect(chkModbus, &QCheckBox::toggled, this, Guard([this](bool) { chkModbusClick(); }));
    connect(cbbFilter, &QComboBox::currentIndexChanged, this,
            Guard([this](int I) { cbbFilterChange(I); }));
    connect(edtFind, &QLineEdit::textChanged, this,
            Guard([this](const QString& T) { edtFindChange(T); }));
    connect(edtFind, &QLineEdit::returnPressed, this, Guard([this] { FindNext(false); }));
    connect(btnExport, &QPushButton::clicked, this, Guard([this](bool) { btnExportClick(); }));
    connect(chkLog, &QCheckBox::toggled, this, Guard([this](bool) { chkLogClick(); }));
    connect(spnMostRows, &QSpinBox::valueChanged, this,
            Guard([this](int V) { spnMostRowsChange(V); }));
    connect(tmrSync, &QTimer::timeout, this, [this] { RunGuarded([this] { tmrSyncTimer(); }); });
    connect(tblRows->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int) { RowsRangeChange(); });
    connect(tblRows->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int Value) { RowsScroll(Value); });
    connect(tblRows->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            Guard([this](const QModelIndex&, const QModelIndex&) { ShowDetail(); }));

    auto* Find = new QShortcut(QKeySequence::Find, this);
    connect(Find, &QShortcut::activated, this, [this] {
        edtFind->setFocus();
        edtFind->selectAll();
    });
    auto* Next = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(Next, &QShortcut::activated, this, Guard([this] { FindNext(false); }));
    auto* Previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    connect(Previous, &QShortcut::activated, this, Guard([this] { FindNext(true); }));
    auto* Copy = new QShortcut(QKeySequence::Copy, tblRows);
    // This copy acts while the table itself has the focus; in the search box and the detail line
    // the same keys go on copying the selected text.
    Copy->setContext(Qt::WidgetShortcut);
    connect(Copy, &QShortcut::activated, this, Guard([this] { CopySelection(); }));
}

void TfrmTraffic::ApplySettings(const TTrafficSettings& Settings) {
    if (!Settings.Geometry.isEmpty())
        restoreGeometry(Settings.Geometry);
    spnGap->setValue(static_cast<int>(Settings.FrameGapMs));
    chkModbus->setChecked(Settings.Modbus);
    // toggled comes only with a change of state. When the saved state equals the present one, the
    // handler has to be called here, or spnGap would stay enabled in a window built with Modbus
    // already on.
    chkModbusClick();
    // The saved list may be empty or shorter than the table; columns beyond its end keep their
    // widths. The hex width lasts until the viewport is next resized, when FitHexColumn sets it
    // anew.
    for (int Col = 0; Col < Settings.ColumnWidths.size() && Col < TTrafficModel::ColumnCount; ++Col)
        tblRows->setColumnWidth(Col, Settings.ColumnWidths[Col]);
    cbbFilter->setCurrentIndex(Settings.Filter);
    spnMostRows->setValue(Settings.MostRows);
}

// Present, Open, MostBytes and LogFile are not touched here, so they keep what the caller put in.
void TfrmTraffic::CollectSettings(TTrafficSettings& Settings) const {
    Settings.Geometry = saveGeometry();
    Settings.FrameGapMs = static_cast<uint32_t>(spnGap->value());
    Settings.Modbus = chkModbus->isChecked();
    Settings.ColumnWidths.clear();
    for (int Col = 0; Col < TTrafficModel::ColumnCount; ++Col)
        Settings.ColumnWidths << tblRows->columnWidth(Col);
    Settings.Filter = cbbFilter->currentIndex();
    Settings.MostRows = spnMostRows->value();
}

void TfrmTraffic::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // Unless paused, the rows gathered while the window was hidden are taken in before the scroll,
    // so that it ends at the newest. start() then uses the interval this call has chosen.
    tmrSyncTimer();
    tblRows->scrollToBottom();
    tmrSync->start();
}

void TfrmTraffic::hideEvent(QHideEvent* Event) {
    tmrSync->stop(); // nothing to paint: the rows wait in the record
    QWidget::hideEvent(Event);
}

// One tick takes in the new rows, picks the wait until the next tick and refreshes a status line
// that is due. The countdown needs the interval that has just run out, so it comes before the
// interval is changed.
void TfrmTraffic::tmrSyncTimer() {
    // Its counts change with every block: a few times a second is enough to read them.
    FStatusDueMs -= tmrSync->interval();
    // Rows that come lay the table out and paint it whole again, whether it follows them or not,
    // and a paint of the table costs milliseconds (a dozen cells of texts laid out for each row).
    // While they keep coming, the next ones wait a little longer: rows that fly past five times a
    // second read as well as rows that fly past sixty times, for a twelfth of the painting. The
    // first row after a quiet line still shows within a frame (FrameClosed).
    const bool Came = Model->Sync(FPaused);
    int Interval = Came ? BusySyncIntervalMs : QuietSyncIntervalMs;
    // A frame still taking bytes: its row takes them as soon as it may.
    const std::optional<int64_t> OpenDue = FPaused ? std::nullopt : Model->OpenRowDue();
    if (OpenDue) {
        // Rounded up to whole milliseconds, so as not to tick before the row may change: 1'200'000
        // ns left give 2 ms. A time already past gives 0 or less, which the clamp raises to 1; a
        // far one is cut to the pace chosen above.
        const int64_t Left = (*OpenDue - TCommTime::MonoNow() + 999'999) / 1'000'000;
        Interval = static_cast<int>(std::clamp<int64_t>(Left, 1, Interval));
    }
    if (tmrSync->interval() != Interval)
        tmrSync->setInterval(Interval);
    if (FStatusDueMs <= 0)
        ShowStatus();
}

// The view learns of new rows' room later than of the rows: it follows once the room is there.
void TfrmTraffic::RowsRangeChange() {
    // Say the maximum grows from 100 to 103 with the bar at 100. RowsScroll hears of changed
    // values, not of ranges, so FFollowing is still true and the bar moves to 103. Had the user
    // scrolled up to 60, it would be false and the view would stay.
    if (FFollowing)
        tblRows->verticalScrollBar()->setValue(tblRows->verticalScrollBar()->maximum());
}

void TfrmTraffic::RowsScroll(int Value) {
    FFollowing = Value >= tblRows->verticalScrollBar()->maximum();
}

void TfrmTraffic::ShowStatus() {
    FStatusDueMs = StatusEveryMs;
    // A failure is handed over once, so FLogFailure keeps it for the following status lines until
    // a log is started from this window. The holder has already stopped the log, hence the tick
    // goes off.
    const std::string Failure = FLog.TakeFailure();
    if (!Failure.empty()) {
        FLogFailure = Shown(Failure);
        ShowLogRunning(false);
    }
    QString Text = tr("保留 %1 行，丢弃 %2 行，收 %3 字节，发 %4 字节")
                       .arg(FRecorder.Ring().Size())
                       .arg(FRecorder.Ring().Dropped())
                       .arg(FRecorder.BytesReceived())
                       .arg(FRecorder.BytesSent());
    if (FLog.DroppedLines() > 0)
        Text += tr("，记录到文件略去 %1 行").arg(FLog.DroppedLines());
    if (!FLogFailure.isEmpty())
        Text += QStringLiteral("  ") + tr("记录到文件失败：") + FLogFailure;
    if (lblStatus->text() != Text)
        lblStatus->setText(Text);
}

void TfrmTraffic::btnPauseClick() {
    FPaused = !FPaused;
    SetKeptText(btnPause, "text", this, FPaused ? GoOnCaption : PauseCaption);
    if (!FPaused) {
        // Synced without Hold, so the rows kept back during the pause come at once; the view then
        // goes to the end even if it had been scrolled away before.
        Model->Sync();
        FFollowing = true;
        tblRows->scrollToBottom();
    }
    ShowStatus();
}

void TfrmTraffic::btnClearClick() {
    FRecorder.Clear();
    Model->Reset();
    edtDetail->clear();
    ShowStatus();
}

void TfrmTraffic::spnGapChange(int Value) {
    FRecorder.SetFrameGapMs(static_cast<uint32_t>(Value));
}

void TfrmTraffic::chkModbusClick() {
    FRecorder.SetModbus(chkModbus->isChecked());
    if (OnModbusChange)
        OnModbusChange();
    spnGap->setEnabled(!chkModbus->isChecked()); // the line's rate sets the gap then
    // The notes depend on the Modbus mode, so that column is shown anew. Without rows there is no
    // last index to name, as rowCount() - 1 would be -1.
    if (Model->rowCount() > 0)
        emit Model->dataChanged(Model->index(0, TTrafficModel::ColNote),
                                Model->index(Model->rowCount() - 1, TTrafficModel::ColNote));
    ShowDetail();
}

void TfrmTraffic::cbbFilterChange(int Index) {
    // Row numbers change with the filter, so the current row is remembered by its ring number:
    // serial 1205 may be row 205 without a filter and row 12 with one. UINT64_MAX is also
    // NoSerial, so with the open row current, as with none, the view goes to the end.
    const uint64_t Current = tblRows->currentIndex().isValid()
                                 ? Model->Serial(tblRows->currentIndex().row())
                                 : UINT64_MAX;
    Model->SetFilter(static_cast<TTrafficFilter>(std::clamp(Index, 0, 3)));
    const int Row = Current == UINT64_MAX ? -1 : Model->RowOfSerial(Current);
    if (Row >= 0)
        tblRows->setCurrentIndex(Model->index(Row, 0));
    else
        tblRows->scrollToBottom();
}

void TfrmTraffic::edtFindChange(const QString& Text) {
    Model->SetFindText(Text);
}

void TfrmTraffic::FindNext(bool Backwards) {
    const QModelIndex Current = tblRows->currentIndex();
    // Without a current row the search starts just outside the table: at -1 going forwards, so
    // that row 0 is looked at first, and at rowCount() going backwards, so that the last row is.
    const int From = Current.isValid() ? Current.row() : (Backwards ? Model->rowCount() : -1);
    const int Row = Model->FindNext(From, Backwards);
    if (Row < 0)
        return;
    const QModelIndex Found = Model->index(Row, 0);
    tblRows->setCurrentIndex(Found);
    tblRows->selectionModel()->select(Found, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    tblRows->scrollTo(Found, QAbstractItemView::PositionAtCenter);
}

void TfrmTraffic::CopySelection() {
    // selectedIndexes gives an index for each cell, seven for a whole row. The set leaves one
    // entry a row and puts them in table order, whatever order they were picked in.
    std::set<int> Rows;
    for (const QModelIndex& Index : tblRows->selectionModel()->selectedIndexes())
        Rows.insert(Index.row());
    std::string Text;
    for (const int Row : Rows) {
        if (const TTrafficFrame* Frame = Model->Frame(Row))
            Text += LogLine(*Frame, FRecorder.Modbus()) + "\n";
    }
    QApplication::clipboard()->setText(Shown(Text));
}

void TfrmTraffic::btnExportClick() {
    QString Filter = LogFilter();
    const QString FileName = ChooseExportFile(this, Filter);
    if (FileName.isEmpty())
        return;
    // Either the filter or the ending makes it CSV, so "rows.CSV" is written as CSV even under the
    // log filter.
    ExportTo(FileName,
             Filter == CsvFilter || FileName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive));
}

// Every kept row, whatever the filter shows.
void TfrmTraffic::ExportTo(const QString& FileName, bool Csv) {
    std::FILE* File = std::fopen(LocalPath(FileName).c_str(), "wb");
    if (File == nullptr)
        throw Exception(Utf8ToGbk(tr("无法写入 ").toStdString()) + LocalPath(FileName));
    const TFrameRing& Ring = FRecorder.Ring();
    std::string Chunk = Csv ? CsvHeading() : std::string();
    bool Ok = true;
    for (size_t Index = 0; Index < Ring.Size() && Ok; ++Index) {
        Chunk += Csv ? CsvLine(Ring.At(Index), FRecorder.Modbus())
                     : LogLine(Ring.At(Index), FRecorder.Modbus()) + "\n";
        // Text is gathered to at least 65536 bytes before a write, and the rest goes out after the
        // loop. With an empty ring that rest is the CSV heading or nothing, and writing nothing
        // counts as done, since 0 equals 0.
        if (Chunk.size() >= (size_t{1} << 16)) {
            Ok = std::fwrite(Chunk.data(), 1, Chunk.size(), File) == Chunk.size();
            Chunk.clear();
        }
    }
    Ok = Ok && std::fwrite(Chunk.data(), 1, Chunk.size(), File) == Chunk.size();
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // too, because buffered bytes may be written out only then.
    Ok = std::fclose(File) == 0 && Ok;
    if (!Ok)
        throw Exception(Utf8ToGbk(tr("无法写入 ").toStdString()) + LocalPath(FileName));
}

void TfrmTraffic::chkLogClick() {
    if (!chkLog->isChecked()) {
        FLog.Stop();
        return;
    }
    const QString FileName = ChooseLogFile(this);
    // The tick goes off until a log really runs, so a cancelled dialog or a file that cannot be
    // opened leaves the box unticked.
    ShowLogRunning(false);
    if (FileName.isEmpty())
        return;
    std::string Error;
    if (!FLog.Start(LocalPath(FileName), Error)) {
        FLogFailure = Shown(Error);
        ShowStatus();
        return;
    }
    FLogFailure.clear();
    ShowLogRunning(true);
    ShowStatus();
}

// The tick follows the log without acting as the user's would.
void TfrmTraffic::ShowLogRunning(bool Running) {
    // Unblocked, setChecked would emit toggled and run chkLogClick, which asks for a file on a
    // tick and stops the log when the tick goes.
    const QSignalBlocker Quiet(chkLog);
    chkLog->setChecked(Running);
}

void TfrmTraffic::spnMostRowsChange(int Value) {
    FRecorder.Ring().SetLimit(static_cast<size_t>(Value));
    // A lower limit can drop rows, so the model is synced now, also in a pause: Hold keeps new
    // rows back but still lets dropped ones go.
    Model->Sync(FPaused);
    ShowStatus();
}

void TfrmTraffic::ShowDetail() {
    const QModelIndex Current = tblRows->currentIndex();
    const TTrafficFrame* Frame = Current.isValid() ? Model->Frame(Current.row()) : nullptr;
    if (Frame == nullptr) {
        edtDetail->clear();
        return;
    }
    edtDetail->setText(Shown(LogLine(*Frame, FRecorder.Modbus())));
    // setText leaves the cursor at the end, where a long line would show its tail.
    edtDetail->setCursorPosition(0);
}

// Texts made from the window's state follow a change of language at once; the table's headings
// and notes with the next paint.
void TfrmTraffic::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    if (Event->type() != QEvent::LanguageChange)
        return;
    // The column may grow for the new language but does not shrink here, so a width the user has
    // dragged larger stays.
    tblRows->setColumnWidth(
        TTrafficModel::ColNote,
        std::max(tblRows->columnWidth(TTrafficModel::ColNote), NoteColumnWidth()));
    RetranslateKept(this);
    Model->Retranslate();
    ShowStatus();
}
