#pragma once
// The main window: port settings, sending, the receive display with its capture file, the
// byte counters and the check commands.
//
// The handlers carry the names of the controls and events they serve. Each raises its failures;
// the window runs every handler that Qt calls through RunGuarded (ErrorBoxUnit), so that a
// failure ends in the error box. Only btnOpenClick catches its own failures and shows them in
// status panel 0.

#include "CommIdentity.h"
#include "LanguageUnit.h"
#include "MeterObserverUnit.h"
#include "SendBoxUnit.h"
#include "SendListFileUnit.h"
#include "SendListSettingsUnit.h"
#include "SysUtilsUnit.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class TMeter;
class TRadioGroup;
class TRecvView;

class TfrmMain : public QMainWindow, public IMeterObserver {
    Q_OBJECT

public:
    // ConfigFileName: the settings file; empty for the default Config.ini (SettingsPathUnit.h).
    explicit TfrmMain(const std::string& ConfigFileName = {}, QWidget* Parent = nullptr);
    ~TfrmMain() override; // runs FormDestroy

    // A port name and a baud rate chosen before the window is shown (from the command line):
    // FormShow puts them into the boxes after the saved settings, before its first open, as if
    // the user had typed them there. An absent value leaves the saved one.
    void ChooseAtStart(std::optional<QString> PortName, std::optional<int32_t> BaudRate);

    // --lang: the interface's language for this run, instead of the saved one; not saved. Called
    // after the constructor, before the window is shown.
    void LanguageAtStart(std::optional<TLanguage> Language);
    // The language menu's choice: applied at once to every window, and saved at exit.
    void ChooseLanguage(TLanguage Language);

    // Lifecycle (FormCreate from the constructor, FormShow on the first show, FormDestroy from
    // the destructor).
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormDestroy(QObject* Sender);

    // Port and counters.
    void btnOpenClick(QObject* Sender);
    void btnZeroClick(QObject* Sender);
    void btnExitClick(QObject* Sender);
    // The end of the program without its event loop (the display was lost, and Qt ends the
    // process): what FormDestroy does at an exit, with error boxes written to standard error.
    void EndOutsideEventLoop();
    // The port-name box's drop-down: the list shows the ports present now.
    void cbbCOMNameDropDown(QObject* Sender);
    // The open port's device has gone: the port is closed and the window waits for it.
    void CommRequestHangup(QObject* Sender);
    // A tick while waiting: the port is opened again once its device is back.
    void tmrReconnectTimer(QObject* Sender);
    // A write to the port failed: panel 0 says so while the port is open.
    void CommSendFailed(QObject* Sender, int ErrorCode);
    // Whether the window waits for an unplugged device to come back.
    bool WaitingForDevice() const;

    // Control lines (MainLines.cpp): applied to the port at once while open and at every open.
    void chkDTRClick(QObject* Sender);
    void chkRTSClick(QObject* Sender);
    void btnBreakClick(QObject* Sender);
    void cbbFlowChange(QObject* Sender);
    void chkRS485Click(QObject* Sender);
    void CommModemLinesChange(class TComm* Sender, std::optional<struct TModemLines> Lines);
    // Whether the port of that name (GBK) is one the kernel's console uses: it is opened only
    // by a click on "打开".
    bool IsConsolePortName(const std::string& ComName) const;

    // Sending.
    void btnSendClick(QObject* Sender);
    void mmoSendKeyDown(QObject* Sender, uint16_t& Key, Qt::KeyboardModifiers Shift);
    void chkAutoSendClick(QObject* Sender);
    void tmrAutoSendTimer(QObject* Sender);
    void btnBrowserClick(QObject* Sender);
    // Steps of the browse command after the dialog: characters mode, the path, the file's text.
    void LoadSendFile(const QString& FileName);

    // Receiving.
    void DataNotify(QObject* Sender, uint16_t Length, const TBytes& Data,
                    const std::string& Kind) override;
    void btnClearClick(QObject* Sender);
    void btnClearFileClick(QObject* Sender);
    void mniCutClick(QObject* Sender);
    void mniCopyClick(QObject* Sender);
    void mniPasteClick(QObject* Sender);
    // The receive box is brought up to date at most once a frame (TRecvView): true while an
    // update is still waiting.
    bool RecvViewPending() const;

    // Check commands and the plot.
    void mniCSCheckClick(QObject* Sender);
    void mniCRC16Click(QObject* Sender);
    void btnBmpDrawClick(QObject* Sender);

    // The send list: its window, opened or raised by its button, and the path its sends take.
    void btnSendListClick(QObject* Sender);
    // Hands Bytes to the meter as the send box does (opening a closed port) and counts them in
    // SendCount and panel 2; false when there is no meter or the port did not take them.
    bool SendBytes(const TBytes& Bytes);
    // The traffic window (MainTraffic.cpp): opened, or raised when it is open.
    void btnTrafficClick(QObject* Sender);
    class TfrmTraffic* TrafficWindow() const {
        return FTrafficWindow.get();
    }
    // The plot's window "波形显示" (MainPlot.cpp): opened, or raised when it is open.
    void btnPlotClick(QObject* Sender);
    class TfrmPlot* PlotWindow() const {
        return FPlotWindow.get();
    }
    // The script window "脚本" (MainScript.cpp): opened, or raised when it is open.
    void btnScriptClick(QObject* Sender);
    class TfrmScript* ScriptWindow() const {
        return FScriptWindow.get();
    }
    // --script FILE ARG...: the file is run in the script window once the window has shown.
    void ScriptAtStart(const QString& FileName, const QStringList& Args);
    // What a script asks of the window (MainScript.cpp): the port as if chosen in its boxes and
    // opened with "打开" (raises the reason when it does not open), a row in the traffic
    // record, a value for the plot's channel (from 0).
    void ScriptOpenPort(const std::string& Name, std::optional<int32_t> BaudRate);
    void ScriptClosePort();
    void ScriptNote(const std::string& Text);
    void ScriptPlot(size_t Channel, double Value);
    // The file transfers' window "文件传输" (MainTransfer.cpp): opened, or raised when it is open.
    void btnTransferClick(QObject* Sender);
    class TfrmTransfer* TransferWindow() const {
        return FTransferWindow.get();
    }
    // A transfer holds the port: the window's sends, the send list and the auto-send are held,
    // and received bytes go to the transfer instead of the receive box. ApplyTransferHold is the
    // one place that holds and releases everything the transfer must hold.
    bool TransferHoldsPort() const { return FTransferHold; }
    void ApplyTransferHold(bool Hold);
    // Sets the port's read interval from what listens to the line now (a transfer, reply rules
    // on Modbus RTU frames, else the usual); called whenever one of those changes.
    void ApplyReadInterval();
    // Values are being taken from the received bytes (the plot is in use).
    bool PlotFeedRuns() const { return FWaveFeed != nullptr; }
    // The reply rules' window "自动应答" (MainReplies.cpp): opened, or raised when it is open. The
    // rules act from the start when the kept file holds some, with the window open or not.
    void btnRepliesClick(QObject* Sender);
    class TfrmReplies* RepliesWindow() const {
        return FRepliesWindow.get();
    }
    // The rules at work; null until the kept file held rules or the window was opened.
    class TReplyEngine* ReplyEngine() const {
        return FReplyEngine.get();
    }
    // While held, no reply rule acts: something else has the line to itself (a file transfer).
    void SetRepliesHeld(bool Held);

    // Control from outside (MainRemote.cpp): the window's port as /Port1 on Bus (the user's
    // session bus in the program, a private one in tests). Without a call, nothing is published.
    void PublishOnBus(const class QDBusConnection& Bus);
    // Lets go of the port for another program (its lock and exclusive hold end with it); nothing
    // takes it back, neither the reconnect nor a send, until ReopenPort or a click on "打开".
    void ReleasePort();
    // Opens the port again as "打开" does; raises Exception with panel 0's text when it fails.
    void ReopenPort();
    bool PortReleased() const { return FReleased; }
    // "closed", "open", "released", "waiting" (for an unplugged device) or "connecting" (a
    // network port).
    QString PortStateName() const;
    // The console "终端" (MainTerminal.cpp): opened, or raised when it is open.
    void btnTerminalClick(QObject* Sender);
    class TfrmTerminal* TerminalWindow() const {
        return FTermWindow.get();
    }
    // The console's feed, once the console is in use; a file transfer holds it (SetHeld).
    class TTermFeed* TerminalFeed() const {
        return FTermFeed.get();
    }
    // --log FILE: the continuous log starts with the window, before its first open, into this
    // file rather than the one it wrote at the last exit; an empty name changes nothing.
    void LogAtStart(const std::string& FileName) {
        if (!FileName.empty())
            FStartLogFile = FileName;
    }

    // The browse command's file dialog: returns the chosen path, empty when cancelled. Tests
    // replace it.
    std::function<QString(QWidget* Owner, const QString& Filter)> ChooseOpenFile;
    // The machine's port names (GBK) for the port-name box: TSysMethod::GetComPortNames. Tests
    // replace it, since pseudo-terminals are not listed.
    std::function<std::vector<std::string>()> ListComPorts;
    // Where the machine describes its devices (sysfs) and where their nodes are: the identity of
    // the device behind a port, and where it is now, are read there. Tests use a fixture tree.
    std::string SysRoot = "/sys";
    std::string DevDir = "/dev";

    // Window state.
    TMeter* Meter = nullptr; // created by the first open command, owned by the window
    std::string RecvText;    // received text (GBK) not yet moved to the capture file
    // While the capture file cannot be opened, RecvText keeps at most this much, the newest;
    // tests lower it.
    size_t MostKeptRecvText = size_t{64} << 20;
    int64_t RecvCount = 0; // bytes received since the counters were zeroed
    int64_t SendCount = 0; // bytes handed to the port since the counters were zeroed
    // Auto-send ticks that found the last send still queued and sent nothing.
    int64_t AutoSendSkips() const { return FAutoSendSkips; }

    // Controls, each also named by its objectName.
    QToolBar* ToolBar1;
    QToolBar* ToolBar2; // the windows that act on the port
    QToolButton* btnZero;
    QToolButton* btnClear;
    QToolButton* btnClearFile;
    QToolButton* btnCheck;
    QToolButton* btnBmpDraw;
    QToolButton* btnTraffic;
    QToolButton* btnSendList;
    QToolButton* btnPlot;
    QToolButton* btnScript;
    QToolButton* btnReplies;
    QToolButton* btnTransfer;
    QToolButton* btnTerminal;
    QToolButton* btnExit;
    QWidget* Panel1;
    QWidget* Panel2;
    QWidget* Panel3;
    QComboBox* cbbCOMName;
    QComboBox* cbbBaud;
    QComboBox* cbbParityBit;
    QComboBox* cbbDataBit;
    QComboBox* cbbStopBit;
    QPushButton* btnOpen;
    TRadioGroup* rgRecv;
    QCheckBox* chkWithSpace;
    TRadioGroup* rgSend;
    QCheckBox* chkAutoSend;
    QLineEdit* lbledtAutoSend;
    QTimer* tmrAutoSend;
    QTimer* tmrReconnect;      // runs only while waiting for an unplugged device
    QTimer* tmrCaptureRelease; // lets go of the capture file once the current blocks are handled
    QSplitter* Splitter1;
    QPlainTextEdit* mmoRecv;
    TSendBox* mmoSend;
    QPushButton* btnSend;
    QLineEdit* edtCheck;
    QLineEdit* lbledtBmpHeight;
    QLineEdit* lbledtBmpWidth;
    QLineEdit* lbledtFile;
    QPushButton* btnBrowser;
    QStatusBar* statHint;
    QMenu* pmRecv;
    QAction* mniCut;
    QAction* mniCopy;
    QAction* mniPaste;
    QMenu* pmCheck;
    QAction* mniCSCheck;
    QAction* mniCRC16;
    QAction* mniCRC32;
    class TfrmSendList* frmSendList = nullptr; // made by the first click of btnSendList
    QGroupBox* grpLines;
    QCheckBox* chkDTR;
    QCheckBox* chkRTS;
    QPushButton* btnBreak;
    class QLabel* lblCTS;
    class QLabel* lblDSR;
    class QLabel* lblDCD;
    class QLabel* lblRI;
    QComboBox* cbbFlow;
    QCheckBox* chkRS485;
    QComboBox* cbbNewLine;
    QToolButton* btnLanguage;
    QAction* mniChinese;
    QAction* mniEnglish;

protected:
    void changeEvent(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Building the window (MainLayout.cpp).
    void BuildActions();
    void BuildToolBar();
    QWidget* BuildPortColumn();
    QWidget* BuildDataArea();
    QWidget* BuildBottomStrip();
    void BuildStatusBar();
    void ConnectHandlers();
    void BuildKeys(); // MainKeys.cpp
    void CentreOnScreen();

    // Open and close branches of btnOpenClick.
    void OpenPortBranch();
    void ClosePortBranch();
    void CopySettingsBack();
    // Steps of the open and close branches that the unplug and the reconnect share.
    bool PortShownOpen() const;
    void ShowPortOpened(const std::string& ComName);
    void ClosePortAndUnregister();
    // Panel 0 shows Text (GBK); its tooltip the whole text and then Advice, if any.
    void ShowPortState(const std::string& Text, const QString& Advice = QString());
    // Panel 0's tooltip: the port's state, and what the receive side dropped (MainRecv.cpp).
    void ShowPortTip();
    QString FPortTip;
    void FillPortNames();
    void HookHangup(class TComm* Port);
    void StartWaitingForDevice(const std::string& CommName);
    void StopWaitingForDevice();
    bool PortOpenedBySendMeanwhile() const;
    // Where the unplugged device is now (GBK); empty while it is not back.
    std::string FindLostDevice();
    void ShowLostAdvice(const QString& Advice);
    void ShowLostState();
    void OpenFoundDevice(const std::string& CommName);
    // A send while waiting: the port is opened only on the device waited for; false when it is
    // not back, and then nothing may be sent.
    bool TakeLostDeviceToSend();
    // The check that an open makes of what it reached, for the port named ComName (GBK).
    std::function<bool(int Fd)> WaitedDeviceCheck(const std::string& ComName) const;

    // Receiving.
    void ShowRecvText();
    // MoreComing: the block that made the text move has more bytes right behind it.
    void MoveRecvTextToCaptureFile(bool MoreComing);
    // RecvText within MostKeptRecvText while the capture file cannot be opened.
    void KeepRecvTextBounded();
    uint64_t FRecvTextDropped = 0; // bytes dropped since the capture file last took the text
    void tmrCaptureReleaseTimer(QObject* Sender);

    // The send box's text (GBK, CR LF between lines), and the check commands' input.
    std::string SendBoxText() const;
    std::string CheckInput() const;
    void ShowSendCount();

    // Which of the other windows were open when the exit began, before Qt closed any of them:
    // they open again at the next start (MainExit.cpp).
    void NoteWindowsAtExit();
    bool OpenAtExit(const std::optional<bool>& Noted, const QWidget* Shown) const;
    std::optional<bool> FPlotOpenAtExit;
    std::optional<bool> FTrafficOpenAtExit;

    std::string FConfigFileName;
    std::optional<QString> FStartPortName;
    std::optional<int32_t> FStartBaudRate;
    bool FShown = false;
    // A capture-file failure has been reported and no move has succeeded since.
    bool FCaptureErrorReported = false;
    TRecvView* FRecvView = nullptr; // what mmoRecv shows, owned by the window
    std::unique_ptr<class TCaptureFile> FCaptureFile;
    // The name of the port whose device went away, while the window waits for it.
    std::string FLostPortName;
    // The send list kept beside the settings file: read at start, written at exit.
    std::unique_ptr<TSendListStore> FSendListStore;
    // The list of the send list's window once it has gone, to be kept.
    std::optional<std::vector<TSendItem>> FSendListItems;
    // The window's own settings ([SendList]): read at start, kept from the window as it goes.
    TSendListSettings FSendListSettings;
    bool FSendListUsed = false; // the window was opened: [SendList] is saved
    void LoadSendList();
    // The list's file, and [SendList] unless SettingsSaved is false (Config.ini failed once).
    void SaveSendList(bool SettingsSaved);
    void CloseSendList();
    // A running sequence of the send list ends: the port was closed, or its device lost.
    void SendListPortGone(bool Lost);
    QString FLostAdvice;       // the line panel 0's tooltip adds while the window waits
    bool FSendRefused = false; // a send was refused while waiting: the tooltip says so
    void SendListSendFailed(QObject* Port, int ErrorCode);
    // The device behind the port when the window last showed it open.
    TPortIdentity FOpenedIdentity;
    // While waiting, what an open must reach: the device looked for, where it was last found.
    TPortIdentity FExpectedDevice;

    // The control lines (MainLines.cpp).
    QWidget* BuildLinesGroup(QWidget* Parent);
    void LoadLines();
    void SaveLines(bool SaveSettings);
    void ApplyLinesToPort(class TComm* Port);
    void HookModemLines(class TComm* Port);
    void ShowRs485Refusal(const class TComm* Port);
    void ShowLamps(std::optional<struct TModemLines> Lines);
    void ShowLampTips();
    // The automatic opens (at the start, and of a device back after an unplug) leave the
    // console's port alone and say so in panel 0; true when that is so.
    bool KeepConsoleClosed(const std::string& ComName);
    std::string NewLineBytes() const;
    std::unique_ptr<struct TLinesSettings> FLinesSettings;

    // Ports on other machines (MainNetPort.cpp): the names used last, the panel's advice for
    // them, and their reconnect, which tries the same HOST:PORT at a slowing pace.
    std::vector<std::string> FRecentNetPorts; // GBK, the newest first
    std::chrono::steady_clock::time_point FLostSince;
    std::chrono::steady_clock::time_point FNextNetTry;
    void LoadRecentNetPorts();
    void SaveRecentNetPorts();
    void NoteNetPortUsed(const std::string& ComName);
    QString NetPortAdvice() const;
    void ShowConnecting(const std::string& ComName);
    QString AutoSendAdvice() const;
    bool LastSendStillQueued();
    QString NetSettingsAdvice() const;
    int64_t FAutoSendSkips = 0; // ticks that found the last send still queued
    void CommSettingsUnconfirmed(QObject* Sender);
    void RetryNetPort();
    void StartWaitingForNetPort();
    bool CancelConnect();

    // The traffic record's window, log and settings (MainTraffic.cpp). The record is the
    // program's (TrafficRecorder); where none was made, the window makes its own when needed.
    class TTrafficRecorder& Traffic();
    void LoadTraffic();
    void StartTrafficAtShow();
    // Saves the [Traffic] section (unless SaveSettings is false) and ends the traffic record's
    // window and log.
    void SaveTraffic(bool SaveSettings);
    // The log started, stopped or failed: a failed one is shown in a panel of the status bar of
    // its own, added when first needed; a running one is looked at by tmrTrafficLog.
    void TrafficLogChanged();
    void tmrTrafficLogTimer();
    QTimer* tmrTrafficLog = nullptr;
    int FLogPanel = -1;
    std::unique_ptr<class TTrafficRecorder> FOwnRecorder;
    std::unique_ptr<class TTrafficTap> FOwnTap;
    std::unique_ptr<class TTrafficLogHolder> FTrafficLog;
    std::unique_ptr<class TfrmTraffic> FTrafficWindow;
    std::unique_ptr<struct TTrafficSettings> FTrafficSettings;
    bool FTrafficUsed = false; // the window or the log was used: [Traffic] is saved
    std::string FStartLogFile;

    // The plot (MainPlot.cpp): once it is in use, its feed takes values from the start where the
    // program keeps a traffic record, and its [Plot] settings.
    void LoadPlot();
    void MakeWaveFeed();
    void SavePlot(bool SaveSettings);
    std::unique_ptr<class TWaveFeed> FWaveFeed;
    std::unique_ptr<class TfrmPlot> FPlotWindow;
    std::unique_ptr<struct TWaveSettings> FPlotSettings;
    bool FPlotUsed = false; // the window was opened: [Plot] is saved
    // The console (MainTerminal.cpp): once in use, its feed takes the bytes as they are read.
    void LoadTerminal();
    void MakeTermFeed();
    void SaveTerminal(bool SaveSettings);
    std::unique_ptr<class TTermEmulator> FTerm;
    std::unique_ptr<class TTermFeed> FTermFeed;
    std::unique_ptr<class TfrmTerminal> FTermWindow;
    std::unique_ptr<struct TTermSettings> FTermSettings;
    bool FTermUsed = false; // the window was opened: [Terminal] is saved

    // Scripts (MainScript.cpp): the window, the script asked for at start, [Script].
    void RunScriptAtStart();
    void StopScript();
    void SaveScript(bool SaveSettings);
    std::unique_ptr<class TfrmScript> FScriptWindow;
    QString FStartScript;
    QStringList FStartScriptArgs;
    // The reply rules (MainReplies.cpp), kept beside the settings file.
    void LoadReplies();
    void SaveReplies();
    class TReplyEngine& MakeReplyEngine();
    void ReplyAction(const struct TReplyRule& Rule, const TBytes& Reply);
    std::unique_ptr<class TReplyStore> FReplyStore;
    std::unique_ptr<class TReplyEngine> FReplyEngine;
    std::unique_ptr<class TfrmReplies> FRepliesWindow; // goes before the engine
    bool FRepliesHeld = false;

    std::unique_ptr<class TPortBus> FPortBus;
    bool FReleased = false; // released from outside: no automatic open until taken back
    // The file transfers (MainTransfer.cpp).
    bool TransferTakes(const TBytes& Data);
    void EndTransferOnPortGone();
    std::unique_ptr<class TfrmTransfer> FTransferWindow;
    bool FTransferHold = false;

    // The interface's language (MainLanguage.cpp): the menu, [Interface] of Config.ini, and the
    // texts made from the window's state, made again when the language changes.
    static constexpr const char* OpenSource = QT_TR_NOOP("打开");
    static constexpr const char* CloseSource = QT_TR_NOOP("关闭");
    void BuildLanguageButton();
    void LoadLanguage();
    void ShowLanguage(TLanguage Language);
    void SaveLanguage(bool SaveSettings);
    void RetranslateWindow();
    // Runs Show, which shows panel 0's state, and runs it again after a change of language.
    void ShowPortStateLive(std::function<void()> Show);
    std::function<void()> FPortStateAgain;
    std::string FRecvCountCaption; // panel 1's caption (GBK) in the language shown
    bool FLanguageChosen = false;  // chosen in the menu: [Interface] is saved
};
