// Ports on other machines in the main window: the names used last follow the local ports in the
// name box's list, panel 0's tooltip tells what the server does with the line settings, and a
// lost connection is tried again every second, every 5 s once it has been gone for 30 s.

#include "MainUnit.h"

#include "CodePageUnit.h"
#include "CommUnit.h"
#include "ErrorBoxUnit.h"
#include "MeterUnit.h"
#include "NetPortName.h"
#include "SettingsSectionUnit.h"
#include "SysParametersUnit.h"
#include "TelnetCodec.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

const std::string RecentSection = "RemotePorts";
constexpr size_t MostRecentNetPorts = 10;
constexpr std::chrono::seconds FastRetryTime{30};
constexpr std::chrono::seconds FastRetry{1};
constexpr std::chrono::seconds SlowRetry{5};

std::string RecentKey(size_t Index) {
    return "Recent" + std::to_string(Index + 1);
}

} // namespace

void TfrmMain::LoadRecentNetPorts() {
    FRecentNetPorts.clear();
    const TSettingsSection Ini(SysParameters->IniFileName(), RecentSection);
    for (size_t Index = 0; Index < MostRecentNetPorts; ++Index) {
        const std::string Name = Ini.ReadString(RecentKey(Index), "");
        if (IsNetPortName(Name))
            FRecentNetPorts.push_back(Name);
    }
}

// Only a window that used a network port writes the section: otherwise the file stays as it was.
void TfrmMain::SaveRecentNetPorts() {
    if (FRecentNetPorts.empty())
        return;
    TSettingsSection Ini(SysParameters->IniFileName(), RecentSection);
    for (size_t Index = 0; Index < FRecentNetPorts.size(); ++Index)
        Ini.WriteString(RecentKey(Index), FRecentNetPorts[Index]);
}

void TfrmMain::NoteNetPortUsed(const std::string& ComName) {
    if (!IsNetPortName(ComName))
        return;
    std::erase(FRecentNetPorts, ComName);
    FRecentNetPorts.insert(FRecentNetPorts.begin(), ComName);
    if (FRecentNetPorts.size() > MostRecentNetPorts)
        FRecentNetPorts.resize(MostRecentNetPorts);
}

namespace {

// A setting's name as the port object gives it, in the window's words for a sentence.
QString SettingName(const std::string& Setting) {
    static const std::pair<const char*, const char*> Names[] = {
        {"baud rate", QT_TRANSLATE_NOOP("NetPortSetting", "波特率")},
        {"data bits", QT_TRANSLATE_NOOP("NetPortSetting", "数据位")},
        {"parity", QT_TRANSLATE_NOOP("NetPortSetting", "校验位")},
        {"stop bits", QT_TRANSLATE_NOOP("NetPortSetting", "停止位")},
        {"flow control", QT_TRANSLATE_NOOP("NetPortSetting", "流控")}};
    for (const auto& [Key, Name] : Names)
        if (Setting == Key)
            return QCoreApplication::translate("NetPortSetting", Name);
    return QString::fromStdString(Setting); // DTR, RTS, BREAK: the lines' own names
}

// The server's value as the window's boxes write it (the parity list's own items).
QString ServerValue(const TServerSetting& Setting) {
    static const char* const ParityItems[] = {"None", "Odd", "Even", "Mark", "Space"};
    if (Setting.Code == Telnet::SetParity && !Setting.Value.empty() && Setting.Value[0] >= 1 &&
        Setting.Value[0] <= 5)
        return QString::fromLatin1(ParityItems[Setting.Value[0] - 1]);
    return QString::fromStdString(ServerSettingValue(Setting));
}

} // namespace

// What panel 0's tooltip adds for an open port: the line settings of a network port, and the
// ticks of auto-send that found the last send still queued (AutoSendAdvice).
//
// A network port's line settings: a raw TCP port sends none;
// an RFC 2217 server may not answer the option at all, refuse it, set a setting otherwise than
// asked, or leave some unconfirmed.
QString TfrmMain::NetPortAdvice() const {
    const QString Net = NetSettingsAdvice();
    const QString Sends = AutoSendAdvice();
    if (Net.isEmpty() || Sends.isEmpty())
        return Net + Sends;
    return Net + QLatin1Char('\n') + Sends;
}

QString TfrmMain::NetSettingsAdvice() const {
    using TAnswer = TComm::TComPortAnswer;
    const TComm* Port = Meter != nullptr ? Meter->Comm() : nullptr;
    if (Port == nullptr || !Port->IsNetworkPort())
        return QString();
    if (!Port->SendsLineSettings())
        return tr("原始 TCP：无法发送线路设置，远端保持它自己的设置。");
    if (Port->ComPortAnswer() == TAnswer::None)
        return tr("服务器没有回应 Telnet 选项协商，线路设置没有发送：它可能不是 RFC 2217 服务器，"
                  "可改用 tcp://");
    if (Port->ComPortAnswer() == TAnswer::Refused)
        return tr("服务器拒绝了 RFC 2217 的串口选项，线路设置没有发送。");
    QStringList Lines;
    for (const TServerSetting& Setting : Port->ServerSettings())
        Lines << tr("%1：服务器设为 %2").arg(SettingName(Setting.Setting), ServerValue(Setting));
    QStringList Unconfirmed;
    for (const std::string& Setting : Port->UnconfirmedList())
        Unconfirmed << SettingName(Setting);
    if (!Unconfirmed.isEmpty())
        Lines << tr("服务器未确认：%1（仍已发送）").arg(Unconfirmed.join(tr("、")));
    return Lines.join(QLatin1Char('\n'));
}

// A connect may take seconds (a slow name lookup, a server far away): the panel says it runs,
// and a click on "打开" meanwhile gives it up.
void TfrmMain::ShowConnecting(const std::string& ComName) {
    if (!IsNetPortName(ComName))
        return;
    ShowPortStateLive([this, ComName] {
        ShowPortState(ComName + " " + Utf8ToGbk(tr("正在连接…").toStdString()));
    });
}

void TfrmMain::CommSettingsUnconfirmed(QObject* Sender) {
    if (Meter == nullptr || Sender != Meter->Comm() || !PortShownOpen())
        return;
    ShowPortStateLive([this, Name = Meter->Comm()->CommName()] {
        ShowPortState(Name + Utf8ToGbk(tr("串口已打开").toStdString()), NetPortAdvice());
    });
}

// A tick of the reconnect timer for a network port: a connect once its pace says. The timer
// waits while the connect runs (the window's loop runs meanwhile).
void TfrmMain::RetryNetPort() {
    const auto Start = std::chrono::steady_clock::now();
    if (Start < FNextNetTry)
        return;
    if (Meter != nullptr && Meter->Comm() != nullptr && Meter->Comm()->PortHandle() != 0) {
        // A send meanwhile opened the port through the port layer: it is back, take it as it is.
        StopWaitingForDevice();
        Meter->AddObserver(this);
        ShowPortOpened(Meter->Comm()->CommName());
        return;
    }
    tmrReconnect->stop();
    const std::string Name = FLostPortName;
    const QString Before = cbbCOMName->currentText();
    cbbCOMName->setEditText(QString::fromStdString(GbkToUtf8(Name)));
    QPointer<TfrmMain> Window(this);
    bool Opened = true;
    try {
        OpenPortBranch();
    } catch (const std::exception&) {
        Opened = false;
    }
    if (!Window || FLostPortName != Name)
        return; // the user took over meanwhile (open, close, another port)
    if (!Opened)
        cbbCOMName->setEditText(Before);
    if (Opened) {
        StopWaitingForDevice();
        CopySettingsBack();
        return;
    }
    FNextNetTry = Start + (Start - FLostSince >= FastRetryTime ? SlowRetry : FastRetry);
    tmrReconnect->start();
}

void TfrmMain::StartWaitingForNetPort() {
    FLostSince = std::chrono::steady_clock::now();
    FNextNetTry = FLostSince + FastRetry;
}

// A connect under way is given up at once (its OpenPort then fails as cancelled).
bool TfrmMain::CancelConnect() {
    if (Meter == nullptr || Meter->Comm() == nullptr || !Meter->Comm()->Connecting())
        return false;
    Meter->Comm()->ClosePort();
    return true;
}

// Closing the window ends a wait for a lost port too: a try of it under way is given up, and no
// other one starts. It ends the program as "退出" does, whatever other windows are open.
void TfrmMain::closeEvent(QCloseEvent* Event) {
    StopWaitingForDevice();
    CancelConnect();
    NoteWindowsAtExit();
    QMainWindow::closeEvent(Event);
    QCoreApplication::quit();
}
