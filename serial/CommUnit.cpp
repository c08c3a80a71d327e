#include "CommUnit.h"

#include "CommNotifier.h"
#include "CommPortName.h"
#include "CommSession.h"
#include "CommTrafficTap.h"
#include "NetConnect.h"
#include "NetPortName.h"
#include "ReadThread.h"
#include "WriteThread.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

// Properties with no Linux counterpart are stored, kept and given back, but do not reach the
// device: Outx_DsrFlow, DsrSensitivity, TxContinueOnXoff, XonLimit, XoffLimit (the kernel picks
// its own flow-control thresholds), ReplaceWhenParityError and ReplacedChar (with ParityCheck a
// byte with a parity error is delivered as received, with a line-error event), IgnoreNullChar,
// and the two write time-outs (a write
// that times out is continued from its offset anyway, so they change nothing). A new value of
// one of them while open still re-applies the line, as for every line property.

namespace {

std::string SystemReason(int Error) {
    return std::strerror(Error);
}

[[noreturn]] void Fail(const char* Message, int Error) {
    throw ECommsError(Message, SystemReason(Error), Error);
}

// Descriptor 0 reads as "closed" in PortHandle, so the port never keeps it.
int AvoidDescriptorZero(int Fd) {
    if (Fd != 0) {
        return Fd;
    }
    const int Moved = fcntl(Fd, F_DUPFD_CLOEXEC, 1);
    const int Error = errno;
    close(Fd);
    errno = Error; // the caller reports why the move failed, not the close
    return Moved;
}

// A shell's or a login's terminal: raw mode and the lock would take it from its session. A
// stand-in such as /dev/tty is judged by the terminal it leads to, and refused when that is
// unknown.
bool BelongsToASession(int Fd) {
    struct stat Info {};
    if (fstat(Fd, &Info) != 0 || !S_ISCHR(Info.st_mode)) {
        return false;
    }
    const std::optional<dev_t> Terminal = TerminalBehind(Info.st_rdev, NamedTerminal(Fd));
    return !Terminal || IsSessionTerminal(*Terminal);
}

// Opens Path for reading and writing and takes an flock on it. The lock is advisory: it keeps
// out the other programs that take an flock on the port too (another copy of this one, some
// terminal programs), root ones included, but not a program that takes no lock. TIOCEXCL, added
// once we know it is a tty, refuses every further open of the tty to non-root openers (EBUSY); a
// root program that takes no lock can still open the port.
int OpenExclusive(const std::string& Path) {
    const int Fd =
        AvoidDescriptorZero(open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (Fd < 0) {
        Fail("Error opening serial port", errno);
    }
    if (BelongsToASession(Fd)) {
        close(Fd);
        throw ESessionTerminal();
    }
    if (flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        const int Error = errno;
        close(Fd);
        Fail("Error opening serial port", Error);
    }
    return Fd;
}

// Whether Check takes the device behind Fd; a check that fails lets go of the descriptor.
bool TakesDevice(const TDeviceCheck& Check, int Fd) {
    try {
        return !Check || Check(Fd);
    } catch (...) {
        close(Fd);
        throw;
    }
}

bool IsCharacterDevice(int Fd) {
    struct stat Info {};
    return fstat(Fd, &Info) == 0 && S_ISCHR(Info.st_mode);
}

// The modem lines in a notice's parameter.
constexpr uint32_t LineCts = 1;
constexpr uint32_t LineDsr = 2;
constexpr uint32_t LineDcd = 4;
constexpr uint32_t LineRi = 8;
constexpr uint32_t LinesKnown = 16;

uint32_t EncodeModemLines(std::optional<TModemLines> Lines) {
    if (!Lines) {
        return 0;
    }
    return LinesKnown | (Lines->Cts ? LineCts : 0) | (Lines->Dsr ? LineDsr : 0) |
           (Lines->Dcd ? LineDcd : 0) | (Lines->Ri ? LineRi : 0);
}

std::optional<TModemLines> DecodeModemLines(uint32_t Bits) {
    if ((Bits & LinesKnown) == 0) {
        return std::nullopt;
    }
    return TModemLines{(Bits & LineCts) != 0, (Bits & LineDsr) != 0, (Bits & LineDcd) != 0,
                       (Bits & LineRi) != 0};
}

std::string LevelText(const char* Name, bool Raised) {
    return std::string(Name) + (Raised ? " 1" : " 0");
}

void CheckFailPoint(TCommFailPoint Point) {
    if (CommFailPoint.load() == Point) {
        throw std::system_error(EAGAIN, std::generic_category(), "test failure");
    }
}

} // namespace

TComm::TComm(QObject* Owner)
    : QObject(Owner), FNotifier(std::make_unique<TCommNotifier>(*this)),
      FBreakTimer(new QTimer(this)) {
    FBreakTimer->setSingleShot(true);
    FBreakTimer->setTimerType(Qt::PreciseTimer);
    connect(FBreakTimer, &QTimer::timeout, this, [this] { EndBreak(); });
}

// The owners of the handlers may be going too: what is still queued at the close reaches only the
// traffic record.
TComm::~TComm() {
    OnReceiveData = nullptr;
    OnRequestHangup = nullptr;
    OnReceiveError = nullptr;
    OnModemStateChange = nullptr;
    OnSendDataEmpty = nullptr;
    OnSendFailed = nullptr;
    OnModemLinesChange = nullptr;
    OnSettingsUnconfirmed = nullptr;
    ClosePort();                // both threads end here, so nothing posts to the channel afterwards
    FNotifier.reset();          // notices still queued go with it, and their blocks with them
    FRetiredConnectors.clear(); // waits for a name lookup still under way
}

// The rows of the lines that the open set come behind the open's own row.
void TComm::OpenPort() {
    FHeldLineEvents.emplace();
    try {
        OpenUntapped();
    } catch (const ECommsError& Error) {
        FHeldLineEvents.reset();
        if (ICommTrafficTap* Tap = CommTrafficTap(); Tap && RecordOpenFailure) {
            Tap->PortOpenFailed(this, Error);
        }
        throw;
    } catch (...) {
        FHeldLineEvents.reset();
        throw;
    }
    std::vector<std::string> Held = std::move(*FHeldLineEvents);
    FHeldLineEvents.reset();
    if (ICommTrafficTap* Tap = CommTrafficTap()) {
        Tap->PortOpened(this);
    }
    for (const std::string& Text : Held) {
        TapLineEvent(Text);
    }
}

void TComm::OpenUntapped() {
    if (FPortHandle != 0 || Connecting()) {
        throw ECommsError("This serial port already opened");
    }
    if (IsNetPortName(FCommName)) {
        OpenNetwork();
        return;
    }
    const int Fd = OpenExclusive(CommPortPath(FCommName));
    if (!TakesDevice(DeviceCheck, Fd)) {
        close(Fd);
        throw EOtherDevice();
    }
    if (!IsCharacterDevice(Fd) || !IsCommDevice(Fd)) {
        close(Fd);
        throw ECommsError("File handle is not a comm handle ");
    }
    SetExclusive(Fd);
    // Linux sizes its tty buffers itself: there are no driver queues to ask for.
    SaveLine(Fd, FSavedLine);
    FPortHandle = Fd;
    FlushBoth(Fd); // nothing from before the open is sent or received
    ApplyTimeouts();
    OpenLines(MakeCommLineControl(FPortHandle));
    StartThreads();
}

// The port is open (FPortHandle); makes both threads, or releases the port and raises.
void TComm::StartThreads(std::vector<uint8_t> FirstBytes) {
    FStopEvent = CreateStopEvent();
    if (FStopEvent < 0) {
        const int Error = errno;
        ReleaseOpenResources();
        Fail("Unable to create event", Error);
    }
    ++FOpenCount;                     // from here on, notices of the earlier opens are dropped
    FReadProgress.HeldBytes.store(0); // bytes held at the last close were dropped
    const TThreadLink Link{FPortHandle, FStopEvent,     FNotifier.get(), &FInputMarked,
                           FOpenCount,  &FReadProgress, FNet.get(),      this};
    // Both threads are made before either runs: when the write thread cannot be made, the read
    // thread ends without having read or flushed anything.
    try {
        CheckFailPoint(TCommFailPoint::ReadThread);
        FRxThread = std::make_unique<TReadThread>(Link, FReadTimeouts);
        FRxThread->Start();
    } catch (const std::exception& Error) {
        FRxThread.reset(); // never made, or held before its body: nothing ran
        ReleaseOpenResources();
        throw ECommsError("Unable to create read thread", Error.what());
    }
    try {
        CheckFailPoint(TCommFailPoint::WriteThread);
        FTxThread = std::make_unique<TWriteThread>(Link);
        FTxThread->Start();
    } catch (const std::exception& Error) {
        FTxThread.reset();
        FRxThread.reset(); // discarded without ever running its body
        ReleaseOpenResources();
        throw ECommsError("Unable to create write thread", Error.what());
    }
    if (FNet) {
        FNet->Writer.store(FTxThread.get());
    }
    if (!FirstBytes.empty()) {
        (void)FTxThread->PostControl(std::move(FirstBytes)); // the thread has not ended yet
    }
    FRxThread->Release();
    FTxThread->Release();
    WatchModemLines();
}

// Each state of the lines goes to the owner thread as a notice of this open, behind what the
// threads posted before it. A raw TCP port has no lines to watch.
void TComm::WatchModemLines() {
    if (!FLines) {
        return;
    }
    FLines->StartModemWatch(
        [Notifier = FNotifier.get(), Open = FOpenCount](std::optional<TModemLines> Lines) {
            (void)Notifier->PostSignal(Open, TNoticeKind::ModemLines, EncodeModemLines(Lines));
        });
}

// A plain open of a tty raises DTR and RTS (the kernel does it for any rate but 0), and so does
// a server's open of its port, so the levels start there and a row is written only for a line
// the settings change.
void TComm::OpenLines(std::unique_ptr<ICommLineControl> Lines) {
    FLines = std::move(Lines);
    FDtrLevel = true;
    FRtsLevel = true;
    FModemLines.reset();
    ApplyLineSettings();
    FRs485On = false;
    FRs485Refusal.clear();
    if (!FRs485) {
        return; // left as the port has it
    }
    const TLineResult Result = FLines->SetRs485(true);
    FRs485On = Result.Done();
    if (!FRs485On) {
        FRs485 = false;
        FRs485Refusal = Result.Reason.empty() ? std::string("refused") : Result.Reason;
    }
}

void TComm::ClosePort() {
    if (FConnectLoop != nullptr) {
        FConnectLoop->quit(); // OpenPort gives up the connect and fails
        return;
    }
    if (FPortHandle == 0) {
        return;
    }
    EndNetBreak();
    StopReadThread();
    StopWriteThread();
    ReleaseOpenResources();
    FReadProgress.HeldBytes.store(0); // the input flush dropped what the read thread held
    DeliverLastBytes();
    if (ICommTrafficTap* Tap = CommTrafficTap()) {
        Tap->PortClosed(this);
    }
}

// The bytes this open's threads read and wrote, and a failed write, that the owner has not had
// yet are delivered before the close, not after it (or never, at the program's exit): the
// traffic record has them before "串口已关闭" with no frame left open, and the receive events
// have the same bytes as the record. A loss and the line's signals keep their turn.
void TComm::DeliverLastBytes() {
    const uint32_t Open = FOpenCount;
    FNotifier->DeliverNow([Open](const TCommNotice& Notice) {
        const TNoticeKind Kind = Notice.Kind();
        return Notice.Open() == Open &&
               (Kind == TNoticeKind::ReceiveData || Kind == TNoticeKind::DataSent ||
                Kind == TNoticeKind::SendFailed);
    });
}

// The stop is signalled first, so the thread wakes on it and ends without a hang-up request;
// the flush then drops what the device sent meanwhile.
void TComm::StopReadThread() {
    if (!FRxThread) {
        return;
    }
    FRxThread->RequestStop();
    SignalStop(FStopEvent);
    FlushInput(FPortHandle);
    FRxThread->Join();
    FRxThread.reset();
}

// The stop cuts off a block being written; the flush drops the unsent output.
void TComm::StopWriteThread() {
    if (!FTxThread) {
        return;
    }
    SignalStop(FStopEvent);
    FlushOutput(FPortHandle);
    FTxThread->Join();
    FTxThread.reset();
}

// The modem-line source ends first, so that nothing of it runs once the port is let go; a break
// still on is ended, and an RS-485 mode this open turned on is turned off.
void TComm::ReleaseLines() {
    if (!FLines) {
        return;
    }
    FLines->StopModemWatch();
    if (FBreakTimer->isActive()) {
        FBreakTimer->stop();
        (void)FLines->SetBreak(false); // a device that has gone keeps no break either
    }
    if (FRs485On) {
        (void)FLines->SetRs485(false); // the port is let go in any case
        FRs485On = false;
    }
    FLines.reset();
    FNetLines = nullptr;
    FDtrLevel.reset();
    FRtsLevel.reset();
    FModemLines.reset();
}

// Puts the device back as it was found and lets go of it; the threads have ended.
void TComm::ReleaseOpenResources() {
    ReleaseLines();
    if (FStopEvent >= 0) {
        close(FStopEvent);
        FStopEvent = -1;
    }
    if (!FNet) {
        ClearExclusive(FPortHandle);
        RestoreLine(FPortHandle, FSavedLine);
    }
    FSavedLine.Valid = false;
    close(FPortHandle); // also drops the flock
    FPortHandle = 0;
    FNet.reset();
    FComPortAgreed = false;
    FComPortWire.clear();
    FPendingConfirms.clear();
    FUnconfirmed.clear();
    FServerSettings.clear();
    FComPortAnswer = TComPortAnswer::Waiting;
    FHeldSends.clear(); // cut off with the queued sends
    FHeldBytes = 0;
    if (FAnswerTimer != nullptr) {
        FAnswerTimer->stop();
    }
}

bool TComm::SendBytes(const uint8_t* Data, uint16_t Length) {
    if (!FTxThread || Length == 0) {
        return false;
    }
    if (FNet && FNet->Telnet && FComPortAnswer == TComPortAnswer::Waiting) {
        return HoldSend(Data, Length);
    }
    TWriteThread::TBlock Block;
    try {
        Block.assign(Data, Data + Length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return FTxThread->Post(std::move(Block));
}

size_t TComm::SendQueuedBytes() const {
    return (FTxThread ? FTxThread->QueuedBytes() : 0) + FHeldBytes;
}

uint64_t TComm::BytesWritten() const {
    return FTxThread ? FTxThread->WrittenBytes() : 0;
}

bool TComm::ReceiveUnderWay(int64_t LastByteMonoNs) const {
    return FReadProgress.LatestReadMonoNs.load() > LastByteMonoNs ||
           FReadProgress.HeldBytes.load() > 0 ||
           FReadProgress.PostedBlocks.load() != FDeliveredBlocks;
}

int TComm::PortHandle() const {
    return FPortHandle;
}

void TComm::SetEventExceptionHandler(std::function<void(std::exception_ptr)> Handler) {
    SetCommEventExceptionHandler(std::move(Handler));
}

// Runs on the owner thread. A handler is copied before the call, so it may replace or clear
// itself while it runs. A notice that a thread of an earlier open posted (handled only after a
// close and a new open) would otherwise pass that open's bytes or its hang-up to the new one.
void TComm::HandleNotice(const TCommNotice& Notice) {
    if (Notice.Open() != FOpenCount) {
        if (Notice.Kind() == TNoticeKind::ReceiveData) {
            ++FDeliveredBlocks; // on its way no more (ReceiveUnderWay)
        }
        return;
    }
    switch (Notice.Kind()) {
    case TNoticeKind::ReceiveData:
        HandleReceived(Notice);
        break;
    case TNoticeKind::ReceiveError:
        if (TReceiveErrorEvent Handler = OnReceiveError) {
            Handler(this, Notice.Param());
        }
        break;
    case TNoticeKind::RequestHangup:
        if (ICommTrafficTap* Tap = CommTrafficTap()) {
            Tap->PortLost(this);
        }
        if (TNotifyEvent Handler = OnRequestHangup) {
            Handler(this);
        }
        break;
    case TNoticeKind::ModemStateChange:
        if (TModemStateChangeEvent Handler = OnModemStateChange) {
            Handler(this, Notice.Param());
        }
        break;
    case TNoticeKind::SendDataEmpty:
        if (TSendDataEmptyEvent Handler = OnSendDataEmpty) {
            Handler(this);
        }
        break;
    case TNoticeKind::SendFailed:
        if (ICommTrafficTap* Tap = CommTrafficTap()) {
            Tap->PortSendFailed(this, static_cast<int>(Notice.Param()));
        }
        if (TSendFailedEvent Handler = OnSendFailed) {
            Handler(this, static_cast<int>(Notice.Param()));
        }
        break;
    case TNoticeKind::ModemLines:
        HandleModemLines(DecodeModemLines(Notice.Param()));
        break;
    case TNoticeKind::ComPortReply:
        HandleComPortReply(Notice.Param(), Notice.ReplyValue());
        break;
    case TNoticeKind::DataSent:
        if (ICommTrafficTap* Tap = CommTrafficTap()) {
            Tap->PortSent(this, Notice.Sent().data(), Notice.Sent().size(), Notice.When(),
                          Notice.Piece());
        }
        break;
    }
}

// The traffic record hears of the block first; a failure there is reported once the port's own
// handler has had the block, so that it never costs the handler a block.
void TComm::HandleReceived(const TCommNotice& Notice) {
    ++FDeliveredBlocks;
    std::exception_ptr TapFailure;
    if (ICommTrafficTap* Tap = CommTrafficTap()) {
        try {
            Tap->PortReceived(this, Notice.Data(), Notice.Count(), Notice.Marks().data(),
                              Notice.Marks().size());
        } catch (...) {
            TapFailure = std::current_exception();
        }
    }
    if (TReceiveDataEvent Handler = OnReceiveData) {
        Handler(this, Notice.Data(), Notice.Count());
    }
    if (TapFailure) {
        std::rethrow_exception(TapFailure);
    }
}

TLineConfig TComm::LineConfig() const {
    return TLineConfig{FBaudRate,    FByteSize,     FParity,           FStopBits,
                       FParityCheck, FOutx_CtsFlow, FOutx_XonXoffFlow, FInx_XonXoffFlow,
                       FDtrControl,  FRtsControl,   FXonChar,          FXoffChar};
}

// Each line that changed is a row; the first report of an open is no change.
void TComm::HandleModemLines(std::optional<TModemLines> Lines) {
    if (FModemLines && Lines) {
        const std::pair<const char*, bool TModemLines::*> Names[] = {{"CTS", &TModemLines::Cts},
                                                                     {"DSR", &TModemLines::Dsr},
                                                                     {"DCD", &TModemLines::Dcd},
                                                                     {"RI", &TModemLines::Ri}};
        for (const auto& [Name, Line] : Names) {
            if ((*FModemLines).*Line != (*Lines).*Line) {
                TapLineEvent(LevelText(Name, (*Lines).*Line));
            }
        }
    }
    FModemLines = Lines;
    if (TModemLinesEvent Handler = OnModemLinesChange) {
        Handler(this, Lines);
    }
}

void TComm::TapLineEvent(const std::string& Text) {
    if (FHeldLineEvents) {
        FHeldLineEvents->push_back(Text);
    } else if (ICommTrafficTap* Tap = CommTrafficTap()) {
        Tap->PortLineEvent(this, Text);
    }
}

void TComm::ApplyLineSettings() {
    if (FPortHandle == 0) {
        return;
    }
    if (FNet) {
        SendComPortSettings(!FComPortAgreed); // an open's purge waits with them for the server
        return;
    }
    ApplyLine(FPortHandle, LineConfig());
    FInputMarked = FParityCheck;
    ApplyControlLines();
}

namespace {

// The flow control the properties describe, when they describe one of the three choices. Other
// mixes (XON/XOFF one way only) reach a tty through its line settings alone.
std::optional<TFlowControl> ExactFlow(const TLineConfig& Config) {
    const bool Hardware = Config.Outx_CtsFlow || Config.RtsControl == TRtsControl::RtsHandshake ||
                          Config.DtrControl == TDtrControl::DtrHandshake;
    const bool Software = Config.Outx_XonXoffFlow || Config.Inx_XonXoffFlow;
    if (Hardware && !Software) {
        return TFlowControl::RtsCts;
    }
    if (!Hardware && Config.Outx_XonXoffFlow && Config.Inx_XonXoffFlow) {
        return TFlowControl::XonXoff;
    }
    if (!Hardware && !Software) {
        return TFlowControl::None;
    }
    return std::nullopt;
}

} // namespace

// Lines under hardware handshake are driven by the driver and left alone. RtsTransmissionAvailable
// (raised only while sending) has no counterpart: RTS stays raised so that the device can send.
// A server has no line settings that carry a mix of flow controls: it gets the nearest choice.
void TComm::ApplyControlLines() {
    const TLineConfig Config = LineConfig();
    const std::optional<TFlowControl> Flow = ExactFlow(Config);
    if (Flow || FNetLines != nullptr) {
        (void)FLines->SetFlow(Flow.value_or(FlowControl())); // refused: the line keeps its own
    }
    if (FDtrControl != TDtrControl::DtrHandshake) {
        DriveLine("DTR", FDtrLevel, FDtrControl == TDtrControl::DtrEnable);
    }
    if (FRtsControl != TRtsControl::RtsHandshake) {
        DriveLine("RTS", FRtsLevel, FRtsControl != TRtsControl::RtsDisable);
    }
}

// A line the port does not have (a pseudo-terminal) is not reported: nothing changed on it.
void TComm::DriveLine(const char* Name, std::optional<bool>& Level, bool Raise) {
    const TLineResult Result = &Level == &FDtrLevel ? FLines->SetDtr(Raise) : FLines->SetRts(Raise);
    if (!Result.Done()) {
        return;
    }
    if (Level != Raise) {
        TapLineEvent(LevelText(Name, Raise));
    }
    Level = Raise;
}

TFlowControl TComm::FlowControl() const {
    return ExactFlow(LineConfig())
        .value_or(FOutx_CtsFlow ? TFlowControl::RtsCts : TFlowControl::XonXoff);
}

void TComm::SetFlowControl(TFlowControl Value) {
    if (ExactFlow(LineConfig()) == Value) {
        return;
    }
    const bool Hardware = Value == TFlowControl::RtsCts;
    FOutx_CtsFlow = Hardware;
    if (Hardware) {
        FRtsControl = TRtsControl::RtsHandshake;
    } else if (FRtsControl == TRtsControl::RtsHandshake) {
        FRtsControl = TRtsControl::RtsEnable;
    }
    if (!Hardware && FDtrControl == TDtrControl::DtrHandshake) {
        FDtrControl = TDtrControl::DtrEnable;
    }
    FOutx_XonXoffFlow = Value == TFlowControl::XonXoff;
    FInx_XonXoffFlow = FOutx_XonXoffFlow;
    ApplyLineSettings();
}

bool TComm::Rs485() const {
    return FRs485;
}

void TComm::SetRs485(bool Value) {
    FRs485 = Value;
    if (!Value) {
        FRs485Refusal.clear();
    }
}

const std::string& TComm::Rs485Refusal() const {
    return FRs485Refusal;
}

bool TComm::SendBreak(uint32_t Milliseconds) {
    if (!FLines || FBreakTimer->isActive() || !FLines->SetBreak(true).Done()) {
        return false;
    }
    FlushComPortCommands();
    TapLineEvent("BREAK " + std::to_string(Milliseconds) + " ms");
    FBreakTimer->start(static_cast<int>(std::min<uint32_t>(Milliseconds, INT32_MAX)));
    return true;
}

bool TComm::BreakOn() const {
    return FBreakTimer->isActive();
}

void TComm::EndBreak() {
    if (FLines) {
        (void)FLines->SetBreak(false); // a refusal leaves nothing to do: the port goes on
        FlushComPortCommands();
    }
}

std::optional<TModemLines> TComm::ModemLines() const {
    return FModemLines;
}

// The read thread takes the read time-outs from these atomics at its next look.
void TComm::ApplyTimeouts() {
    FReadTimeouts.Interval = FReadIntervalTimeout;
    FReadTimeouts.TotalMultiplier = FReadTotalTimeoutMultiplier;
    FReadTimeouts.TotalConstant = FReadTotalTimeoutConstant;
}

template <typename T> void TComm::WriteLine(T& Field, T Value) {
    if (Field == Value) {
        return;
    }
    Field = Value;
    if (FPortHandle != 0) {
        ApplyLineSettings();
    }
}

template <typename T> void TComm::WriteTimeout(T& Field, T Value) {
    if (Field == Value) {
        return;
    }
    Field = Value;
    if (FPortHandle != 0) {
        ApplyTimeouts();
    }
}

const std::string& TComm::CommName() const {
    return FCommName;
}
void TComm::SetCommName(const std::string& Value) {
    FCommName = Value;
}
uint32_t TComm::BaudRate() const {
    return FBaudRate;
}
void TComm::SetBaudRate(uint32_t Value) {
    WriteLine(FBaudRate, Value);
}
bool TComm::ParityCheck() const {
    return FParityCheck;
}
void TComm::SetParityCheck(bool Value) {
    WriteLine(FParityCheck, Value);
}
bool TComm::Outx_CtsFlow() const {
    return FOutx_CtsFlow;
}
void TComm::SetOutx_CtsFlow(bool Value) {
    WriteLine(FOutx_CtsFlow, Value);
}
bool TComm::Outx_DsrFlow() const {
    return FOutx_DsrFlow;
}
void TComm::SetOutx_DsrFlow(bool Value) {
    WriteLine(FOutx_DsrFlow, Value);
}
TDtrControl TComm::DtrControl() const {
    return FDtrControl;
}
void TComm::SetDtrControl(TDtrControl Value) {
    WriteLine(FDtrControl, Value);
}
bool TComm::DsrSensitivity() const {
    return FDsrSensitivity;
}
void TComm::SetDsrSensitivity(bool Value) {
    WriteLine(FDsrSensitivity, Value);
}
bool TComm::TxContinueOnXoff() const {
    return FTxContinueOnXoff;
}
void TComm::SetTxContinueOnXoff(bool Value) {
    WriteLine(FTxContinueOnXoff, Value);
}
bool TComm::Outx_XonXoffFlow() const {
    return FOutx_XonXoffFlow;
}
void TComm::SetOutx_XonXoffFlow(bool Value) {
    WriteLine(FOutx_XonXoffFlow, Value);
}
bool TComm::Inx_XonXoffFlow() const {
    return FInx_XonXoffFlow;
}
void TComm::SetInx_XonXoffFlow(bool Value) {
    WriteLine(FInx_XonXoffFlow, Value);
}
bool TComm::ReplaceWhenParityError() const {
    return FReplaceWhenParityError;
}
void TComm::SetReplaceWhenParityError(bool Value) {
    WriteLine(FReplaceWhenParityError, Value);
}
bool TComm::IgnoreNullChar() const {
    return FIgnoreNullChar;
}
void TComm::SetIgnoreNullChar(bool Value) {
    WriteLine(FIgnoreNullChar, Value);
}
TRtsControl TComm::RtsControl() const {
    return FRtsControl;
}
void TComm::SetRtsControl(TRtsControl Value) {
    WriteLine(FRtsControl, Value);
}
uint16_t TComm::XonLimit() const {
    return FXonLimit;
}
void TComm::SetXonLimit(uint16_t Value) {
    WriteLine(FXonLimit, Value);
}
uint16_t TComm::XoffLimit() const {
    return FXoffLimit;
}
void TComm::SetXoffLimit(uint16_t Value) {
    WriteLine(FXoffLimit, Value);
}
TByteSize TComm::ByteSize() const {
    return FByteSize;
}
void TComm::SetByteSize(TByteSize Value) {
    WriteLine(FByteSize, Value);
}
TParity TComm::Parity() const {
    return FParity;
}
// Plain: the new parity reaches the line with the next application of the line settings.
void TComm::SetParity(TParity Value) {
    FParity = Value;
}
TStopBits TComm::StopBits() const {
    return FStopBits;
}
void TComm::SetStopBits(TStopBits Value) {
    WriteLine(FStopBits, Value);
}
uint8_t TComm::XonChar() const {
    return FXonChar;
}
void TComm::SetXonChar(uint8_t Value) {
    WriteLine(FXonChar, Value);
}
uint8_t TComm::XoffChar() const {
    return FXoffChar;
}
void TComm::SetXoffChar(uint8_t Value) {
    WriteLine(FXoffChar, Value);
}
uint8_t TComm::ReplacedChar() const {
    return FReplacedChar;
}
void TComm::SetReplacedChar(uint8_t Value) {
    WriteLine(FReplacedChar, Value);
}
uint32_t TComm::ReadIntervalTimeout() const {
    return FReadIntervalTimeout;
}
void TComm::SetReadIntervalTimeout(uint32_t Value) {
    WriteTimeout(FReadIntervalTimeout, Value);
}
uint32_t TComm::ReadTotalTimeoutMultiplier() const {
    return FReadTotalTimeoutMultiplier;
}
void TComm::SetReadTotalTimeoutMultiplier(uint32_t Value) {
    WriteTimeout(FReadTotalTimeoutMultiplier, Value);
}
uint32_t TComm::ReadTotalTimeoutConstant() const {
    return FReadTotalTimeoutConstant;
}
void TComm::SetReadTotalTimeoutConstant(uint32_t Value) {
    WriteTimeout(FReadTotalTimeoutConstant, Value);
}
uint32_t TComm::WriteTotalTimeoutMultiplier() const {
    return FWriteTotalTimeoutMultiplier;
}
void TComm::SetWriteTotalTimeoutMultiplier(uint32_t Value) {
    WriteTimeout(FWriteTotalTimeoutMultiplier, Value);
}
uint32_t TComm::WriteTotalTimeoutConstant() const {
    return FWriteTotalTimeoutConstant;
}
void TComm::SetWriteTotalTimeoutConstant(uint32_t Value) {
    WriteTimeout(FWriteTotalTimeoutConstant, Value);
}
