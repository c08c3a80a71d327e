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
// Priorities: the read thread asks for two nice levels above the process and the write thread
// for one; without CAP_SYS_NICE the kernel refuses and both run at normal priority.

#include <QObject>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "CommTermios.h"
#include "CommThreadLink.h"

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

private:
    std::string FSystemReason;
    int FErrorCode = 0;
};

// OpenPort's refusal of a tty that is the controlling terminal of a running session (a shell's
// terminal, a login console): it fails as an open that the system refused, with the same message.
class ESessionTerminal : public ECommsError {
public:
    ESessionTerminal()
        : ECommsError("Error opening serial port", "the terminal of a running session") {}
};

class TComm;

using TReceiveDataEvent =
    std::function<void(TComm* Sender, const uint8_t* Buffer, uint16_t BufferLength)>;
using TReceiveErrorEvent = std::function<void(TComm* Sender, uint32_t EventMask)>;
using TModemStateChangeEvent = std::function<void(TComm* Sender, uint32_t ModemEvent)>;
using TSendDataEmptyEvent = std::function<void(TComm* Sender)>;
using TSendFailedEvent = std::function<void(TComm* Sender, int ErrorCode)>;
using TNotifyEvent = std::function<void(QObject* Sender)>;

class TComm : public QObject {
public:
    explicit TComm(QObject* Owner = nullptr);
    ~TComm() override; // closes an open port first

    void OpenPort();  // raises ECommsError; leaves the object as it was on failure
    void ClosePort(); // nothing when closed
    // Copies Length bytes and queues them for the write thread. False when closed, when Length
    // is 0 or when the write thread has ended.
    bool SendBytes(const uint8_t* Data, uint16_t Length);

    // The open descriptor; 0 while closed.
    int PortHandle() const;
    // Whether bytes read after the CLOCK_MONOTONIC time LastByteMonoNs, or bytes read and not
    // yet delivered as events, are on their way to the owner thread.
    bool ReceiveUnderWay(int64_t LastByteMonoNs) const;
    // Writes every line setting to an open port now; nothing while closed. A Parity written
    // while open reaches the line this way or with the next new value of a line property.
    void ApplyLineSettings();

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

    // Where an exception thrown by an event handler ends, since none may cross the event loop.
    // The program installs its error box here; by default the message is logged.
    static void SetEventExceptionHandler(std::function<void(std::exception_ptr)> Handler);

private:
    friend class TCommNotifier;
    void HandleNotice(const class TCommNotice& Notice);
    void OpenUntapped();
    void HandleReceived(const class TCommNotice& Notice);
    void ApplyTimeouts();
    void StopReadThread();
    void StopWriteThread();
    void DeliverLastBytes();
    void ReleaseOpenResources();
    TLineConfig LineConfig() const;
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
