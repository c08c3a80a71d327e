// The port's real state: a device unplugged while open is shown and waited for, the port list
// follows what is plugged in, and panel 0's tooltip tells why a port would not open.

#include "MainUnit.h"

#include "CodePageUnit.h"
#include "CommUnit.h"
#include "ErrorBoxUnit.h"
#include "MeterUnit.h"
#include "PortNameBoxUnit.h"
#include "PortStateUnit.h"
#include "StatusTextUnit.h"
#include "SysMethodUnit.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

void TfrmMain::ShowPortState(const std::string& Text, const QString& Advice) {
    SetStatusText(statHint, Text, 0);
    // The panel is narrow; its tooltip shows the whole text, and the reason after a failure.
    QString Tip = QString::fromStdString(GbkToUtf8(Text));
    if (!Advice.isEmpty())
        Tip += QLatin1Char('\n') + Advice;
    if (QWidget* Panel = StatusPanel(statHint, 0))
        SetPlainToolTip(Panel, Tip);
}

void TfrmMain::FillPortNames() {
    SetPortNames(cbbCOMName, ListComPorts ? ListComPorts() : TSysMethod::GetComPortNames());
}

void TfrmMain::cbbCOMNameDropDown(QObject* /*Sender*/) {
    FillPortNames();
}

// The port object outlives the window (the port manager frees it at the end), so the handler
// first makes sure the window is still there.
void TfrmMain::HookHangup(TComm* Port) {
    Port->OnRequestHangup = [Window = QPointer<TfrmMain>(this)](QObject* Sender) {
        if (Window)
            RunGuarded([&] { Window->CommRequestHangup(Sender); });
    };
}

// The port object reports a lost device once per open, after every block it read before.
void TfrmMain::CommRequestHangup(QObject* Sender) {
    if (Meter == nullptr || Sender != Meter->Comm())
        return; // a port the window has moved away from
    TComm* Port = Meter->Comm();
    SendListPortGone(true);
    if (!PortShownOpen()) {
        // A send opened it behind a closed window: let it go, so the next send opens it anew.
        Port->ClosePort();
        return;
    }
    ClosePortAndUnregister();
    ShowPortState(Port->CommName() + Utf8ToGbk("串口已断开"));
    StartWaitingForDevice(Port->CommName());
}

void TfrmMain::tmrReconnectTimer(QObject* /*Sender*/) {
    if (!PortDeviceExists(FLostPortName))
        return;
    if (Meter != nullptr && Meter->Comm() != nullptr && Meter->Comm()->PortHandle() != 0) {
        // A send meanwhile opened the port through the port layer: it is back, take it as it is.
        StopWaitingForDevice();
        Meter->AddObserver(this);
        ShowPortOpened(Meter->Comm()->CommName());
        return;
    }
    try {
        OpenPortBranch();
    } catch (const std::exception&) {
        return; // stays silent and tries again: a new device node may not be ready at once
    }
    StopWaitingForDevice();
    CopySettingsBack();
}

bool TfrmMain::WaitingForDevice() const {
    return tmrReconnect->isActive();
}

void TfrmMain::StartWaitingForDevice(const std::string& CommName) {
    FLostPortName = CommName;
    tmrReconnect->start();
}

void TfrmMain::StopWaitingForDevice() {
    tmrReconnect->stop();
    FLostPortName.clear();
}
