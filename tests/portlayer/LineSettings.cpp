/*
 * Asks the kernel for a descriptor's line settings in one call and unpacks the flag words into
 * plain fields that tests can compare.
 */
#include "LineSettings.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool ReadLineSettings(int Fd, TLineSettings& Settings) {
    struct termios2 Kernel {};
    // On failure Settings keeps its earlier contents, so a caller that reuses one struct must
    // check the result first.
    if (ioctl(Fd, TCGETS2, &Kernel) != 0) {
        return false;
    }
    Settings.InputSpeed = Kernel.c_ispeed;
    Settings.OutputSpeed = Kernel.c_ospeed;
    // The character size is a multi-bit field, so it is masked and compared whole; CS8 falls to
    // the default.
    switch (Kernel.c_cflag & CSIZE) {
    case CS5:
        Settings.DataBits = 5;
        break;
    case CS6:
        Settings.DataBits = 6;
        break;
    case CS7:
        Settings.DataBits = 7;
        break;
    default:
        Settings.DataBits = 8;
        break;
    }
    Settings.TwoStopBits = (Kernel.c_cflag & CSTOPB) != 0;
    Settings.ParityEnabled = (Kernel.c_cflag & PARENB) != 0;
    Settings.OddParity = (Kernel.c_cflag & PARODD) != 0;
    Settings.StickParity = (Kernel.c_cflag & CMSPAR) != 0;
    Settings.ParityCheck = (Kernel.c_iflag & INPCK) != 0;
    Settings.XonXoffOut = (Kernel.c_iflag & IXON) != 0;
    Settings.XonXoffIn = (Kernel.c_iflag & IXOFF) != 0;
    return true;
}
