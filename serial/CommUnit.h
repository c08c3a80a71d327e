#pragma once
// The serial port object: line settings and time-outs as properties, exclusive opening of one
// port, a read thread and a write thread that move the bytes, and events raised on the thread
// that created the object.
//
// Thread safety: the owner thread (the one that constructed the object) makes every call of
// this class and runs every event handler. The read and write threads touch only their own
// copies of the descriptor, the stop signal and the notification channel.
//
// Which call runs where:
// - owner thread: constructor, destructor, every property read and write, OpenPort, ClosePort,
//   SendBytes, PortHandle, and every event handler (delivered through the notification channel
//   while the owner's event loop runs). Line settings are written with ioctl on the owner thread
//   while the threads read and write the same descriptor; the kernel orders these.
// - read thread: poll/read on the descriptor, TIOCGICOUNT, posts to the notification channel; it
//   reads the read time-outs through atomics, so new values reach a running read.
// - write thread: poll/write on the descriptor, takes blocks from its own mutex-guarded queue
//   (SendBytes adds to it from the owner thread), posts to the notification channel.
// - ClosePort (and the destructor) signal the stop eventfd and join both threads before the
//   descriptor is closed, so no thread outlives the open or touches a released object. The
//   received and sent bytes still queued then, and a failed write, are delivered by ClosePort
//   itself, before the close; the other notices still queued are delivered until the next
//   open, and from there on dropped.
// SetEventExceptionHandler may be called from any thread.
//
// A port on another machine (a name "rfc2217://HOST:PORT" or "tcp://HOST:PORT", NetPortName.h)
// is a socket instead of a tty, moved by the same threads with the same events. OpenPort connects
// on a thread of its own (NetConnect.h) and runs the owner's event loop meanwhile, so a window
// stays responsive; ClosePort during that wait cancels the connect. With RFC 2217 the read thread
// takes the Telnet commands out of the bytes and the write thread doubles each 0xFF; the line
// settings go to the server as com-port commands, and one it does not confirm within
// SettingConfirmTime is named by UnconfirmedSettings. DTR, RTS, the break and the flow control go
// as SET-CONTROL commands, and the modem lines come from the server's NOTIFY-MODEMSTATE
// (NetLineControl.h). A raw TCP port sends no settings and has no control lines.
// Priorities: the read thread asks for two nice levels above the process and the write thread
// for one; without CAP_SYS_NICE the kernel refuses and both run at normal priority.

#include <QObject>

#include <chrono>
#include <vector>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommLineControl.h"
#include "CommTermios.h"
#include "CommThreadLink.h"
#include "NetPortName.h"

enum class TParity : uint8_t { None, Odd, Even, Mark, Space };
enum class TStopBits : uint8_t { _1, _1_5, _2 };
enum class TByteSize : uint8_t { _5, _6, _7, _8 };
enum class TDtrControl : uint8_t { DtrEnable, DtrDisable, DtrHandshake };
enum class TRtsControl : uint8_t { RtsEnable, RtsDisable, RtsHandshake, RtsTransmissionAvailable };

// Line-error flags passed to OnReceiveError.
constexpr uint32_t CE_RXOVER = 0x0001;   // input buffer overrun
constexpr uint32_t CE_OVERRUN = 0x0002;  // hardware overrun
constexpr uint32_t CE_RXPARITY = 0x0004; // parity error
constexpr uint32_t CE_FRAME = 0x0008;    // framing error
constexpr uint32_t CE_BREAK = 0x0010;    // break condition

// Modem event bits passed to OnModemStateChange.
constexpr uint32_t ModemEventRing = 4;
constexpr uint32_t ModemEventCarrier = 8;

// Failures of OpenPort.
class ECommsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // The message stays the fixed text; the system's reason (strerror) travels alongside, with
    // its errno when the failure came from a system call (0 otherwise).
    ECommsError(const std::string& Message, std::string Reason, int ErrorCode = 0)
        : std::runtime_error(Message), FSystemReason(std::move(Reason)), FErrorCode(ErrorCode) {}
    const std::string& SystemReason() const { return FSystemReason; }
    int SystemErrorCode() const { return FErrorCode; }
    // A network port's failure, told apart for a window to say it in its own words (Kind None
    // for any other port).
    const TNetFailure& NetFailure() const { return FNetFailure; }
    ECommsError& WithNetFailure(TNetFailure Failure) {
        FNetFailure = std::move(Failure);
        return *this;
    }

private:
    std::string FSystemReason;
    int FErrorCode = 0;
    TNetFailure FNetFailure;
};

// OpenPort's refusal of a tty that is the controlling terminal of a running session (a shell's
// terminal, a login console): it fails as an open that the system refused, with the same message.
class ESessionTerminal : public ECommsError {
public:
    ESessionTerminal()
        : ECommsError("Error opening serial port", "the terminal of a running session") {}
};

// OpenPort's refusal of a device that DeviceCheck did not take: another device came to the name.
class EOtherDevice : public ECommsError {
public:
    EOtherDevice() : ECommsError("Error opening serial port", "another device is at this name") {}
};

class TComm;

// A line setting an RFC 2217 server set otherwise than asked: the setting's name (as in
// UnconfirmedSettings), the com-port command's code and the value the server reported.
struct TServerSetting {
    std::string Setting;
    uint8_t Code = 0;
    std::vector<uint8_t> Value;
};
// The server's value as text: "9600", "8", "none".."space", "1", "2", "1.5".
std::string ServerSettingValue(const TServerSetting& Setting);

using TReceiveDataEvent =
    std::function<void(TComm* Sender, const uint8_t* Buffer, uint16_t BufferLength)>;
using TReceiveErrorEvent = std::function<void(TComm* Sender, uint32_t EventMask)>;
using TModemStateChangeEvent = std::function<void(TComm* Sender, uint32_t ModemEvent)>;
using TSendDataEmptyEvent = std::function<void(TComm* Sender)>;
using TSendFailedEvent = std::function<void(TComm* Sender, int ErrorCode)>;
using TNotifyEvent = std::function<void(QObject* Sender)>;
using TDeviceCheck = std::function<bool(int Fd)>;
// The modem lines changed, or (nullopt) the port can tell them no more.
using TModemLinesEvent = std::function<void(TComm* Sender, std::optional<TModemLines> Lines)>;

class TComm : public QObject {
public:
    explicit TComm(QObject* Owner = nullptr);
    ~TComm() override; // closes an open port first

    void OpenPort();  // raises ECommsError; leaves the object as it was on failure
    void ClosePort(); // nothing when closed
    // Copies Length bytes and queues them for the write thread. False when closed, when Length
    // is 0 or when the write thread has ended.
    bool SendBytes(const uint8_t* Data, uint16_t Length);

    // The bytes SendBytes took that are not written yet (0 while closed), and the bytes written
    // since the open: a port that takes nothing (a server that never reads, a line held by CTS)
    // shows here.
    size_t SendQueuedBytes() const;
    uint64_t BytesWritten() const;

    // The open descriptor; 0 while closed.
    int PortHandle() const;
    // Whether bytes read after the CLOCK_MONOTONIC time LastByteMonoNs, or bytes read and not
    // yet delivered as events, are on their way to the owner thread.
    bool ReceiveUnderWay(int64_t LastByteMonoNs) const;
    // A connect of a network port is under way (OpenPort waits for it).
    bool Connecting() const { return FConnectLoop != nullptr; }
    // The open port is a socket (a network port), and whether it speaks RFC 2217.
    bool IsNetworkPort() const { return FNet != nullptr; }
    bool SendsLineSettings() const { return FNet != nullptr && FNet->Telnet; }
    // The settings an RFC 2217 server has not confirmed within SettingConfirmTime, by name
    // ("baud rate, parity"); empty when it confirmed all of them.
    std::string UnconfirmedSettings() const;
    static constexpr std::chrono::milliseconds SettingConfirmTime{1000};
    // The same names one by one, in the order their time ran out.
    const std::vector<std::string>& UnconfirmedList() const { return FUnconfirmed; }
    // The settings an RFC 2217 server answered with another value than was asked: what it set.
    const std::vector<struct TServerSetting>& ServerSettings() const { return FServerSettings; }
    // How an RFC 2217 server answered the com-port option since the open: not yet, agreed,
    // refused, or not at all within SettingConfirmTime (a server that speaks no Telnet). Until it
    // answers, for at most that time, sends wait, so that the line settings go first.
    enum class TComPortAnswer : uint8_t { Waiting, Agreed, Refused, None };
    TComPortAnswer ComPortAnswer() const { return FComPortAnswer; }
    // The modem lines an RFC 2217 server last reported (NOTIFY-MODEMSTATE bits, TelnetCodec.h).
    uint8_t NetModemState() const { return FNetModemState; }

    // Writes every line setting to an open port now; nothing while closed. A Parity written
    // while open reaches the line this way or with the next new value of a line property.
    void ApplyLineSettings();

    // Control lines, through the line control the port object makes at each open
    // (CommLineControl.h). DTR and RTS follow DtrControl and RtsControl at once while open and at
    // every open; a line the port does not have is left alone, silently. Each change of DTR or
    // RTS, each break and each change of a modem line is a row of the traffic record.
    // The flow control as the three choices a person makes; setting it sets Outx_CtsFlow,
    // RtsControl (RtsHandshake with RTS/CTS) and both XON/XOFF properties to match.
    TFlowControl FlowControl() const;
    void SetFlowControl(TFlowControl Value);
    // The kernel's RS-485 mode, asked for at each open. A port that refuses it opens all the
    // same; the property is then false and Rs485Refusal says why (empty after a granted one).
    bool Rs485() const;
    void SetRs485(bool Value);
    const std::string& Rs485Refusal() const;
    // Holds the line in the break condition for Milliseconds, ended by a timer of the owner
    // thread (the call does not wait). False while closed, while a break is on, and when the
    // port refuses it.
    bool SendBreak(uint32_t Milliseconds);
    bool BreakOn() const;
    // The modem lines while open; nullopt while closed and where the port cannot tell.
    std::optional<TModemLines> ModemLines() const;

    // Properties. Line and time-out properties re-apply at once when a new value is written
    // while open; an equal value changes nothing. CommName and Parity are only stored.
    const std::string& CommName() const;
    void SetCommName(const std::string& Value);
    uint32_t BaudRate() const;
    void SetBaudRate(uint32_t Value);
    bool ParityCheck() const;
    void SetParityCheck(bool Value);
    bool Outx_CtsFlow() const;
    void SetOutx_CtsFlow(bool Value);
    bool Outx_DsrFlow() const;
    void SetOutx_DsrFlow(bool Value);
    TDtrControl DtrControl() const;
    void SetDtrControl(TDtrControl Value);
    bool DsrSensitivity() const;
    void SetDsrSensitivity(bool Value);
    bool TxContinueOnXoff() const;
    void SetTxContinueOnXoff(bool Value);
    bool Outx_XonXoffFlow() const;
    void SetOutx_XonXoffFlow(bool Value);
    bool Inx_XonXoffFlow() const;
    void SetInx_XonXoffFlow(bool Value);
    bool ReplaceWhenParityError() const;
    void SetReplaceWhenParityError(bool Value);
    bool IgnoreNullChar() const;
    void SetIgnoreNullChar(bool Value);
    TRtsControl RtsControl() const;
    void SetRtsControl(TRtsControl Value);
    uint16_t XonLimit() const;
    void SetXonLimit(uint16_t Value);
    uint16_t XoffLimit() const;
    void SetXoffLimit(uint16_t Value);
    TByteSize ByteSize() const;
    void SetByteSize(TByteSize Value);
    TParity Parity() const;
    void SetParity(TParity Value);
    TStopBits StopBits() const;
    void SetStopBits(TStopBits Value);
    uint8_t XonChar() const;
    void SetXonChar(uint8_t Value);
    uint8_t XoffChar() const;
    void SetXoffChar(uint8_t Value);
    uint8_t ReplacedChar() const;
    void SetReplacedChar(uint8_t Value);
    uint32_t ReadIntervalTimeout() const;
    void SetReadIntervalTimeout(uint32_t Value);
    uint32_t ReadTotalTimeoutMultiplier() const;
    void SetReadTotalTimeoutMultiplier(uint32_t Value);
    uint32_t ReadTotalTimeoutConstant() const;
    void SetReadTotalTimeoutConstant(uint32_t Value);
    uint32_t WriteTotalTimeoutMultiplier() const;
    void SetWriteTotalTimeoutMultiplier(uint32_t Value);
    uint32_t WriteTotalTimeoutConstant() const;
    void SetWriteTotalTimeoutConstant(uint32_t Value);

    // Events, raised on the owner thread; an empty one is skipped.
    TReceiveDataEvent OnReceiveData;
    TNotifyEvent OnRequestHangup;
    TReceiveErrorEvent OnReceiveError;
    TModemStateChangeEvent OnModemStateChange;
    TSendDataEmptyEvent OnSendDataEmpty;
    // A write failed (ErrorCode is its errno): the rest of that block and the queued ones are
    // dropped and every later send is refused until the port is opened again. The port stays
    // open and goes on receiving; a device that has gone is reported by OnRequestHangup once
    // the bytes read before are delivered, so a handler here should not close the port. A
    // failure still queued at a close is delivered during ClosePort, with the port closed.
    TSendFailedEvent OnSendFailed;
    TModemLinesEvent OnModemLinesChange;

    // Asked with the new descriptor as soon as an open has it, before the device is touched:
    // false refuses the device the name leads to now (another one than expected came there
    // since the name was looked at), and OpenPort fails with EOtherDevice. Empty: any device.
    TDeviceCheck DeviceCheck;
    // The settings an RFC 2217 server has not confirmed changed (UnconfirmedSettings).
    TNotifyEvent OnSettingsUnconfirmed;
    // Whether a failed open is a row of the traffic record. The window clears it for its own
    // tries to reopen a lost port: the record shows the loss and the recovery, not every try.
    bool RecordOpenFailure = true;

    // Where an exception thrown by an event handler ends, since none may cross the event loop.
    // The program installs its error box here; by default the message is logged.
    static void SetEventExceptionHandler(std::function<void(std::exception_ptr)> Handler);

private:
    friend class TCommNotifier;
    void HandleNotice(const class TCommNotice& Notice);
    void OpenUntapped();
    void StartThreads(std::vector<uint8_t> FirstBytes = {});
    // Network ports (CommNetwork.cpp).
    void OpenNetwork();
    int ConnectNetwork(const struct TNetPortName& Name);
    void HandleComPortReply(uint32_t Param, const std::vector<uint8_t>& Value);
    void ConfirmComPortCommand(uint8_t Asked, const std::vector<uint8_t>& Value);
    void SendComPortSettings(bool WithPurge);
    void QueueComPortCommand(uint8_t Code, std::vector<uint8_t> Value, const char* Setting);
    void FlushComPortCommands();
    void CheckConfirms();
    void EndNetBreak();
    void WaitForComPortAnswer();
    void ComPortAnswered(TComPortAnswer Answer);
    bool HoldSend(const uint8_t* Data, uint16_t Length);
    void ReapConnectors();
    void HandleReceived(const class TCommNotice& Notice);
    void ApplyTimeouts();
    void StopReadThread();
    void StopWriteThread();
    void DeliverLastBytes();
    void ReleaseOpenResources();
    TLineConfig LineConfig() const;
    void OpenLines(std::unique_ptr<ICommLineControl> Lines);
    void WatchModemLines();
    void ApplyControlLines();
    void DriveLine(const char* Name, std::optional<bool>& Level, bool Raise);
    void EndBreak();
    void ReleaseLines();
    void HandleModemLines(std::optional<TModemLines> Lines);
    void TapLineEvent(const std::string& Text);
    // Stores Value; re-applies the line or the time-outs when it is new and the port is open.
    template <typename T> void WriteLine(T& Field, T Value);
    template <typename T> void WriteTimeout(T& Field, T Value);

    std::unique_ptr<class TReadThread> FRxThread;
    std::unique_ptr<class TWriteThread> FTxThread;
    int FPortHandle = 0;
    uint32_t FOpenCount = 0; // the opens so far; the latest one's notices are delivered
    int FStopEvent = -1;     // eventfd; readable once a stop is signalled
    std::unique_ptr<class TCommNotifier> FNotifier; // lives on the owner thread
    TSavedLine FSavedLine;                          // the device's settings before the open
    TReadTimeouts FReadTimeouts;                    // shared with the read thread
    std::atomic<bool> FInputMarked{false};          // shared with the read thread
    TReadProgress FReadProgress;                    // written by the read thread
    uint64_t FDeliveredBlocks = 0;                  // owner thread: blocks handed to the events
    std::unique_ptr<ICommLineControl> FLines;       // while open
    std::optional<bool> FDtrLevel;                  // as last set; what the open left at first
    std::optional<bool> FRtsLevel;
    std::optional<TModemLines> FModemLines; // as last delivered
    bool FRs485 = false;
    bool FRs485On = false; // the open turned it on: the close turns it off again
    std::string FRs485Refusal;
    class QTimer* FBreakTimer = nullptr;                     // runs while a break is on
    std::optional<std::vector<std::string>> FHeldLineEvents; // during an open
    std::unique_ptr<TNetLink> FNet;                          // a network port's, while open
    class QEventLoop* FConnectLoop = nullptr;                // runs while a connect is waited for
    // Connectors given up (cancelled, or past their time in a name lookup): joined once done.
    std::vector<std::unique_ptr<class TNetConnector>> FRetiredConnectors;
    bool FComPortAgreed = false; // the server agreed to the com-port option
    TComPortAnswer FComPortAnswer = TComPortAnswer::Waiting;
    std::vector<std::vector<uint8_t>> FHeldSends; // sends before the server answered
    size_t FHeldBytes = 0;
    class QTimer* FAnswerTimer = nullptr;
    struct TPendingConfirm {
        uint8_t Code;
        std::vector<uint8_t> Value;
        const char* Setting;
        std::chrono::steady_clock::time_point Due;
    };
    std::vector<TPendingConfirm> FPendingConfirms;
    std::vector<uint8_t> FComPortWire;          // commands queued and not yet handed to the thread
    class TNetLineControl* FNetLines = nullptr; // FLines of an RFC 2217 port
    std::vector<std::string> FUnconfirmed;
    std::vector<TServerSetting> FServerSettings;
    class QTimer* FConfirmTimer = nullptr;
    uint8_t FNetModemState = 0;

    std::string FCommName = "COM2";
    uint32_t FBaudRate = 9600;
    bool FParityCheck = false;
    bool FOutx_CtsFlow = false;
    bool FOutx_DsrFlow = false;
    TDtrControl FDtrControl = TDtrControl::DtrEnable;
    bool FDsrSensitivity = false;
    bool FTxContinueOnXoff = true;
    bool FOutx_XonXoffFlow = true;
    bool FInx_XonXoffFlow = true;
    bool FReplaceWhenParityError = false;
    bool FIgnoreNullChar = false;
    TRtsControl FRtsControl = TRtsControl::RtsEnable;
    uint16_t FXonLimit = 500;
    uint16_t FXoffLimit = 500;
    TByteSize FByteSize = TByteSize::_8;
    TParity FParity = TParity::None;
    TStopBits FStopBits = TStopBits::_1;
    uint8_t FXonChar = 17;
    uint8_t FXoffChar = 19;
    uint8_t FReplacedChar = 0;
    uint32_t FReadIntervalTimeout = 100;
    uint32_t FReadTotalTimeoutMultiplier = 0;
    uint32_t FReadTotalTimeoutConstant = 0;
    uint32_t FWriteTotalTimeoutMultiplier = 0;
    uint32_t FWriteTotalTimeoutConstant = 0;
};
