#pragma once
// The serial port object: line settings and time-outs as properties, exclusive opening of one
// port, a read thread and a write thread that move the bytes, and events raised on the thread
// that created the object.
//
// Thread safety: the owner thread (the one that constructed the object) makes every call of
// this class and runs every event handler. The read and write threads touch only their own
// copies of the descriptor, the stop signal and the notification channel.

#include <QObject>

#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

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
};

class TComm;

using TReceiveDataEvent =
    std::function<void(TComm* Sender, const uint8_t* Buffer, uint16_t BufferLength)>;
using TReceiveErrorEvent = std::function<void(TComm* Sender, uint32_t EventMask)>;
using TModemStateChangeEvent = std::function<void(TComm* Sender, uint32_t ModemEvent)>;
using TSendDataEmptyEvent = std::function<void(TComm* Sender)>;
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

    // Where an exception thrown by an event handler ends, since none may cross the event loop.
    // The program installs its error box here; by default the message is logged.
    static void SetEventExceptionHandler(std::function<void(std::exception_ptr)> Handler);

private:
    // Implementation state: owned by the serial component's code.
};
