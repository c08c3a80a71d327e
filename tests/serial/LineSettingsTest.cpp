// The line settings built from the port object's settings, checked bit by bit without a device.
// A pseudo-terminal forces 8 data bits and clears PARENB, so the data bits and the parity enable
// can only be seen here.
#include "CommTermios.h"
#include "CommUnit.h"

#include <asm/termbits.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace {

// The port manager's settings over the port object's defaults: 9600 8N1, XON/XOFF off.
TLineConfig ManagerDefaults() {
    return TLineConfig{
        9600,  TByteSize::_8, TParity::None,          TStopBits::_1,          false, false,
        false, false,         TDtrControl::DtrEnable, TRtsControl::RtsEnable, 17,    19};
}

struct TExpectedLine {
    unsigned DataBits = CS8;
    unsigned Parity = 0; // PARENB, PARODD, CMSPAR as set
    bool TwoStopBits = false;
    bool HardwareHandshake = false;
    bool ParityCheck = false; // INPCK, with PARMRK to mark the bytes in error
    bool XonXoffOut = false;
    bool XonXoffIn = false;
    unsigned BaudCode = B9600;
    uint32_t Speed = 9600;
};

struct TLineCase {
    const char* What;
    std::function<void(TLineConfig&)> Set;
    TExpectedLine Expected;
};

const TLineCase LineCases[] = {
    {"8N1 at 9600", [](TLineConfig&) {}, {}},
    {"5 data bits", [](TLineConfig& C) { C.ByteSize = TByteSize::_5; }, {.DataBits = CS5}},
    {"6 data bits", [](TLineConfig& C) { C.ByteSize = TByteSize::_6; }, {.DataBits = CS6}},
    {"7 data bits", [](TLineConfig& C) { C.ByteSize = TByteSize::_7; }, {.DataBits = CS7}},
    {"odd parity", [](TLineConfig& C) { C.Parity = TParity::Odd; }, {.Parity = PARENB | PARODD}},
    {"even parity", [](TLineConfig& C) { C.Parity = TParity::Even; }, {.Parity = PARENB}},
    {"mark parity",
     [](TLineConfig& C) { C.Parity = TParity::Mark; },
     {.Parity = PARENB | PARODD | CMSPAR}},
    {"space parity",
     [](TLineConfig& C) { C.Parity = TParity::Space; },
     {.Parity = PARENB | CMSPAR}},
    {"7E1 with the parity check, as the port manager sets an even port",
     [](TLineConfig& C) {
         C.ByteSize = TByteSize::_7;
         C.Parity = TParity::Even;
         C.ParityCheck = true;
     },
     {.DataBits = CS7, .Parity = PARENB, .ParityCheck = true}},
    {"parity check alone", [](TLineConfig& C) { C.ParityCheck = true; }, {.ParityCheck = true}},
    {"one and a half stop bits go as two",
     [](TLineConfig& C) { C.StopBits = TStopBits::_1_5; },
     {.TwoStopBits = true}},
    {"two stop bits", [](TLineConfig& C) { C.StopBits = TStopBits::_2; }, {.TwoStopBits = true}},
    {"CTS flow", [](TLineConfig& C) { C.Outx_CtsFlow = true; }, {.HardwareHandshake = true}},
    {"RTS handshake",
     [](TLineConfig& C) { C.RtsControl = TRtsControl::RtsHandshake; },
     {.HardwareHandshake = true}},
    {"DTR handshake",
     [](TLineConfig& C) { C.DtrControl = TDtrControl::DtrHandshake; },
     {.HardwareHandshake = true}},
    {"XON/XOFF on output", [](TLineConfig& C) { C.Outx_XonXoffFlow = true; }, {.XonXoffOut = true}},
    {"XON/XOFF on input", [](TLineConfig& C) { C.Inx_XonXoffFlow = true; }, {.XonXoffIn = true}},
    {"standard rate 115200",
     [](TLineConfig& C) { C.BaudRate = 115200; },
     {.BaudCode = B115200, .Speed = 115200}},
    {"standard rate 50", [](TLineConfig& C) { C.BaudRate = 50; }, {.BaudCode = B50, .Speed = 50}},
    {"other rate 43000 goes as BOTHER",
     [](TLineConfig& C) { C.BaudRate = 43000; },
     {.BaudCode = BOTHER, .Speed = 43000}},
    {"other rate 250000 goes as BOTHER",
     [](TLineConfig& C) { C.BaudRate = 250000; },
     {.BaudCode = BOTHER, .Speed = 250000}},
};

// Start: what every flag word held before the build.
void ExpectLine(const termios2& Line, const TExpectedLine& Expected, unsigned Start) {
    EXPECT_EQ(Line.c_cflag & CSIZE, Expected.DataBits);
    EXPECT_EQ(Line.c_cflag & (PARENB | PARODD | CMSPAR), Expected.Parity);
    EXPECT_EQ((Line.c_cflag & CSTOPB) != 0, Expected.TwoStopBits);
    EXPECT_EQ((Line.c_cflag & CRTSCTS) != 0, Expected.HardwareHandshake);
    // In c_iflag that bit means nothing to the driver, so putting the handshake there would pass
    // unnoticed on a real line; the builder leaves the bit as it found it.
    EXPECT_EQ(Line.c_iflag & CRTSCTS, Start & CRTSCTS) << "CRTSCTS belongs in c_cflag only";
    EXPECT_EQ((Line.c_iflag & INPCK) != 0, Expected.ParityCheck);
    EXPECT_EQ((Line.c_iflag & PARMRK) != 0, Expected.ParityCheck);
    EXPECT_EQ(Line.c_iflag & (IGNPAR | ISTRIP | IGNBRK | BRKINT), 0u)
        << "a byte in error is marked, never dropped, stripped or turned into a signal";
    EXPECT_EQ((Line.c_iflag & IXON) != 0, Expected.XonXoffOut);
    EXPECT_EQ((Line.c_iflag & IXOFF) != 0, Expected.XonXoffIn);
    EXPECT_EQ(Line.c_cflag & CBAUD, Expected.BaudCode);
    EXPECT_EQ((Line.c_cflag >> IBSHIFT) & CBAUD, 0u) << "the input follows the output speed";
    EXPECT_EQ(Line.c_ospeed, Expected.Speed);
    EXPECT_EQ(Line.c_ispeed, Expected.Speed);
    EXPECT_EQ(Line.c_cflag & (CREAD | CLOCAL), CREAD | CLOCAL);
    EXPECT_EQ(Line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(Line.c_oflag & OPOST, 0u);
    EXPECT_EQ(Line.c_cc[VMIN], 1);
    EXPECT_EQ(Line.c_cc[VTIME], 0);
}

// Each case is built over a cleared line and over one with every bit set, so a bit that is
// only ever added, never cleared, shows.
TEST(LineSettings, EverySettingMapsToItsBits) {
    for (const TLineCase& Case : LineCases) {
        SCOPED_TRACE(Case.What);
        TLineConfig Config = ManagerDefaults();
        Case.Set(Config);
        for (const unsigned Start : {0u, ~0u}) {
            SCOPED_TRACE(Start == 0 ? "over a cleared line" : "over a line with every bit set");
            termios2 Line{};
            Line.c_cflag = Line.c_iflag = Line.c_oflag = Line.c_lflag = Start;
            BuildLineSettings(Line, Config);
            ExpectLine(Line, Case.Expected, Start);
        }
    }
}

TEST(LineSettings, ControlCharactersAndTheLineDisciplineStay) {
    termios2 Line{};
    Line.c_line = 7;
    Line.c_cc[VINTR] = 3;
    TLineConfig Config = ManagerDefaults();
    Config.XonChar = 0x12;
    Config.XoffChar = 0x14;
    BuildLineSettings(Line, Config);
    EXPECT_EQ(Line.c_cc[VSTART], 0x12);
    EXPECT_EQ(Line.c_cc[VSTOP], 0x14);
    EXPECT_EQ(Line.c_line, 7);
    EXPECT_EQ(Line.c_cc[VINTR], 3);
}

} // namespace
