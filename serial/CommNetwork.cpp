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
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

[[noreturn]] void FailOpen(const std::string& Reason, int Error, TNetFailure Failure) {
    throw ECommsError("Error opening serial port", Reason, Error)
        .WithNetFailure(std::move(Failure));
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
                 EINVAL, {TNetFailure::TKind::NotAName, {}, {}});
    }
    ReapConnectors();
    const int Socket = AvoidZero(ConnectNetwork(*Name));
    if (Socket < 0) {
        const int Error = errno;
        FailOpen("No descriptor for the connection", Error,
                 {TNetFailure::TKind::NoDescriptor, {}, std::strerror(Error)});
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
    } else if (FRs485) {
        FRs485 = false; // a raw TCP port has no lines, and no RS-485 mode
        FRs485Refusal = "no RS-485 mode over raw TCP";
    }
    StartThreads(std::move(Opening));
    if (FNet->Telnet) {
        WaitForComPortAnswer();
    }
}

// Bytes sent before the server answered the option would reach its device ahead of the purge
// and the line settings, at whatever speed its port had: they wait for the answer, or for as
// long as a setting waits for its confirmation. A server that never answers speaks no Telnet.
void TComm::WaitForComPortAnswer() {
    if (FAnswerTimer == nullptr) {
        FAnswerTimer = new QTimer(this);
        FAnswerTimer->setSingleShot(true);
        QObject::connect(FAnswerTimer, &QTimer::timeout, this,
                         [this] { ComPortAnswered(TComPortAnswer::None); });
    }
    FAnswerTimer->start(SettingConfirmTime);
}

// The held sends follow the settings (already queued when the server agreed).
void TComm::ComPortAnswered(TComPortAnswer Answer) {
    if (FComPortAnswer != TComPortAnswer::Waiting) {
        return;
    }
    FComPortAnswer = Answer;
    FAnswerTimer->stop();
    std::vector<std::vector<uint8_t>> Held;
    Held.swap(FHeldSends);
    FHeldBytes = 0;
    for (std::vector<uint8_t>& Block : Held) {
        (void)FTxThread->Post(std::move(Block)); // refused once it has ended, as any send
    }
    if (Answer != TComPortAnswer::Agreed) {
        if (TNotifyEvent Handler = OnSettingsUnconfirmed) {
            Handler(this);
        }
    }
}

// At most as much as the write thread's own queue takes: a send beyond is refused.
bool TComm::HoldSend(const uint8_t* Data, uint16_t Length) {
    constexpr size_t MostHeldBytes = 1024 * 1024;
    if (FHeldBytes + Length > MostHeldBytes) {
        return false;
    }
    try {
        FHeldSends.emplace_back(Data, Data + Length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    FHeldBytes += Length;
    return true;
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
        FailOpen(Error.what(), Error.code().value(),
                 {TNetFailure::TKind::NoSocket, {}, Error.code().message()});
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
            FailOpen("No answer from " + Name.Host + ": timed out after 3 s", ETIMEDOUT,
                     {TNetFailure::TKind::TimedOut, Name.Host, {}});
        }
        FailOpen("The connect was cancelled", ECANCELED, {TNetFailure::TKind::Cancelled, {}, {}});
    }
    const int Socket = Connector->TakeSocket();
    if (Socket < 0) {
        FailOpen(Connector->FailReason(), Connector->FailError(), Connector->Failure());
    }
    return Socket;
}

void TComm::ReapConnectors() {
    std::erase_if(FRetiredConnectors, [](const std::unique_ptr<TNetConnector>& Connector) {
        return Connector->Done();
    });
}

// Every setting goes again, so the server has the port's whole state after any change. Before the
// server agrees to the option nothing goes: its agreement sends them all. The control lines
// follow the line settings, as on a tty.
void TComm::SendComPortSettings(bool WithPurge) {
    using namespace Telnet;
    if (!FNet || !FNet->Telnet) {
        return;
    }
    // The names of the settings left unconfirmed stay until a reply confirms them: a list that
    // emptied at each change and came back a second later would only flicker. The requests still
    // waiting stay too: the server answers them in order, before the new ones.
    FComPortWire.clear();
    if (WithPurge) {
        QueueComPortCommand(PurgeData, {PurgeBoth}, nullptr); // no setting of the user's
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
}

// Setting null: the server need not confirm it. Before the server agrees to the option nothing
// is sent (the agreement sends everything again), so nothing waits for a reply then.
void TComm::QueueComPortCommand(uint8_t Code, std::vector<uint8_t> Value, const char* Setting) {
    const std::vector<uint8_t> Command = ComPortCommand(Code, Value);
    FComPortWire.insert(FComPortWire.end(), Command.begin(), Command.end());
    if (Setting != nullptr && FComPortAgreed) {
        FPendingConfirms.push_back(
            TPendingConfirm{Code, std::move(Value), Setting, TClock::now() + SettingConfirmTime});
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
        if (std::find(FUnconfirmed.begin(), FUnconfirmed.end(), It->Setting) ==
            FUnconfirmed.end()) {
            FUnconfirmed.emplace_back(It->Setting);
        }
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

// A close during a break: the server may keep its port between clients (a terminal server), so
// it is told to end the break before the connection goes, as a tty's close ends it. The command
// goes ahead of queued sends, and the close waits for it a short while only: a server that takes
// nothing cannot hold the close up.
void TComm::EndNetBreak() {
    if (!FNet || !FNet->Telnet || !FComPortAgreed || !FTxThread || !FBreakTimer->isActive()) {
        return;
    }
    FBreakTimer->stop();
    (void)FTxThread->WriteControlNow(ComPortCommand(Telnet::SetControl, {Telnet::ControlBreakOff}),
                                     std::chrono::milliseconds(500));
}

std::string TComm::UnconfirmedSettings() const {
    std::string Names;
    for (const std::string& Setting : FUnconfirmed) {
        Names += (Names.empty() ? "" : ", ") + Setting;
    }
    return Names;
}

namespace {

// SET-CONTROL carries several settings (flow control, break, DTR, RTS), told apart by the value:
// only a reply with the value asked for confirms one. Any other command's reply is the setting
// the server now has.
bool SameSetting(uint8_t Code, const std::vector<uint8_t>& Asked,
                 const std::vector<uint8_t>& Reply) {
    return Code != Telnet::SetControl || Asked == Reply;
}

} // namespace

// Param: the code, and the first byte of the value in bits 8 to 15 (a modem state, folded from
// several, comes this way alone); Value: the whole value.
void TComm::HandleComPortReply(uint32_t Param, const std::vector<uint8_t>& Value) {
    using namespace Telnet;
    const auto Code = static_cast<uint8_t>(Param & 0xFF);
    const auto First = static_cast<uint8_t>((Param >> 8) & 0xFF);
    if (Code == 0) {
        if (First != 0) {
            ComPortAnswered(TComPortAnswer::Refused);
            return;
        }
        FComPortAgreed = true;
        SendComPortSettings(true);
        ComPortAnswered(TComPortAnswer::Agreed);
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
    const auto Asked = static_cast<uint8_t>(Code - ServerOffset);
    if (Asked == Telnet::SetBaudRate && Value.size() > 4) {
        // sredird pads its answer with four zero bytes: the speed is the first four.
        ConfirmComPortCommand(Asked, std::vector<uint8_t>(Value.begin(), Value.begin() + 4));
        return;
    }
    ConfirmComPortCommand(Asked, Value);
}

// The server answers the requests in order, each with the value it now has: a reply belongs to
// the oldest request waiting for the same setting. Only the newest request of a setting tells its
// state: the same value confirms it, another one is what the server set instead. A reply that
// finds nothing waiting (late, after its time) changes nothing.
void TComm::ConfirmComPortCommand(uint8_t Asked, const std::vector<uint8_t>& Value) {
    const auto Answers = [&](const TPendingConfirm& P) {
        return P.Code == Asked && SameSetting(Asked, P.Value, Value);
    };
    const auto Pending = std::find_if(FPendingConfirms.begin(), FPendingConfirms.end(), Answers);
    if (Pending == FPendingConfirms.end()) {
        return;
    }
    const std::string Setting = Pending->Setting;
    const bool Same = Pending->Value == Value;
    FPendingConfirms.erase(Pending);
    if (std::any_of(FPendingConfirms.begin(), FPendingConfirms.end(), Answers)) {
        return; // asked again since: the answer to that one counts
    }
    bool Changed = std::erase(FUnconfirmed, Setting) > 0;
    Changed = std::erase_if(FServerSettings,
                            [&](const TServerSetting& S) { return S.Setting == Setting; }) > 0 ||
              Changed;
    if (!Same) {
        FServerSettings.push_back(TServerSetting{Setting, Asked, Value});
        Changed = true;
    }
    if (Changed) {
        if (TNotifyEvent Handler = OnSettingsUnconfirmed) {
            Handler(this);
        }
    }
}

std::string ServerSettingValue(const TServerSetting& Setting) {
    using namespace Telnet;
    const std::vector<uint8_t>& Value = Setting.Value;
    if (Value.empty()) {
        return "";
    }
    switch (Setting.Code) {
    case Telnet::SetBaudRate: {
        uint32_t Baud = 0;
        for (size_t Index = 0; Index < Value.size() && Index < 4; ++Index) {
            Baud = (Baud << 8) | Value[Index];
        }
        return std::to_string(Baud);
    }
    case SetDataSize:
        return std::to_string(Value[0]);
    case Telnet::SetParity: {
        static const char* const Names[] = {"none", "odd", "even", "mark", "space"};
        return Value[0] >= 1 && Value[0] <= 5 ? Names[Value[0] - 1] : std::to_string(Value[0]);
    }
    case SetStopSize:
        return Value[0] == 3 ? "1.5" : std::to_string(Value[0]);
    default:
        return std::to_string(Value[0]);
    }
}
