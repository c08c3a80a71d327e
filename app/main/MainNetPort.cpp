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

// What panel 0's tooltip adds for an open network port: a raw TCP port sends no line settings,
// and an RFC 2217 server may leave some unconfirmed.
QString TfrmMain::NetPortAdvice() const {
    const TComm* Port = Meter != nullptr ? Meter->Comm() : nullptr;
    if (Port == nullptr || !Port->IsNetworkPort())
        return QString();
    if (!Port->SendsLineSettings())
        return tr("Raw TCP: line settings cannot be sent; the far end keeps its own.");
    const std::string Unconfirmed = Port->UnconfirmedSettings();
    if (Unconfirmed.empty())
        return QString();
    return tr("The server did not confirm: %1 (sent all the same)")
        .arg(QString::fromStdString(Unconfirmed));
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
