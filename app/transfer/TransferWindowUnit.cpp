/*
 * Lets the user set up a file transfer, runs one at a time over the port lent by the owner's
 * callbacks, and shows its progress. Start builds an engine from the controls, takes the port, and
 * wraps the engine in a session; received bytes then flow into that session, which reports back
 * through change and end notices. FSession is the shared state: while it is set, the choices are
 * locked and only cancelling is possible. Source and sink belong to the window and must outlive
 * the engine that works on them. Ending happens in two steps, first the record and the outcome,
 * then a queued cleanup that gives the port back.
 */
#include "TransferWindowUnit.h"

#include "ErrorBoxUnit.h"
#include "LrzszRunnerUnit.h"
#include "RawSendUnit.h"
#include "TransferFilesUnit.h"
#include "XModemUnit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
// Returns the widget it was given, so a control can be created, named for lookup by object name,
// and stored in a single expression.
template <typename T> T* Named(T* Widget, const char* Name) {
    Widget->setObjectName(QString::fromLatin1(Name));
    return Widget;
}

// The fraction is cut, not rounded: 1234.9 shows as "1234 B/s".
QString Rate(double BytesPerSecond) {
    return QStringLiteral("%1 B/s").arg(static_cast<qint64>(BytesPerSecond));
}
} // namespace

TfrmTransfer::TfrmTransfer(TTransferPort Port, QWidget* Parent)
    : QWidget(Parent, Qt::Window), FPort(std::move(Port)) {
    setObjectName(QStringLiteral("frmTransfer"));
    ChooseFiles = [](QWidget* Owner) { return QFileDialog::getOpenFileNames(Owner); };
    ChooseFolder = [](QWidget* Owner) { return QFileDialog::getExistingDirectory(Owner); };
    // Only Yes overwrites; No or closing the box returns false, which SessionChanged turns into a
    // skip.
    AskOverwrite = [](QWidget* Owner, const QString& Name) {
        return QMessageBox::question(Owner, Owner->windowTitle(),
                                     tr("“%1”已存在，覆盖吗？").arg(Name)) == QMessageBox::Yes;
    };
    ShowError = [](QWidget* Owner, const QString& Text) {
        QMessageBox::critical(Owner, Owner->windowTitle(), Text);
    };
    // Fills in the reason before Build and Retranslate run, because both read it to grey out the
    // ZMODEM entry and explain it.
    TLrzszRunner::Available(&FZmodemWhy);
    Build();
    Retranslate();
    ShowControls();
}

// With a transfer still present, OnEnd is cleared first so that cancelling cannot run SessionEnded
// on a window being destroyed. The queued cleanup would be dropped along with this object, so the
// session is released and the port given back here instead.
TfrmTransfer::~TfrmTransfer() {
    if (FSession) {
        FSession->OnEnd = nullptr;
        FSession->Cancel();
        FSession.reset();
        FPort.End();
    }
}

// Creates the controls without their translatable texts, which Retranslate supplies, then lays
// them out and connects them.
void TfrmTransfer::Build() {
    rbSend = Named(new QRadioButton(this), "rbSend");
    rbRecv = Named(new QRadioButton(this), "rbRecv");
    rbSend->setChecked(true);
    cbbProtocol = Named(new QComboBox(this), "cbbProtocol");
    // Empty entries for Retranslate to name. An entry's index is cast straight to
    // TTransferProtocol, so the count and order here must match that enumeration.
    for (int I = 0; I < 6; ++I)
        cbbProtocol->addItem(QString());
    lblProtocol = new QLabel(this);
    lblProtocol->setBuddy(cbbProtocol);
    lstFiles = Named(new QListWidget(this), "lstFiles");
    lblFiles = new QLabel(this);
    lblFiles->setBuddy(lstFiles);
    btnAdd = Named(new QPushButton(this), "btnAdd");
    edtFolder = Named(new QLineEdit(QDir::homePath(), this), "edtFolder");
    lblFolder = new QLabel(this);
    lblFolder->setBuddy(edtFolder);
    btnFolder = Named(new QPushButton(this), "btnFolder");
    edtFileName = Named(new QLineEdit(this), "edtFileName");
    lblFileName = new QLabel(this);
    lblFileName->setBuddy(edtFileName);
    chkDropPadding = Named(new QCheckBox(this), "chkDropPadding");
    chkVerbose = Named(new QCheckBox(this), "chkVerbose");
    edtRate = Named(new QLineEdit(QStringLiteral("0"), this), "edtRate");
    lblRate = new QLabel(this);
    lblRate->setBuddy(edtRate);
    edtLineDelay = Named(new QLineEdit(QStringLiteral("0"), this), "edtLineDelay");
    lblLineDelay = new QLabel(this);
    lblLineDelay->setBuddy(edtLineDelay);
    btnStart = Named(new QPushButton(this), "btnStart");
    btnCancel = Named(new QPushButton(this), "btnCancel");
    pbProgress = Named(new QProgressBar(this), "pbProgress");
    // Progress is kept in thousandths: a third done is 333.
    pbProgress->setRange(0, 1000);
    pbProgress->setValue(0);
    pbProgress->setTextVisible(false);
    lblProgress = Named(new QLabel(this), "lblProgress");
    lblRetries = Named(new QLabel(this), "lblRetries");
    // Plain text keeps a failure's detail literal; the label would otherwise guess whether it is
    // rich text and could swallow anything resembling a tag.
    lblProgress->setTextFormat(Qt::PlainText);
    lblRetries->setTextFormat(Qt::PlainText);

    auto* Grid = new QGridLayout(this);
    auto* Direction = new QHBoxLayout;
    Direction->addWidget(rbSend);
    Direction->addWidget(rbRecv);
    Direction->addStretch();
    Grid->addLayout(Direction, 0, 0, 1, 3);
    Grid->addWidget(lblProtocol, 1, 0);
    Grid->addWidget(cbbProtocol, 1, 1, 1, 2);
    Grid->addWidget(lblFiles, 2, 0, Qt::AlignTop);
    Grid->addWidget(lstFiles, 2, 1);
    Grid->addWidget(btnAdd, 2, 2, Qt::AlignTop);
    Grid->addWidget(lblFolder, 3, 0);
    Grid->addWidget(edtFolder, 3, 1);
    Grid->addWidget(btnFolder, 3, 2);
    Grid->addWidget(lblFileName, 4, 0);
    Grid->addWidget(edtFileName, 4, 1, 1, 2);
    auto* Options = new QHBoxLayout;
    Options->addWidget(chkDropPadding);
    Options->addWidget(chkVerbose);
    Options->addStretch();
    Grid->addLayout(Options, 5, 0, 1, 3);
    auto* Pace = new QHBoxLayout;
    Pace->addWidget(lblRate);
    Pace->addWidget(edtRate);
    Pace->addWidget(lblLineDelay);
    Pace->addWidget(edtLineDelay);
    Grid->addLayout(Pace, 6, 0, 1, 3);
    Grid->addWidget(pbProgress, 7, 0, 1, 3);
    Grid->addWidget(lblProgress, 8, 0, 1, 2);
    Grid->addWidget(lblRetries, 8, 2);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(btnStart);
    Buttons->addWidget(btnCancel);
    Grid->addLayout(Buttons, 9, 0, 1, 3);
    resize(560, 420);

    // Wraps a member handler and its sender into a slot without arguments that runs through
    // RunGuarded. Handler and Sender are copied into the slot, as it outlives this function.
    auto Guarded = [this](void (TfrmTransfer::*Handler)(QObject*), QObject* Sender) {
        return [this, Handler, Sender] { RunGuarded([&] { (this->*Handler)(Sender); }); };
    };
    connect(btnStart, &QPushButton::clicked, this, Guarded(&TfrmTransfer::btnStartClick, btnStart));
    connect(btnCancel, &QPushButton::clicked, this,
            Guarded(&TfrmTransfer::btnCancelClick, btnCancel));
    connect(btnAdd, &QPushButton::clicked, this, Guarded(&TfrmTransfer::btnAddClick, btnAdd));
    connect(btnFolder, &QPushButton::clicked, this,
            Guarded(&TfrmTransfer::btnFolderClick, btnFolder));
    // The entry is disabled rather than removed, so the indexes of the protocols stay as they are.
    if (!FZmodemWhy.isEmpty())
        if (auto* Model = qobject_cast<QStandardItemModel*>(cbbProtocol->model()))
            Model->item(static_cast<int>(TTransferProtocol::ZModem))->setEnabled(false);
    // The two radio buttons exclude each other, so watching one of them covers both directions.
    connect(rbSend, &QRadioButton::toggled, this, [this] { ShowControls(); });
    connect(cbbProtocol, &QComboBox::currentIndexChanged, this, [this] { ProtocolChange(); });
}

void TfrmTransfer::Retranslate() {
    setWindowTitle(tr("文件传输"));
    rbSend->setText(tr("发送"));
    rbRecv->setText(tr("接收"));
    lblProtocol->setText(tr("协议"));
    for (int I = 0; I < 6; ++I)
        cbbProtocol->setItemText(I, ProtocolName(static_cast<TTransferProtocol>(I)));
    lblFiles->setText(tr("文件"));
    btnAdd->setText(tr("添加..."));
    lblFolder->setText(tr("文件夹"));
    btnFolder->setText(tr("浏览..."));
    lblFileName->setText(tr("文件名"));
    chkDropPadding->setText(tr("去掉末尾 0x1A"));
    chkVerbose->setText(tr("详细记录"));
    lblRate->setText(tr("字节/秒"));
    lblLineDelay->setText(tr("行延时(ms)"));
    btnStart->setText(tr("开始"));
    btnCancel->setText(tr("取消"));
    lstFiles->setAccessibleName(tr("文件"));
    pbProgress->setAccessibleName(tr("进度"));
    // ZMODEM needs lrzsz: without it the choice is there, greyed, and says why.
    const int Z = static_cast<int>(TTransferProtocol::ZModem);
    // An empty QVariant leaves the entry without a tooltip when ZMODEM can be used.
    cbbProtocol->setItemData(Z,
                             FZmodemWhy.isEmpty()
                                 ? QVariant()
                                 : QVariant(tr("ZMODEM 需要 lrzsz（未找到 %1）").arg(FZmodemWhy)),
                             Qt::ToolTipRole);
    ShowProgress();
}

// Texts follow a language switch while the window exists; the base class still gets every event.
void TfrmTransfer::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(Event);
}

// A combo box without a selection has index -1, which is read here as the first protocol.
TTransferProtocol TfrmTransfer::Protocol() const {
    return static_cast<TTransferProtocol>(std::max(0, cbbProtocol->currentIndex()));
}

void TfrmTransfer::ProtocolChange() {
    ShowControls();
}

// Derives each control's enabled state from three things: whether a session exists, the direction,
// and the protocol. It must be called after any of them changes, FSession included.
void TfrmTransfer::ShowControls() {
    const bool Idle = !FSession;
    const bool Send = rbSend->isChecked();
    const auto P = Protocol();
    // Plain XMODEM carries no file name and pads its last block, so only these receives use the
    // name field and the padding choice. YMODEM brings the name along with the file.
    const bool XReceive =
        !Send && (P == TTransferProtocol::XModem || P == TTransferProtocol::XModemCrc ||
                  P == TTransferProtocol::XModem1K);
    rbSend->setEnabled(Idle);
    rbRecv->setEnabled(Idle && P != TTransferProtocol::Raw);
    cbbProtocol->setEnabled(Idle);
    lstFiles->setEnabled(Idle && Send);
    btnAdd->setEnabled(Idle && Send);
    edtFolder->setEnabled(Idle && !Send);
    btnFolder->setEnabled(Idle && !Send);
    edtFileName->setEnabled(Idle && XReceive);
    chkDropPadding->setEnabled(Idle && XReceive);
    edtRate->setEnabled(Idle && P == TTransferProtocol::Raw);
    edtLineDelay->setEnabled(Idle && P == TTransferProtocol::Raw);
    btnStart->setEnabled(Idle);
    btnCancel->setEnabled(!Idle);
}

// Paths are appended as given; a path added twice is listed, and so sent, twice.
void TfrmTransfer::AddFiles(const QStringList& Paths) {
    for (const QString& Path : Paths)
        lstFiles->addItem(Path);
}

void TfrmTransfer::btnAddClick(QObject* /*Sender*/) {
    // A cancelled dialog gives an empty list, which adds nothing.
    AddFiles(ChooseFiles(this));
}

void TfrmTransfer::btnFolderClick(QObject* /*Sender*/) {
    const QString Folder = ChooseFolder(this);
    // An empty name is a cancel and keeps the folder already entered.
    if (!Folder.isEmpty())
        edtFolder->setText(Folder);
}

// Checks the user's choices and builds the matching engine; null means refused, with the reason in
// Why. It reads FSend, so btnStartClick sets that first. On the way it fills FRowName and FRowSize
// for the record's start and end rows.
std::unique_ptr<TTransferEngine> TfrmTransfer::MakeEngine(QString& Why) {
    const auto P = Protocol();
    FRowName.clear();
    // -1 stands for a size not known beforehand, and remains so for receives.
    FRowSize = -1;
    if (FSend) {
        std::vector<std::string> Paths;
        QStringList Files;
        int64_t Total = 0;
        for (int I = 0; I < lstFiles->count(); ++I) {
            Files << lstFiles->item(I)->text();
            Paths.push_back(Files.back().toLocal8Bit().toStdString());
            Total += QFileInfo(Files.back()).size();
        }
        if (Paths.empty()) {
            Why = tr("请先添加要发送的文件");
            return nullptr;
        }
        // Only these two protocols carry several files in one transfer; the others are refused a
        // longer list.
        const bool Batch = P == TTransferProtocol::YModem || P == TTransferProtocol::ZModem;
        if (!Batch && Paths.size() > 1) {
            Why = tr("%1 一次只能发送一个文件").arg(ProtocolName(P));
            return nullptr;
        }
        // The row names the first file and counts the rest: three files starting with a.bin give
        // "a.bin +2".
        FRowName = QFileInfo(Files.front()).fileName().toStdString();
        if (Files.size() > 1)
            FRowName += " +" + std::to_string(Files.size() - 1);
        FRowSize = Total;
        if (P == TTransferProtocol::ZModem)
            return std::make_unique<TLrzszRunner>(true, Files, QString());
        FSource = std::make_unique<TFileListSource>(Paths);
        // Text that is not a number converts to 0 in both fields.
        if (P == TTransferProtocol::Raw)
            return std::make_unique<TRawSender>(*FSource, edtRate->text().toLongLong(),
                                                edtLineDelay->text().toLongLong());
        // The cast relies on TXModemKind numbering the XMODEM variants and YMODEM as
        // TTransferProtocol does. Raw and ZMODEM have already returned above.
        return std::make_unique<TXModemSender>(static_cast<TXModemKind>(P), *FSource, Timeouts);
    }
    const QString Folder = edtFolder->text();
    if (!QFileInfo(Folder).isDir()) {
        Why = tr("接收文件夹不存在");
        return nullptr;
    }
    if (P == TTransferProtocol::ZModem)
        return std::make_unique<TLrzszRunner>(false, QStringList(), Folder);
    FSink = std::make_unique<TFolderSink>(Folder.toLocal8Bit().toStdString());
    std::string Name;
    // For YMODEM the name stays empty here. The other protocols need one that is still non-empty
    // after SafeName.
    if (P != TTransferProtocol::YModem) {
        Name = TFolderSink::SafeName(edtFileName->text().toStdString());
        if (Name.empty()) {
            Why = tr("请填写接收的文件名");
            return nullptr;
        }
        FRowName = Name;
    }
    return std::make_unique<TXModemReceiver>(static_cast<TXModemKind>(P), *FSink, Name,
                                             chkDropPadding->isChecked(), Timeouts);
}

void TfrmTransfer::btnStartClick(QObject* /*Sender*/) {
    if (FSession)
        return;
    // Raw can only send, yet rbRecv may still be checked from an earlier protocol, since
    // ShowControls merely greys it.
    FSend = rbSend->isChecked() || Protocol() == TTransferProtocol::Raw;
    FProtocol = Protocol();
    if (FProtocol == TTransferProtocol::ZModem && !FZmodemWhy.isEmpty()) {
        ShowError(this, tr("ZMODEM 需要 lrzsz（未找到 %1）").arg(FZmodemWhy));
        return;
    }
    QString Why;
    // The engine is built before the port is taken, so a refused choice never holds the port and
    // needs no End.
    auto Engine = MakeEngine(Why);
    if (!Engine) {
        ShowError(this, Why);
        return;
    }
    if (!FPort.Begin(Why)) {
        ShowError(this, Why);
        return;
    }
    Engine->Trace = chkVerbose->isChecked();
    FLastOutcome.clear();
    FPort.Record(TransferStartRow(FProtocol, FSend, FRowName, FRowSize));
    FSession = std::make_unique<TTransferSession>(std::move(Engine), FPort.Send);
    FSession->OnChange = [this] { SessionChanged(); };
    FSession->OnEnd = [this] { SessionEnded(); };
    // FSession is set by now, so this locks the choices and enables Cancel. The queued cleanup in
    // SessionEnded unlocks them.
    ShowControls();
    FSession->Start();
}

void TfrmTransfer::btnCancelClick(QObject* /*Sender*/) {
    // The session is not dropped here; its end arrives through OnEnd like any other.
    if (FSession)
        FSession->Cancel();
}

void TfrmTransfer::PortGone() {
    if (FSession)
        FSession->PortGone();
}

void TfrmTransfer::Received(const uint8_t* Data, size_t Length) {
    // Bytes arriving without a session are dropped.
    if (FSession)
        FSession->Received(Data, Length);
}

// Runs on each change notice of the session: moves trace lines to the record, raises the overwrite
// question when the engine waits for one, and refreshes the progress.
void TfrmTransfer::SessionChanged() {
    if (!FSession)
        return;
    auto& Engine = FSession->Engine();
    for (const auto& Line : Engine.TakeTrace())
        FPort.Record("文件传输 " + Line);
    // More notices may come while the engine still waits; FAsking keeps them from queuing a second
    // question.
    if (Engine.State() == TTransferState::AwaitingDecision && !FAsking) {
        FAsking = true;
        const QString Name = QString::fromStdString(Engine.PendingName());
        // Asked once this notice has returned: the question's own event loop may deliver more
        // of the port's bytes.
        QMetaObject::invokeMethod(
            this,
            [this, Name] {
                const bool Overwrite = AskOverwrite(this, Name);
                // Cleared before Decide, so that a notice caused by the decision can ask about the
                // next file. The session is checked again because it may have ended while the
                // question was open.
                FAsking = false;
                if (FSession)
                    FSession->Decide(Overwrite ? TSinkDecision::Overwrite : TSinkDecision::Skip);
            },
            Qt::QueuedConnection);
    }
    ShowProgress();
}

// Writes the last trace lines and the end row while the engine is still there to be read, then
// leaves the release to a queued call.
void TfrmTransfer::SessionEnded() {
    auto& Engine = FSession->Engine();
    for (const auto& Line : Engine.TakeTrace())
        FPort.Record("文件传输 " + Line);
    const bool Good = Engine.State() == TTransferState::Succeeded;
    int64_t Size = FRowSize;
    std::string Name = FRowName;
    // A receive learns its name and size from the engine. With more than one file no single name
    // fits, so the name from the start is kept.
    if (!FSend && Engine.Progress().Files <= 1 && !Engine.Progress().FileName.empty())
        Name = Engine.Progress().FileName;
    if (!FSend)
        Size = Engine.Progress().TotalDone;
    FPort.Record(TransferEndRow(FProtocol, FSend, Name, Size, Engine, FSession->Elapsed()));
    FLastOutcome = Good ? FailureText(TTransferFailure::None, {})
                        : FailureText(Engine.Failure(), Engine.Detail());
    ShowProgress();
    // The session goes once this notice has returned to it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The session goes first because its engine works on the source and sink. The port is
            // given back only after that, and ShowControls then finds no session and unlocks the
            // window.
            FSession.reset();
            FSource.reset();
            FSink.reset();
            FPort.End();
            ShowControls();
            ShowProgress();
        },
        Qt::QueuedConnection);
}

// Without a session the last outcome is shown. For example, 5000 of 20000 bytes after 2000 ms give
// 2500 B/s, the bar at 250, 25% and 6 s left.
void TfrmTransfer::ShowProgress() {
    if (!FSession) {
        lblProgress->setText(FLastOutcome);
        return;
    }
    const auto& Engine = FSession->Engine();
    const auto& P = Engine.Progress();
    const int64_t Done = FSend ? P.TotalDone : P.TotalDone;
    const int64_t Total = FSend ? FRowSize : P.FileSize;
    // At least 1 ms is assumed, so the speed never divides by zero at the start.
    const double Seconds = std::max<int64_t>(1, FSession->Elapsed()) / 1000.0;
    const double Speed = static_cast<double>(Done) / Seconds;
    QString Text = tr("%1 字节").arg(Done);
    // With a total of zero or -1 there is no percentage or remaining time, and the bar is left as
    // it was.
    if (Total > 0) {
        const double Part = std::min(1.0, static_cast<double>(Done) / static_cast<double>(Total));
        pbProgress->setValue(static_cast<int>(Part * 1000));
        Text += QStringLiteral("  %1%").arg(static_cast<int>(Part * 100));
        if (Speed > 0)
            Text += QStringLiteral("  ") + Rate(Speed) + QStringLiteral("  ") +
                    tr("剩余 %1 s").arg(static_cast<qint64>((Total - Done) / Speed));
    } else
        Text += QStringLiteral("  ") + Rate(Speed);
    // Once the engine has finished, its outcome replaces the figures, even though the session
    // still exists until the queued cleanup.
    if (Engine.Finished())
        Text = Engine.State() == TTransferState::Succeeded
                   ? FailureText(TTransferFailure::None, {})
                   : FailureText(Engine.Failure(), Engine.Detail());
    lblProgress->setText(Text);
    lblRetries->setText(tr("重试 %1").arg(P.Retries));
}

void TfrmTransfer::closeEvent(QCloseEvent* Event) {
    // Closing the window cancels a running transfer: the port must not stay held.
    if (FSession)
        FSession->Cancel();
    QWidget::closeEvent(Event);
}
