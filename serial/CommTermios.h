#pragma once
// Line settings of a tty through termios2 (TCGETS2/TCSETS2 with BOTHER for any baud rate), and
// the other tty ioctls of the port. Kept apart because glibc's <termios.h> and the kernel's
// <asm/termbits.h> cannot be included together: this header uses neither.

#include <cstdint>

struct termios2; // <asm/termbits.h>

enum class TParity : uint8_t;
enum class TStopBits : uint8_t;
enum class TByteSize : uint8_t;
enum class TDtrControl : uint8_t;
enum class TRtsControl : uint8_t;

// The port object's line properties, as they go to the device.
struct TLineConfig {
    uint32_t BaudRate;
    TByteSize ByteSize;
    TParity Parity;
    TStopBits StopBits;
    bool ParityCheck;
    bool Outx_CtsFlow;
    bool Outx_XonXoffFlow;
    bool Inx_XonXoffFlow;
    TDtrControl DtrControl;
    TRtsControl RtsControl;
    uint8_t XonChar;
    uint8_t XoffChar;
};

// The device's own termios2, saved at open and put back at close (opaque here).
struct TSavedLine {
    alignas(8) unsigned char Raw[64];
    bool Valid = false;
};

// Line-event counters of the device (TIOCGICOUNT), the ones the port reports.
struct TLineCounters {
    int Ring = 0;
    int Carrier = 0;
    int Frame = 0;
    int Overrun = 0;
    int Parity = 0;
    int Break = 0;
    int BufferOverrun = 0;
};

enum class TCounterResult { Ok, Unsupported, Failed };

// True for a descriptor of a tty that answers TCGETS2.
bool IsCommDevice(int Fd);
bool SaveLine(int Fd, TSavedLine& Saved);
void RestoreLine(int Fd, const TSavedLine& Saved);
// The line settings for Config, built over Line as the device reported it: the members the port
// does not manage (c_line, the other control characters) stay as they are. Pure: no descriptor.
// With ParityCheck, PARMRK marks every byte that arrived with a parity or framing error
// (0xFF 0x00 byte) and doubles a received 0xFF; the read thread takes the marks out again.
void BuildLineSettings(termios2& Line, const TLineConfig& Config);
// Rebuilds the line from a known raw state plus Config. Refused settings are not reported: the
// device keeps what it accepts, as the port object's properties promise. DTR and RTS are the
// line control's (CommLineControl.h).
void ApplyLine(int Fd, const TLineConfig& Config);

void FlushInput(int Fd);
void FlushOutput(int Fd);
void FlushBoth(int Fd);
// TIOCEXCL / TIOCNXCL: while set, the tty refuses further opens by anyone without
// CAP_SYS_ADMIN; root can still open it. Ttys without them (ENOTTY, EINVAL) are left alone.
void SetExclusive(int Fd);
void ClearExclusive(int Fd);

// Unsupported where the device has no counters (pseudo-terminals, some USB adapters).
TCounterResult ReadLineCounters(int Fd, TLineCounters& Counters);
// Line-error flags (CE_*) and modem event bits (ModemEvent*) for the change from Before to After.
uint32_t LineErrorFlags(const TLineCounters& Before, const TLineCounters& After);
uint32_t ModemEventBits(const TLineCounters& Before, const TLineCounters& After);
