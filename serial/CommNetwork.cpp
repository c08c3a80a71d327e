// The port object's network ports: the connect, the com-port commands and their confirmations.

#include "CommUnit.h"

#include "NetConnect.h"
#include "NetLineControl.h"
#include "NetPortName.h"
#include "TelnetCodec.h"
#include "WriteThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

[[noreturn]] void FailOpen(const std::string& Reason, int Error) {
    throw ECommsError("Error opening serial port", Reason, Error);
}

// Descriptor 0 reads as "closed" in PortHandle, so the port never keeps it.
int AvoidZero(int Fd) {
    if (Fd != 0) {
        return Fd;
    }
    const int Moved = fcntl(Fd, F_DUPFD_CLOEXEC, 1);
    close(Fd);
    return Moved;
}

uint8_t ParityCode(TParity Parity) {
    switch (Parity) {
    case TParity::None:
        return 1;
    case TParity::Odd:
        return 2;
    case TParity::Even:
        return 3;
    case TParity::Mark:
        return 4;
    case TParity::Space:
        return 5;
    }
    return 1;
}

uint8_t StopSizeCode(TStopBits StopBits) {
    switch (StopBits) {
    case TStopBits::_1:
        return 1;
    case TStopBits::_2:
        return 2;
    case TStopBits::_1_5:
        return 3;
    }
    return 1;
}

uint8_t DataSizeCode(TByteSize ByteSize) {
    return static_cast<uint8_t>(5 + static_cast<int>(ByteSize));
}

} // namespace

void TComm::OpenNetwork() {
    const std::optional<TNetPortName> Name = ParseNetPortName(FCommName);
    if (!Name) {
        FailOpen("Not a network port name: rfc2217://HOST:PORT or tcp://HOST:PORT, an IPv6 "
                 "address in brackets",
                 EINVAL);
    }
    ReapConnectors();
    const int Socket = AvoidZero(ConnectNetwork(*Name));
    if (Socket < 0) {
        FailOpen("No descriptor for the connection", errno);
    }
    FNet = std::make_unique<TNetLink>();
    FNet->Telnet = Name->Kind == TNetPortName::TKind::Rfc2217;
    FPortHandle = Socket;
    FInputMarked = false;
    ApplyTimeouts();
    std::vector<uint8_t> Opening;
    if (FNet->Telnet) {
        Opening = TelnetOpening(FNet->Decoder);
        // The settings and the lines are recorded now and sent once the server agrees to the
        // option.
        auto Lines = std::make_unique<TNetLineControl>(
            [this](uint8_t Code, std::vector<uint8_t> Value, const char* Setting) {
                QueueComPortCommand(Code, std::move(Value), Setting);
            });
        FNetLines = Lines.get();
        OpenLines(std::move(Lines));
    }
    StartThreads(std::move(Opening));
}

// Waits for the connect while the owner's event loop runs. The wait ends on the connector's
// result, on ClosePort, on the application's quit (a nested loop ends then too) or after the
// connect time, which a name lookup that does not return runs past.
int TComm::ConnectNetwork(const TNetPortName& Name) {
    std::unique_ptr<TNetConnector> Connector;
    try {
        Connector = std::make_unique<TNetConnector>(Name);
        Connector->Start();
    } catch (const std::system_error& Error) {
        FailOpen(Error.what(), Error.code().value());
    }
    bool TimedOut = false;
    if (QCoreApplication::instance() != nullptr) {
        QEventLoop Loop;
        QSocketNotifier Done(Connector->DoneEvent(), QSocketNotifier::Read);
        QObject::connect(&Done, &QSocketNotifier::activated, &Loop, &QEventLoop::quit);
        QTimer Limit;
        Limit.setSingleShot(true);
        QObject::connect(&Limit, &QTimer::timeout, &Loop, [&] {
            TimedOut = true;
            Loop.quit();
        });
        Limit.start(TNetConnector::ConnectTime);
        FConnectLoop = &Loop;
        if (!Connector->Done()) {
            Loop.exec();
        }
        FConnectLoop = nullptr;
    } else {
        pollfd Fd{Connector->DoneEvent(), POLLIN, 0};
        const int Limit = static_cast<int>(TNetConnector::ConnectTime.count());
        TimedOut = poll(&Fd, 1, Limit) == 0;
    }
    if (!Connector->Done()) {
        Connector->Cancel();
        FRetiredConnectors.push_back(std::move(Connector));
        if (TimedOut) {
            FailOpen("No answer from " + Name.Host + ": timed out after 3 s", ETIMEDOUT);
        }
        FailOpen("The connect was cancelled", ECANCELED);
    }
    const int Socket = Connector->TakeSocket();
    if (Socket < 0) {
        FailOpen(Connector->FailReason(), Connector->FailError());
    }
    return Socket;
}

void TComm::ReapConnectors() {
    std::erase_if(FRetiredConnectors, [](const std::unique_ptr<TNetConnector>& Connector) {
        return Connector->Done();
    });
}

// Every setting goes again, so the server has the port's whole state after any change. Before the
// server agrees to the option they wait; their time to be confirmed runs from now all the same.
// The control lines follow the line settings, as on a tty.
void TComm::SendComPortSettings(bool WithPurge) {
    using namespace Telnet;
    if (!FNet || !FNet->Telnet) {
        return;
    }
    const bool WasUnconfirmed = !FUnconfirmed.empty();
    FPendingConfirms.clear();
    FUnconfirmed.clear(); // asked again: each is unconfirmed again only once its time is up
    FComPortWire.clear();
    if (WithPurge) {
        QueueComPortCommand(PurgeData, {PurgeBoth}, "purge");
    }
    QueueComPortCommand(Telnet::SetBaudRate, BaudRateValue(FBaudRate), "baud rate");
    QueueComPortCommand(SetDataSize, {DataSizeCode(FByteSize)}, "data bits");
    QueueComPortCommand(Telnet::SetParity, {ParityCode(FParity)}, "parity");
    QueueComPortCommand(SetStopSize, {StopSizeCode(FStopBits)}, "stop bits");
    if (FLines) {
        ApplyControlLines();
    }
    if (WithPurge && FNetLines != nullptr) {
        FNetLines->AskForModemLines();
    }
    FlushComPortCommands();
    if (WasUnconfirmed) {
        if (TNotifyEvent Handler = OnSettingsUnconfirmed) {
            Handler(this);
        }
    }
}

// Setting null: the server need not confirm it.
void TComm::QueueComPortCommand(uint8_t Code, std::vector<uint8_t> Value, const char* Setting) {
    const std::vector<uint8_t> Command = ComPortCommand(Code, Value);
    FComPortWire.insert(FComPortWire.end(), Command.begin(), Command.end());
    if (Setting != nullptr) {
        FPendingConfirms.push_back(
            TPendingConfirm{Code, Setting, TClock::now() + SettingConfirmTime});
    }
}

// Hands the queued commands to the write thread in one piece, once the server has agreed to the
// option (until then they are dropped: the agreement sends them all again).
void TComm::FlushComPortCommands() {
    if (FComPortWire.empty()) {
        return;
    }
    std::vector<uint8_t> Wire;
    Wire.swap(FComPortWire);
    if (FComPortAgreed && FTxThread) {
        (void)FTxThread->PostControl(std::move(Wire)); // refused once it has ended
    }
    if (!FConfirmTimer) {
        FConfirmTimer = new QTimer(this);
        FConfirmTimer->setSingleShot(true);
        QObject::connect(FConfirmTimer, &QTimer::timeout, this, [this] { CheckConfirms(); });
    }
    if (!FConfirmTimer->isActive() && !FPendingConfirms.empty()) {
        FConfirmTimer->start(SettingConfirmTime);
    }
}

// The settings whose time is up count as sent; the port stays open, and their names are kept.
void TComm::CheckConfirms() {
    const TClock::time_point Now = TClock::now();
    bool Changed = false;
    for (auto It = FPendingConfirms.begin(); It != FPendingConfirms.end();) {
        if (It->Due > Now) {
            ++It;
            continue;
        }
        FUnconfirmed.emplace_back(It->Setting);
        It = FPendingConfirms.erase(It);
        Changed = true;
    }
    if (!FPendingConfirms.empty()) {
        FConfirmTimer->start(
            std::chrono::ceil<std::chrono::milliseconds>(FPendingConfirms.front().Due - Now));
    }
    if (Changed) {
        if (TNotifyEvent Handler = OnSettingsUnconfirmed) {
            Handler(this);
        }
    }
}

std::string TComm::UnconfirmedSettings() const {
    std::string Names;
    for (const std::string& Setting : FUnconfirmed) {
        if (Names.find(Setting) != std::string::npos) {
            continue;
        }
        Names += (Names.empty() ? "" : ", ") + Setting;
    }
    return Names;
}

void TComm::HandleComPortReply(uint32_t Param) {
    using namespace Telnet;
    const auto Code = static_cast<uint8_t>(Param & 0xFF);
    const auto First = static_cast<uint8_t>((Param >> 8) & 0xFF);
    if (Code == 0) {
        FComPortAgreed = true;
        SendComPortSettings(true);
        return;
    }
    if (Code == ServerOffset + NotifyModemState) {
        uint32_t Events = 0;
        if ((First & ModemRingTrailingEdge) != 0) {
            Events |= ModemEventRing;
        }
        if ((First & ModemCarrierDelta) != 0) {
            Events |= ModemEventCarrier;
        }
        FNetModemState = First;
        if (FNetLines != nullptr) {
            FNetLines->ServerModemState(First);
        }
        if (TModemStateChangeEvent Handler = OnModemStateChange; Handler && Events != 0) {
            Handler(this, Events);
        }
        return;
    }
    if (Code <= ServerOffset) {
        return;
    }
    const uint8_t Asked = Code - ServerOffset;
    const auto Pending = std::find_if(FPendingConfirms.begin(), FPendingConfirms.end(),
                                      [&](const TPendingConfirm& P) { return P.Code == Asked; });
    if (Pending != FPendingConfirms.end()) {
        FPendingConfirms.erase(Pending); // a late one finds nothing here and changes nothing
    }
}
