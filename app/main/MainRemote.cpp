// The main window's side of the control from outside: its port as /Port1 on the session bus,
// released for another program and taken back.

#include "MainUnit.h"

#include "CodePageUnit.h"
#include "CommUnit.h"
#include "MeterUnit.h"
#include "PortBusUnit.h"
#include "StatusTextUnit.h"

#include <QComboBox>
#include <QPushButton>

namespace {

std::string Gbk(const QString& Text) {
    return Utf8ToGbk(Text.toStdString());
}

} // namespace

void TfrmMain::PublishOnBus(const QDBusConnection& Bus) {
    TPortControl Control;
    Control.Release = [this] { ReleasePort(); };
    Control.Reopen = [this] { ReopenPort(); };
    Control.Send = [this](const TBytes& Bytes) {
        if (FReleased)
            throw Exception(Gbk(tr("串口已释放")));
        if (!SendBytes(Bytes))
            throw Exception(Gbk(tr("没有发送")));
    };
    Control.Name = [this] { return cbbCOMName->currentText(); };
    Control.State = [this] { return PortStateName(); };
    FPortBus = std::make_unique<TPortBus>(Bus, std::move(Control));
}

QString TfrmMain::PortStateName() const {
    if (FReleased)
        return QStringLiteral("released");
    if (WaitingForDevice())
        return QStringLiteral("waiting");
    if (Meter != nullptr && Meter->Comm() != nullptr && Meter->Comm()->Connecting())
        return QStringLiteral("connecting"); // a network port, its connect under way
    return PortShownOpen() ? QStringLiteral("open") : QStringLiteral("closed");
}

// Closing the port drops its flock and clears TIOCEXCL (TComm's close), so that a flashing
// tool can open it exclusively; the window keeps its settings for the reopen.
void TfrmMain::ReleasePort() {
    StopWaitingForDevice();
    const bool WasOpen = PortShownOpen();
    if (WasOpen)
        ClosePortAndUnregister();
    else if (Meter != nullptr && Meter->Comm() != nullptr)
        Meter->Comm()->ClosePort(); // a send opened it behind the closed window, or it connects
    FReleased = true;
    if (WasOpen)
        SendListPortGone(false);
    const std::string Name = Gbk(cbbCOMName->currentText());
    ShowPortStateLive([this, Name] {
        ShowPortState(Name + Gbk(tr("串口已释放")),
                      tr("其他程序现在可以使用这个串口；点击“打开”或运行 velmora --reopen 收回。"));
    });
}

void TfrmMain::ReopenPort() {
    FReleased = false;
    if (PortShownOpen())
        return;
    btnOpenClick(btnOpen);
    if (!PortShownOpen())
        throw Exception(StatusPanelText(statHint, 0));
}
