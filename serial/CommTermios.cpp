// Only the kernel's termios2 definitions here; glibc's <termios.h> must not be included.
#include "CommTermios.h"

#include "CommUnit.h"

#include <asm/ioctls.h>
#include <asm/termios.h> // termios2 and the modem-line bits
#include <cerrno>
#include <cstring>
#include <linux/serial.h>

extern "C" int ioctl(int Fd, unsigned long Request, ...) noexcept;

static_assert(sizeof(termios2) <= sizeof(TSavedLine::Raw), "termios2 must fit the saved line");

namespace {

struct TStandardRate {
    uint32_t Rate;
    unsigned Code;
};

// Rates with a code of their own: drivers without BOTHER still understand these.
constexpr TStandardRate StandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

unsigned BaudCode(uint32_t Rate) {
    for (const TStandardRate& Standard : StandardRates) {
        if (Standard.Rate == Rate) {
            return Standard.Code;
        }
    }
    return BOTHER;
}

unsigned DataBitsFlag(TByteSize Size) {
    switch (Size) {
    case TByteSize::_5:
        return CS5;
    case TByteSize::_6:
        return CS6;
    case TByteSize::_7:
        return CS7;
    case TByteSize::_8:
        break;
    }
    return CS8;
}

unsigned ParityFlags(TParity Parity) {
    switch (Parity) {
    case TParity::None:
        break;
    case TParity::Odd:
        return PARENB | PARODD;
    case TParity::Even:
        return PARENB;
    case TParity::Mark: // sticky parity: CMSPAR with PARODD sends a 1
        return PARENB | CMSPAR | PARODD;
    case TParity::Space:
        return PARENB | CMSPAR;
    }
    return 0;
}

bool UsesHardwareHandshake(const TLineConfig& Config) {
    // Linux has one hardware handshake (RTS/CTS); DTR handshake maps onto it as well.
    return Config.Outx_CtsFlow || Config.RtsControl == TRtsControl::RtsHandshake ||
           Config.DtrControl == TDtrControl::DtrHandshake;
}

void SetControlFlags(termios2& Line, const TLineConfig& Config) {
    const unsigned Code = BaudCode(Config.BaudRate);
    Line.c_cflag &=
        ~(CBAUD | (CBAUD << IBSHIFT) | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // Input speed bits left 0: the input runs at the output's rate.
    Line.c_cflag |=
        Code | CLOCAL | CREAD | DataBitsFlag(Config.ByteSize) | ParityFlags(Config.Parity);
    if (Config.StopBits != TStopBits::_1) {
        Line.c_cflag |= CSTOPB; // 1.5 stop bits is carried as 2
    }
    if (UsesHardwareHandshake(Config)) {
        Line.c_cflag |= CRTSCTS;
    }
    Line.c_ispeed = Config.BaudRate;
    Line.c_ospeed = Config.BaudRate;
}

void SetRawMode(termios2& Line, const TLineConfig& Config) {
    Line.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL |
                      IUCLC | IXON | IXANY | IXOFF | IMAXBEL | IUTF8);
    if (Config.ParityCheck) {
        Line.c_iflag |= INPCK | PARMRK;
    }
    if (Config.Outx_XonXoffFlow) {
        Line.c_iflag |= IXON;
    }
    if (Config.Inx_XonXoffFlow) {
        Line.c_iflag |= IXOFF;
    }
    Line.c_oflag &= ~(OPOST | OLCUC | ONLCR | OCRNL | ONOCR | ONLRET | OFILL | OFDEL);
    Line.c_lflag &= ~(ISIG | ICANON | XCASE | ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT |
                      ECHOKE | FLUSHO | NOFLSH | TOSTOP | PENDIN | IEXTEN);
    // VMIN 1: a non-blocking read without data fails with EAGAIN, so a read of 0 bytes can only
    // mean the device has hung up.
    Line.c_cc[VMIN] = 1;
    Line.c_cc[VTIME] = 0;
    Line.c_cc[VSTART] = Config.XonChar;
    Line.c_cc[VSTOP] = Config.XoffChar;
}

} // namespace

bool IsCommDevice(int Fd) {
    termios2 Line{};
    return ioctl(Fd, TCGETS2, &Line) == 0;
}

bool SaveLine(int Fd, TSavedLine& Saved) {
    termios2 Line{};
    Saved.Valid = ioctl(Fd, TCGETS2, &Line) == 0;
    std::memcpy(Saved.Raw, &Line, sizeof Line);
    return Saved.Valid;
}

void RestoreLine(int Fd, const TSavedLine& Saved) {
    if (!Saved.Valid) {
        return;
    }
    termios2 Line{};
    std::memcpy(&Line, Saved.Raw, sizeof Line);
    (void)ioctl(Fd, TCSETS2, &Line); // a device that has gone cannot take it back: nothing to do
}

void BuildLineSettings(termios2& Line, const TLineConfig& Config) {
    SetControlFlags(Line, Config);
    SetRawMode(Line, Config);
}

void ApplyLine(int Fd, const TLineConfig& Config) {
    termios2 Line{};
    if (ioctl(Fd, TCGETS2, &Line) != 0) {
        return; // a device that cannot report its line takes no settings either
    }
    BuildLineSettings(Line, Config);
    (void)ioctl(Fd, TCSETS2, &Line); // refused settings are not reported, on purpose
}

void FlushInput(int Fd) {
    (void)ioctl(Fd, TCFLSH, TCIFLUSH);
}
void FlushOutput(int Fd) {
    (void)ioctl(Fd, TCFLSH, TCOFLUSH);
}
void FlushBoth(int Fd) {
    (void)ioctl(Fd, TCFLSH, TCIOFLUSH);
}

// Where the driver refuses it or has no such request, the port has only the advisory flock
// taken at its open.
void SetExclusive(int Fd) {
    (void)ioctl(Fd, TIOCEXCL);
}
void ClearExclusive(int Fd) {
    (void)ioctl(Fd, TIOCNXCL);
}

TCounterResult ReadLineCounters(int Fd, TLineCounters& Counters) {
    serial_icounter_struct Raw{};
    if (ioctl(Fd, TIOCGICOUNT, &Raw) != 0) {
        return errno == ENOTTY || errno == EINVAL ? TCounterResult::Unsupported
                                                  : TCounterResult::Failed;
    }
    Counters.Ring = Raw.rng;
    Counters.Carrier = Raw.dcd;
    Counters.Frame = Raw.frame;
    Counters.Overrun = Raw.overrun;
    Counters.Parity = Raw.parity;
    Counters.Break = Raw.brk;
    Counters.BufferOverrun = Raw.buf_overrun;
    return TCounterResult::Ok;
}

uint32_t LineErrorFlags(const TLineCounters& Before, const TLineCounters& After) {
    uint32_t Flags = 0;
    if (Before.BufferOverrun != After.BufferOverrun) {
        Flags |= CE_RXOVER;
    }
    if (Before.Overrun != After.Overrun) {
        Flags |= CE_OVERRUN;
    }
    if (Before.Parity != After.Parity) {
        Flags |= CE_RXPARITY;
    }
    if (Before.Frame != After.Frame) {
        Flags |= CE_FRAME;
    }
    if (Before.Break != After.Break) {
        Flags |= CE_BREAK;
    }
    return Flags;
}

uint32_t ModemEventBits(const TLineCounters& Before, const TLineCounters& After) {
    uint32_t Bits = 0;
    if (Before.Carrier != After.Carrier) {
        Bits |= ModemEventCarrier;
    }
    if (Before.Ring != After.Ring) {
        Bits |= ModemEventRing;
    }
    return Bits;
}
