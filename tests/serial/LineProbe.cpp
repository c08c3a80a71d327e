// The kernel's termios2 only: glibc's <termios.h> cannot be included with it.
#include "LineProbe.h"

#include <asm/termios.h>

// Reads and changes a tty's line settings through the kernel's termios2, which holds speeds as
// plain numbers. ProbeLine unpacks them into a TLineProbe, while ForceBaudRate and MakeCooked
// read, alter a few fields and write back, so other settings survive. Each returns false if an
// ioctl fails.
extern "C" int ioctl(int Fd, unsigned long Request, ...) noexcept;

namespace {

int DataBits(unsigned Flags) {
    switch (Flags & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

} // namespace

bool ProbeLine(int Fd, TLineProbe& Probe) {
    termios2 Line{};
    // On failure Probe keeps its earlier values.
    if (ioctl(Fd, TCGETS2, &Line) != 0) {
        return false;
    }
    Probe.BaudRate = Line.c_ospeed;
    Probe.UsesBother = (Line.c_cflag & CBAUD) == BOTHER;
    Probe.DataBits = DataBits(Line.c_cflag);
    Probe.ParityEnabled = (Line.c_cflag & PARENB) != 0;
    Probe.ParityOdd = (Line.c_cflag & PARODD) != 0;
    Probe.StickParity = (Line.c_cflag & CMSPAR) != 0;
    Probe.StopBits = (Line.c_cflag & CSTOPB) != 0 ? 2 : 1;
    Probe.HardwareHandshake = (Line.c_cflag & CRTSCTS) != 0;
    // CRTSCTS belongs in c_cflag; this tells whether that bit is set in c_iflag, where it does not
    // mean handshake.
    Probe.CtsFlagInIflag = (Line.c_iflag & CRTSCTS) != 0;
    Probe.XonXoffOut = (Line.c_iflag & IXON) != 0;
    Probe.XonXoffIn = (Line.c_iflag & IXOFF) != 0;
    Probe.ParityCheck = (Line.c_iflag & INPCK) != 0;
    Probe.Raw = (Line.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) == 0 &&
                (Line.c_oflag & OPOST) == 0 && (Line.c_iflag & (ICRNL | INLCR | IGNCR)) == 0;
    Probe.XonChar = Line.c_cc[VSTART];
    Probe.XoffChar = Line.c_cc[VSTOP];
    return true;
}

bool ForceBaudRate(int Fd, uint32_t Rate) {
    termios2 Line{};
    if (ioctl(Fd, TCGETS2, &Line) != 0) {
        return false;
    }
    // Clears both speed codes, output and input, since BOTHER must replace the old code, not be
    // ORed into it.
    Line.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    Line.c_cflag |= BOTHER;
    Line.c_ispeed = Rate;
    Line.c_ospeed = Rate;
    return ioctl(Fd, TCSETS2, &Line) == 0;
}

bool MakeCooked(int Fd) {
    termios2 Line{};
    if (ioctl(Fd, TCGETS2, &Line) != 0) {
        return false;
    }
    // ICANON holds input back until a line is complete.
    Line.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
    Line.c_oflag |= OPOST;
    Line.c_iflag |= ICRNL;
    return ioctl(Fd, TCSETS2, &Line) == 0;
}
