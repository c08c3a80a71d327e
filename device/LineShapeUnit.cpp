// Only the kernel's termios2 definitions here; glibc's <termios.h> must not be included.
#include "LineShapeUnit.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

extern "C" int ioctl(int Fd, unsigned long Request, ...) noexcept;

namespace {

struct TRateCode {
    unsigned Code;
    uint32_t Rate;
};

constexpr TRateCode RateCodes[] = {
    {B50, 50},           {B75, 75},           {B110, 110},         {B134, 134},
    {B150, 150},         {B200, 200},         {B300, 300},         {B600, 600},
    {B1200, 1200},       {B1800, 1800},       {B2400, 2400},       {B4800, 4800},
    {B9600, 9600},       {B19200, 19200},     {B38400, 38400},     {B57600, 57600},
    {B115200, 115200},   {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
    {B576000, 576000},   {B921600, 921600},   {B1000000, 1000000}, {B1152000, 1152000},
    {B1500000, 1500000}, {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000},
    {B3500000, 3500000}, {B4000000, 4000000},
};

// The output rate: c_ospeed for BOTHER, otherwise the rate of the code (the kernel keeps
// c_ospeed current as well, but older drivers may not).
uint32_t OutputRate(const termios2& Line) {
    const unsigned Code = Line.c_cflag & CBAUD;
    if (Code == BOTHER)
        return Line.c_ospeed;
    for (const TRateCode& Known : RateCodes)
        if (Known.Code == Code)
            return Known.Rate;
    return Line.c_ospeed;
}

uint32_t DataBits(const termios2& Line) {
    switch (Line.c_cflag & CSIZE) {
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

bool ReadLineShape(int Fd, TLineShape& Shape) {
    termios2 Line{};
    if (ioctl(Fd, TCGETS2, &Line) != 0)
        return false;
    Shape.BaudRate = OutputRate(Line);
    Shape.BitsPerCharacter =
        1 + DataBits(Line) + ((Line.c_cflag & PARENB) ? 1 : 0) + ((Line.c_cflag & CSTOPB) ? 2 : 1);
    return true;
}
