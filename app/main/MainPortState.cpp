// The port's real state: a device unplugged while open is shown and waited for, the port list
// follows what is plugged in, and panel 0's tooltip tells why a port would not open.

#include "MainUnit.h"

#include "CodePageUnit.h"
#include "CommIdentity.h"
#include "CommPortName.h"
#include "CommUnit.h"
#include "ErrorBoxUnit.h"
#include "MeterUnit.h"
#include "NetPortName.h"
#include "PortNameBoxUnit.h"
#include "PortStateUnit.h"
#include "StatusTextUnit.h"
#include "SysMethodUnit.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <cstring>

namespace {

QString PtyClosedLine() {
    return QCoreApplication::translate(
        "TfrmMain",
        "创建这个伪终端的程序已将它关闭；它的编号现在可能属于另一个程序，所以不会自动再打开。");
}

QString AnotherDeviceLine(const std::string& Mark) {
    return QCoreApplication::translate(
               "TfrmMain",
               "这个名称下现在是另一个设备（%1）；正在等待拔下的那个。点击“打开”即可使用它。")
        .arg(QString::fromStdString(Mark));
}

QString NothingSentLine() {
    return QCoreApplication::translate(
        "TfrmMain", "什么也没有发送：窗口等待期间，发送只会在拔下的那个设备上打开串口。");
}

std::string Gbk(const QString& Text) {
    return Utf8ToGbk(Text.toStdString());
}

} // namespace

void TfrmMain::ShowPortState(const std::string& Text, const QString& Advice) {
    FPortStateAgain = nullptr; // a text that no change of language makes again
    SetStatusText(statHint, Text, 0);
    // The panel is narrow; its tooltip shows the whole text, and the reason after a failure.
    FPortTip = QString::fromStdString(GbkToUtf8(Text));
    if (!Advice.isEmpty())
        FPortTip += QLatin1Char('\n') + Advice;
    ShowPortTip();
}

// Each name with what its device says it is, beside it in the list.
void TfrmMain::FillPortNames() {
    const std::vector<std::string> Names =
        ListComPorts ? ListComPorts() : TSysMethod::GetComPortNames();
    std::vector<std::string> Descriptions;
    for (const std::string& Name : Names) {
        std::string Description = DescribeDevice(ReadPortIdentity(CommPortPath(Name), SysRoot));
        if (IsConsolePortName(Name))
            Description =
                tr("系统控制台").toStdString() + (Description.empty() ? "" : " · " + Description);
        Descriptions.push_back(std::move(Description));
    }
    std::vector<std::string> All = Names;
    All.insert(All.end(), FRecentNetPorts.begin(), FRecentNetPorts.end());
    SetPortNames(cbbCOMName, All, Descriptions);
}

void TfrmMain::cbbCOMNameDropDown(QObject* /*Sender*/) {
    FillPortNames();
}

// The port object outlives the window (the port manager frees it at the end), so the handlers
// first make sure the window is still there.
void TfrmMain::HookHangup(TComm* Port) {
    Port->OnRequestHangup = [Window = QPointer<TfrmMain>(this)](QObject* Sender) {
        if (Window)
            RunGuarded([&] { Window->CommRequestHangup(Sender); });
    };
    Port->OnSettingsUnconfirmed = [Window = QPointer<TfrmMain>(this)](QObject* Sender) {
        if (Window)
            RunGuarded([&] { Window->CommSettingsUnconfirmed(Sender); });
    };
    Port->OnSendFailed = [Window = QPointer<TfrmMain>(this)](TComm* Sender, int ErrorCode) {
        if (Window)
            RunGuarded([&] { Window->CommSendFailed(Sender, ErrorCode); });
    };
}

// The port sends nothing more until it is opened again. A port closed or lost meanwhile says
// more than its failed write: an unplugged adapter fails the write (ENODEV) before the hang-up
// comes, and the loss then takes panel 0.
void TfrmMain::CommSendFailed(QObject* Sender, int ErrorCode) {
    SendListSendFailed(Sender, ErrorCode);
    if (Meter == nullptr || Sender != Meter->Comm() || Meter->Comm()->PortHandle() == 0)
        return;
    // strerror writes in the locale's character set; the panels take GBK.
    const std::string Reason =
        Utf8ToGbk(QString::fromLocal8Bit(std::strerror(ErrorCode)).toStdString());
    ShowPortStateLive([this, Reason] { ShowPortState(Gbk(tr("发送失败：")) + Reason); });
}

// The port object reports a lost device once per open, after every block it read before.
void TfrmMain::CommRequestHangup(QObject* Sender) {
    if (Meter == nullptr || Sender != Meter->Comm())
        return; // a port the window has moved away from
    TComm* Port = Meter->Comm();
    SendListPortGone(true);
    EndTransferOnPortGone();
    if (!PortShownOpen()) {
        // A send opened it behind a closed window: let it go, so the next send opens it anew.
        Port->ClosePort();
        return;
    }
    ClosePortAndUnregister();
    // A pseudo-terminal's number goes to the next terminal made: one reached by its bare name
    // is not waited for.
    if (FOpenedIdentity.Kind == TPortIdentity::TKind::Pty && !FOpenedIdentity.ThroughLink) {
        ShowPortStateLive([this, Name = Port->CommName()] {
            ShowPortState(Name + Gbk(tr("串口已断开")), PtyClosedLine());
        });
        return;
    }
    ShowPortStateLive(
        [this, Name = Port->CommName()] { ShowPortState(Name + Gbk(tr("串口已断开"))); });
    StartWaitingForDevice(Port->CommName());
}

void TfrmMain::tmrReconnectTimer(QObject* /*Sender*/) {
    if (IsNetPortName(FLostPortName)) {
        RetryNetPort();
        return;
    }
    if (PortOpenedBySendMeanwhile()) {
        // A send meanwhile opened the port through the port layer: it is back, take it as it is.
        StopWaitingForDevice();
        Meter->AddObserver(this);
        ShowPortOpened(Meter->Comm()->CommName());
        return;
    }
    const std::string Found = FindLostDevice();
    if (!Found.empty())
        OpenFoundDevice(Found);
}

bool TfrmMain::PortOpenedBySendMeanwhile() const {
    return PortDeviceExists(FLostPortName) && Meter != nullptr && Meter->Comm() != nullptr &&
           Meter->Comm()->PortHandle() != 0;
}

// The device that went away, by what identifies it: a device with a sysfs identity under its
// name or, re-enumerated, under another; a pseudo-terminal only through a link made anew; a port
// with neither by its name, as soon as the name leads somewhere.
// The open that follows takes only what was found: FExpectedDevice.
std::string TfrmMain::FindLostDevice() {
    const TPortIdentity Now = ReadPortIdentity(CommPortPath(FLostPortName), SysRoot);
    FExpectedDevice = FOpenedIdentity;
    switch (FOpenedIdentity.Kind) {
    case TPortIdentity::TKind::None:
        return PortDeviceExists(FLostPortName) ? FLostPortName : std::string();
    case TPortIdentity::TKind::Pty:
        FExpectedDevice = Now; // the pseudo-terminal the new link leads to, and no other
        return LinkMadeAnewToPty(FOpenedIdentity, Now) ? FLostPortName : std::string();
    case TPortIdentity::TKind::Device:
    case TPortIdentity::TKind::Usb:
        break;
    }
    if (SameDevice(FOpenedIdentity, Now))
        return FLostPortName;
    const bool Other =
        Now.Kind == TPortIdentity::TKind::Device || Now.Kind == TPortIdentity::TKind::Usb;
    ShowLostAdvice(Other ? AnotherDeviceLine(DeviceMark(Now)) : QString());
    return FindPortOf(FOpenedIdentity, SysRoot, DevDir); // a node's name, as the port list has it
}

void TfrmMain::ShowLostAdvice(const QString& Advice) {
    if (Advice == FLostAdvice)
        return;
    FLostAdvice = Advice;
    ShowLostState();
}

// A refused send stays in the tooltip for the rest of the wait, above what the last look found.
void TfrmMain::ShowLostState() {
    ShowPortStateLive([this] {
        QString Advice = FLostAdvice;
        if (FSendRefused)
            Advice = Advice.isEmpty() ? NothingSentLine()
                                      : NothingSentLine() + QLatin1Char('\n') + Advice;
        ShowPortState(FLostPortName + Gbk(tr("串口已断开")), Advice);
    });
}

// The send looks for the device at once, as the next tick would, and opens it where it is back.
bool TfrmMain::TakeLostDeviceToSend() {
    const std::string Found = FindLostDevice();
    if (!Found.empty())
        OpenFoundDevice(Found);
    if (!WaitingForDevice())
        return true;
    if (!FSendRefused) {
        FSendRefused = true;
        ShowLostState();
    }
    return false;
}

std::function<bool(int Fd)> TfrmMain::WaitedDeviceCheck(const std::string& ComName) const {
    if (!WaitingForDevice())
        return {}; // the user's own open takes whatever is there
    return [Expected = FExpectedDevice, Path = CommPortPath(ComName), Root = SysRoot](int Fd) {
        return OpenedAsExpected(Expected, ReadOpenPortIdentity(Fd, Path, Root));
    };
}

// Opens the device where it was found. Found under another name, the name box follows it, and
// that name is saved as any choice; a failed try leaves the box as it was, to try again.
void TfrmMain::OpenFoundDevice(const std::string& CommName) {
    if (KeepConsoleClosed(CommName)) {
        StopWaitingForDevice();
        return;
    }
    const QString Before = cbbCOMName->currentText();
    cbbCOMName->setEditText(QString::fromStdString(GbkToUtf8(CommName)));
    try {
        OpenPortBranch();
    } catch (const std::exception&) {
        cbbCOMName->setEditText(Before);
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
    FLostAdvice.clear();
    FSendRefused = false;
    if (IsNetPortName(CommName))
        StartWaitingForNetPort();
    tmrReconnect->start();
}

void TfrmMain::StopWaitingForDevice() {
    tmrReconnect->stop();
    FLostPortName.clear();
    FSendRefused = false;
}
