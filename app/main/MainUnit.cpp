// The main window's lifecycle, the open/close command, the counters and the event wiring.

#include "MainUnit.h"

#include "CommPortName.h"
#include "LinesSettingsUnit.h"
#include "PlotWindowUnit.h"
#include "PortBusUnit.h"
#include "RepliesWindowUnit.h"
#include "ReplyFileUnit.h"
#include "ScriptWindowUnit.h"
#include "TermSettingsUnit.h"
#include "TerminalWindowUnit.h"
#include "TrafficRecorderUnit.h"
#include "TrafficSettingsUnit.h"
#include "TrafficTapUnit.h"
#include "TrafficWindowUnit.h"
#include "TransferWindowUnit.h"
#include "WaveFeedUnit.h"
#include "WaveSettingsUnit.h"

#include "CaptureFileUnit.h"
#include "CodePageUnit.h"
#include "ComHandlerUnit.h"
#include "CommManagerUnit.h"
#include "CommPortName.h"
#include "CommUnit.h"
#include "ErrorBoxUnit.h"
#include "MeterUnit.h"
#include "PortNameBoxUnit.h"
#include "PortStateUnit.h"
#include "StatusTextUnit.h"
#include "SysMethodUnit.h"
#include "SysParametersUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace {

std::string Gbk(const QString& Text) {
    return Utf8ToGbk(Text.toStdString());
}

QString Shown(const std::string& GbkText) {
    return QString::fromStdString(GbkToUtf8(GbkText));
}

// The key code that the key-down handler sees: 13 for both Enter keys, otherwise Qt's code
// where it fits.
uint16_t KeyCode(const QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)
        return 13;
    return static_cast<uint16_t>(Event->key() & 0xFFFF);
}

} // namespace

TfrmMain::~TfrmMain() {
    FormDestroy(this);
    if (FOwnRecorder && TrafficRecorder == FOwnRecorder.get())
        TrafficRecorder = nullptr; // the window's own record goes with it
}

void TfrmMain::ConnectHandlers() {
    auto Guard = [this](void (TfrmMain::*Handler)(QObject*), QObject* Sender) {
        return [this, Handler, Sender] { RunGuarded([&] { (this->*Handler)(Sender); }); };
    };
    connect(btnZero, &QToolButton::clicked, this, Guard(&TfrmMain::btnZeroClick, btnZero));
    connect(btnClear, &QToolButton::clicked, this, Guard(&TfrmMain::btnClearClick, btnClear));
    connect(btnClearFile, &QToolButton::clicked, this,
            Guard(&TfrmMain::btnClearFileClick, btnClearFile));
    connect(btnCheck, &QToolButton::clicked, this, Guard(&TfrmMain::mniCSCheckClick, btnCheck));
    connect(btnBmpDraw, &QToolButton::clicked, this, Guard(&TfrmMain::btnBmpDrawClick, btnBmpDraw));
    connect(btnTraffic, &QToolButton::clicked, this, Guard(&TfrmMain::btnTrafficClick, btnTraffic));
    connect(btnSendList, &QToolButton::clicked, this,
            Guard(&TfrmMain::btnSendListClick, btnSendList));
    connect(btnPlot, &QToolButton::clicked, this, Guard(&TfrmMain::btnPlotClick, btnPlot));
    connect(btnTerminal, &QToolButton::clicked, this,
            Guard(&TfrmMain::btnTerminalClick, btnTerminal));
    connect(btnReplies, &QToolButton::clicked, this, Guard(&TfrmMain::btnRepliesClick, btnReplies));
    connect(btnScript, &QToolButton::clicked, this, Guard(&TfrmMain::btnScriptClick, btnScript));
    connect(btnTransfer, &QToolButton::clicked, this,
            Guard(&TfrmMain::btnTransferClick, btnTransfer));
    connect(btnExit, &QToolButton::clicked, this, Guard(&TfrmMain::btnExitClick, btnExit));
    connect(btnOpen, &QPushButton::clicked, this, Guard(&TfrmMain::btnOpenClick, btnOpen));
    connect(btnSend, &QPushButton::clicked, this, Guard(&TfrmMain::btnSendClick, btnSend));
    connect(btnBrowser, &QPushButton::clicked, this, Guard(&TfrmMain::btnBrowserClick, btnBrowser));
    // A check box acts on its state, however it changed: a click, the space key, a screen
    // reader's "Toggle" (which emits no click).
    connect(chkAutoSend, &QCheckBox::toggled, this,
            Guard(&TfrmMain::chkAutoSendClick, chkAutoSend));
    connect(tmrAutoSend, &QTimer::timeout, this, Guard(&TfrmMain::tmrAutoSendTimer, tmrAutoSend));
    connect(tmrReconnect, &QTimer::timeout, this,
            Guard(&TfrmMain::tmrReconnectTimer, tmrReconnect));
    connect(tmrCaptureRelease, &QTimer::timeout, this,
            Guard(&TfrmMain::tmrCaptureReleaseTimer, tmrCaptureRelease));
    // BuildPortColumn made the port-name box a TPortNameBox.
    static_cast<TPortNameBox*>(cbbCOMName)->OnDropDown =
        Guard(&TfrmMain::cbbCOMNameDropDown, cbbCOMName);
    connect(mniCut, &QAction::triggered, this, Guard(&TfrmMain::mniCutClick, mniCut));
    connect(mniCopy, &QAction::triggered, this, Guard(&TfrmMain::mniCopyClick, mniCopy));
    connect(mniPaste, &QAction::triggered, this, Guard(&TfrmMain::mniPasteClick, mniPaste));
    connect(mniCSCheck, &QAction::triggered, this, Guard(&TfrmMain::mniCSCheckClick, mniCSCheck));
    connect(mniCRC16, &QAction::triggered, this, Guard(&TfrmMain::mniCRC16Click, mniCRC16));
    // mniCRC32 has no command.

    // The receive box and the check button share the receive box's menu.
    connect(mmoRecv, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { pmRecv->popup(mmoRecv->mapToGlobal(At)); });
    connect(btnCheck, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { pmRecv->popup(btnCheck->mapToGlobal(At)); });
}

void TfrmMain::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    if (FShown)
        return;
    FShown = true;
    RunGuarded([this] { FormShow(this); });
}

bool TfrmMain::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == mmoSend && Event->type() == QEvent::KeyPress) {
        const auto* KeyEvent = static_cast<QKeyEvent*>(Event);
        uint16_t Key = KeyCode(KeyEvent);
        RunGuarded([&] { mmoSendKeyDown(mmoSend, Key, KeyEvent->modifiers()); });
        // Enter sends; it never breaks the line in the send box.
        if (Key == 13)
            return true;
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TfrmMain::ChooseAtStart(std::optional<QString> PortName, std::optional<int32_t> BaudRate) {
    FStartPortName = std::move(PortName);
    FStartBaudRate = BaudRate;
}

void TfrmMain::FormCreate(QObject* /*Sender*/) {
    SysParameters = FConfigFileName.empty() ? new TSysParameters(this)
                                            : new TSysParameters(this, FConfigFileName);
    SysParameters->LoadParams();
    LoadLanguage();
    LoadLines();
    LoadSendList();
    LoadTraffic();
    LoadRecentNetPorts();
    LoadPlot();
    LoadReplies();
    LoadTerminal();
}

void TfrmMain::FormShow(QObject* /*Sender*/) {
    FillPortNames();
    cbbCOMName->setEditText(Shown(SysParameters->ComName));
    cbbBaud->setEditText(QString::number(SysParameters->BaudRate));
    cbbParityBit->setCurrentIndex(SysParameters->Parity);
    if (FStartPortName)
        cbbCOMName->setEditText(*FStartPortName);
    if (FStartBaudRate)
        cbbBaud->setEditText(QString::number(*FStartBaudRate));
    std::exception_ptr LogFailure;
    try {
        StartTrafficAtShow();
    } catch (const std::exception&) {
        LogFailure = std::current_exception();
    }
    btnZeroClick(btnZero);
    // The open follows once the window is on the screen: Qt maps it only after this, and a
    // network port's connect may take seconds, during which the window would be nowhere to type.
    if (!KeepConsoleClosed(Gbk(cbbCOMName->currentText())))
        QMetaObject::invokeMethod(
            this, [this] { RunGuarded([this] { btnOpenClick(btnOpen); }); }, Qt::QueuedConnection);
    if (FTrafficSettings && FTrafficSettings->Open)
        btnTrafficClick(btnTraffic);
    if (FPlotSettings && FPlotSettings->Open)
        btnPlotClick(btnPlot);
    if (FTermSettings && FTermSettings->Open)
        btnTerminalClick(btnTerminal);
    RunScriptAtStart();
    if (LogFailure)
        std::rethrow_exception(LogFailure);
}

void TfrmMain::FormDestroy(QObject* /*Sender*/) {
    StopScript(); // before the port it uses
    tmrAutoSend->stop();
    StopWaitingForDevice();
    // The send list's window observes the meter while it waits for answers: it goes first.
    CloseSendList();
    // The port closes before the traffic record's log ends, so that the bytes it read last and
    // its close reach the log.
    if (Meter != nullptr && Meter->Comm() != nullptr)
        Meter->Comm()->ClosePort();
    delete Meter;
    Meter = nullptr;
    if (SysParameters == nullptr)
        return;
    bool SettingsSaved = true;
    // Every section goes into the file at once, in one replace: an end cut short leaves the old
    // file or the new one, never a part of it.
    SysParameters->BeginSave();
    try {
        SysParameters->SaveParams();
    } catch (...) {
        SettingsSaved = false;
        ShowException(std::current_exception());
    }
    try {
        SaveLines(SettingsSaved); // a file that could not be written was reported once already
    } catch (...) {
        SettingsSaved = false;
        ShowException(std::current_exception());
    }
    try {
        SaveLanguage(SettingsSaved);
    } catch (...) {
        SettingsSaved = false;
        ShowException(std::current_exception());
    }
    SaveSendList(SettingsSaved); // after the settings, which make their folder
    if (SettingsSaved)
        SaveRecentNetPorts();
    // The traffic window's section goes into the same file: a file that could not be written
    // was reported once already.
    SaveScript(SettingsSaved);
    FTransferWindow.reset(); // a running transfer is cancelled while the port is still there
    SavePlot(SettingsSaved); // before the traffic record its feed listens to
    SaveReplies();           // so do the reply rules
    SaveTerminal(SettingsSaved);
    SaveTraffic(SettingsSaved);
    try {
        SysParameters->EndSave();
    } catch (...) {
        ShowException(std::current_exception());
    }
    delete SysParameters;
    SysParameters = nullptr;
}

void TfrmMain::btnOpenClick(QObject* /*Sender*/) {
    // The user's command replaces waiting for an unplugged device, and takes a released port back.
    StopWaitingForDevice();
    FReleased = false;
    // A click while a network port connects gives the connect up; that open shows its failure.
    if (CancelConnect())
        return;
    try {
        if (PortShownOpen())
            ClosePortBranch();
        else
            OpenPortBranch();
    } catch (const std::exception& Error) {
        const std::string Reason = Error.what();
        const QString Advice = OpenFailureAdvice(Error);
        ShowPortStateLive(
            [this, Reason, Advice] { ShowPortState(Gbk(tr("打开串口失败 ")) + Reason, Advice); });
    }
    CopySettingsBack();
}

void TfrmMain::OpenPortBranch() {
    if (Meter == nullptr)
        Meter = new TMeter(this);
    Meter->AddObserver(this);
    TComSetRecord Settings;
    Settings.ComName = Gbk(cbbCOMName->currentText());
    Settings.BaudRate = StrToInt(Gbk(cbbBaud->currentText()));
    // A position of -1 (no entry chosen) becomes 255, which the port layer leaves alone.
    Settings.Parity = static_cast<uint8_t>(cbbParityBit->currentIndex());
    Settings.DataBits = static_cast<uint8_t>(cbbDataBit->currentIndex());
    Settings.StopBits = static_cast<uint8_t>(cbbStopBit->currentIndex());
    Meter->AttachComm(CommManager->GetComm(Settings));
    TComm* Port = Meter->Comm();
    HookHangup(Port);
    HookModemLines(Port);
    ApplyLinesToPort(Port);
    ApplyReadInterval();
    // While waiting, the open takes only the device found; it checks this one open. A try of
    // the wait that fails is no row of the traffic record: the loss was one already.
    Port->DeviceCheck = WaitedDeviceCheck(Settings.ComName);
    Port->RecordOpenFailure = FLostPortName.empty();
    if (FLostPortName.empty())
        ShowConnecting(Settings.ComName);
    try {
        Port->OpenPort();
    } catch (...) {
        Port->DeviceCheck = nullptr;
        Port->RecordOpenFailure = true;
        throw;
    }
    Port->DeviceCheck = nullptr;
    Port->RecordOpenFailure = true;
    ShowRs485Refusal(Port);
    ShowPortOpened(Settings.ComName);
    NoteNetPortUsed(Settings.ComName);
}

// What the open reached, told by its descriptor: the name may lead elsewhere by now.
void TfrmMain::ShowPortOpened(const std::string& ComName) {
    const int Handle = Meter->Comm()->PortHandle();
    FOpenedIdentity = ReadOpenPortIdentity(Handle, CommPortPath(ComName), SysRoot);
    btnSend->setEnabled(true);
    btnBreak->setEnabled(true);
    SetKeptText(btnOpen, "text", this, CloseSource);
    ShowPortStateLive(
        [this, ComName] { ShowPortState(ComName + Gbk(tr("串口已打开")), NetPortAdvice()); });
}

void TfrmMain::ClosePortBranch() {
    ClosePortAndUnregister();
    ShowPortStateLive([this] { ShowPortState(Gbk(tr("串口已关闭"))); });
    SendListPortGone(false);
}

void TfrmMain::ClosePortAndUnregister() {
    EndTransferOnPortGone();
    btnSend->setEnabled(false);
    btnBreak->setEnabled(false);
    ShowLamps(std::nullopt);
    // The caption reads "关闭" only after a successful open, so the meter and its port exist.
    if (Meter == nullptr || Meter->Comm() == nullptr)
        throw Exception("No serial port object to close");
    Meter->Comm()->ClosePort();
    Meter->RemoveObserver(this);
    SetKeptText(btnOpen, "text", this, OpenSource);
}

// Exactly "打开" (in the language shown) means open; any other caption means close.
bool TfrmMain::PortShownOpen() const {
    return KeptSource(btnOpen, "text") != QString::fromUtf8(OpenSource);
}

void TfrmMain::CopySettingsBack() {
    SysParameters->ComName = Gbk(cbbCOMName->currentText());
    int32_t BaudRate = 0;
    if (TryStrToInt(Gbk(cbbBaud->currentText()), BaudRate))
        SysParameters->BaudRate = BaudRate;
    SysParameters->Parity = static_cast<uint8_t>(cbbParityBit->currentIndex());
}

void TfrmMain::btnZeroClick(QObject* /*Sender*/) {
    RecvCount = 0;
    SendCount = 0;
    ShowSendCount();
    SetStatusText(statHint, FRecvCountCaption + std::to_string(RecvCount), 1);
}

void TfrmMain::btnExitClick(QObject* /*Sender*/) {
    NoteWindowsAtExit();
    TSysMethod::Terminate();
}
