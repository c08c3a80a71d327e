// Line settings as the device sees them, read back with TCGETS2 on our own handle of the tty.
// A pseudo-terminal forces 8 data bits and clears PARENB whatever it is told, so data bits
// and the parity-enable bit cannot be seen here; PARODD and CMSPAR (mark, space) can.
#include "CommUnit.h"
#include "LineProbe.h"
#include "PtyDevice.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The fixture pairs one pseudo-terminal with one port object that is named after it but still
// closed. Each test opens the port itself, because several must first put the line into a known
// state or write settings while the port is closed.
class CommLine : public testing::Test {
protected:
    void SetUp() override { Comm.SetCommName(Device.SlavePath()); }

    // Reads through the test's own handle, so it works just as well before the port is opened and
    // after it is closed. A failed read is recorded but does not stop the test, and the caller
    // then goes on with a default probe.
    TLineProbe Probe() {
        TLineProbe Line;
        EXPECT_TRUE(ProbeLine(Device.Slave(), Line));
        return Line;
    }

    // The stick bit is looked at first, because it changes what the odd bit means: with it, odd is
    // mark and not odd is space. Without it, a clear odd bit fits both none and even, so these two
    // share one answer.
    std::string ParitySeen() {
        const TLineProbe Line = Probe();
        if (Line.StickParity) {
            return Line.ParityOdd ? "mark" : "space";
        }
        return Line.ParityOdd ? "odd" : "none or even";
    }

    TPtyDevice Device;
    TComm Comm;
};

TEST_F(CommLine, DefaultsGiveARawLine) {
    // The line starts out cooked, so that finding it raw below can only be the work of the open.
    ASSERT_TRUE(MakeCooked(Device.Slave()));
    Comm.OpenPort();
    const TLineProbe Line = Probe();
    EXPECT_EQ(Line.BaudRate, 9600u);
    EXPECT_FALSE(Line.UsesBother) << "a standard rate keeps its own code";
    EXPECT_EQ(ParitySeen(), "none or even");
    EXPECT_EQ(Line.StopBits, 1);
    EXPECT_FALSE(Line.ParityCheck);
    EXPECT_TRUE(Line.XonXoffOut);
    EXPECT_TRUE(Line.XonXoffIn);
    EXPECT_FALSE(Line.HardwareHandshake);
    EXPECT_TRUE(Line.Raw);
    EXPECT_EQ(Line.XonChar, 17);
    EXPECT_EQ(Line.XoffChar, 19);
}

// One row of the table: Set writes to a port, open or closed, and Check judges what the device
// shows afterwards.
struct TLineCase {
    const char* What;
    std::function<void(TComm&)> Set;
    std::function<void(const TLineProbe&)> Check;
};

const TLineCase LineCases[] = {
    {"non-standard rate 43000 goes as BOTHER", [](TComm& C) { C.SetBaudRate(43000); },
     [](const TLineProbe& L) {
         EXPECT_EQ(L.BaudRate, 43000u);
         EXPECT_TRUE(L.UsesBother);
     }},
    {"non-standard rate 56000", [](TComm& C) { C.SetBaudRate(56000); },
     [](const TLineProbe& L) { EXPECT_EQ(L.BaudRate, 56000u); }},
    {"several megabits", [](TComm& C) { C.SetBaudRate(3000000); },
     [](const TLineProbe& L) { EXPECT_EQ(L.BaudRate, 3000000u); }},
    {"back to a standard rate after BOTHER",
     [](TComm& C) {
         // On an open port the first rate reaches the device as BOTHER, so the second has to
         // replace both the rate and that code. On a closed port just the last value, 115200, goes
         // out.
         C.SetBaudRate(43000);
         C.SetBaudRate(115200);
     },
     [](const TLineProbe& L) {
         EXPECT_EQ(L.BaudRate, 115200u);
         EXPECT_FALSE(L.UsesBother);
     }},
    {"two stop bits", [](TComm& C) { C.SetStopBits(TStopBits::_2); },
     [](const TLineProbe& L) { EXPECT_EQ(L.StopBits, 2); }},
    {"one and a half stop bits are carried as two",
     [](TComm& C) { C.SetStopBits(TStopBits::_1_5); },
     [](const TLineProbe& L) { EXPECT_EQ(L.StopBits, 2); }},
    {"CTS flow is hardware handshake in c_cflag", [](TComm& C) { C.SetOutx_CtsFlow(true); },
     [](const TLineProbe& L) {
         EXPECT_TRUE(L.HardwareHandshake);
         EXPECT_FALSE(L.CtsFlagInIflag);
     }},
    {"RTS handshake", [](TComm& C) { C.SetRtsControl(TRtsControl::RtsHandshake); },
     [](const TLineProbe& L) { EXPECT_TRUE(L.HardwareHandshake); }},
    {"DTR handshake", [](TComm& C) { C.SetDtrControl(TDtrControl::DtrHandshake); },
     [](const TLineProbe& L) { EXPECT_TRUE(L.HardwareHandshake); }},
    {"XON/XOFF off both ways, as the port manager sets it",
     [](TComm& C) {
         C.SetOutx_XonXoffFlow(false);
         C.SetInx_XonXoffFlow(false);
     },
     [](const TLineProbe& L) {
         EXPECT_FALSE(L.XonXoffOut);
         EXPECT_FALSE(L.XonXoffIn);
     }},
    {"XON/XOFF characters",
     [](TComm& C) {
         // One above the defaults 17 and 19, so a port that left the defaults on the line fails
         // the check.
         C.SetXonChar(0x11 + 1);
         C.SetXoffChar(0x13 + 1);
     },
     [](const TLineProbe& L) {
         EXPECT_EQ(L.XonChar, 0x12);
         EXPECT_EQ(L.XoffChar, 0x14);
     }},
    {"parity check", [](TComm& C) { C.SetParityCheck(true); },
     [](const TLineProbe& L) { EXPECT_TRUE(L.ParityCheck); }},
    {"hardware handshake off again",
     [](TComm& C) {
         // False is the default, and writing an equal value changes nothing, so the flow is first
         // switched on to make switching it off a real change.
         C.SetOutx_CtsFlow(true);
         C.SetOutx_CtsFlow(false);
     },
     [](const TLineProbe& L) { EXPECT_FALSE(L.HardwareHandshake); }},
};

// Each setting reaches the device the same way whether it was written before the open or as a
// new value while open.
TEST_F(CommLine, SettingsReachTheDeviceBeforeAndWhileOpen) {
    for (const TLineCase& Case : LineCases) {
        for (const bool WhileOpen : {false, true}) {
            SCOPED_TRACE(std::string(Case.What) +
                         (WhileOpen ? ", written while open" : ", written before the open"));
            // All passes share one terminal, so it is made cooked again each time; the raw check
            // at the end then speaks for this pass's open.
            ASSERT_TRUE(MakeCooked(Device.Slave()));
            // A new port object for each pass keeps the settings of one row out of the next.
            TComm Port;
            Port.SetCommName(Device.SlavePath());
            if (WhileOpen) {
                Port.OpenPort();
            }
            Case.Set(Port);
            if (!WhileOpen) {
                Port.OpenPort();
            }
            const TLineProbe Line = Probe();
            Case.Check(Line);
            EXPECT_TRUE(Line.Raw);
        }
    }
}

TEST_F(CommLine, ParityWaitsForTheNextLineChange) {
    Comm.OpenPort();
    Comm.SetParity(TParity::Mark);
    EXPECT_EQ(ParitySeen(), "none or even") << "parity alone is only stored";
    // A change from 9600 to 19200 is applied to the open line, and the parity stored above goes
    // out with it.
    Comm.SetBaudRate(19200);
    EXPECT_EQ(ParitySeen(), "mark");
    Comm.SetParity(TParity::Space);
    Comm.SetBaudRate(19200); // equal: nothing applied
    EXPECT_EQ(ParitySeen(), "mark");
    Comm.ClosePort();
    Comm.OpenPort();
    EXPECT_EQ(ParitySeen(), "space") << "applied at the next open";
    // Neighbours in this list look different on the line, and the first differs from the space
    // seen just before, so a parity left over from the previous step cannot pass for the new one.
    const std::pair<TParity, const char*> Cases[] = {{TParity::Odd, "odd"},
                                                     {TParity::Mark, "mark"},
                                                     {TParity::Even, "none or even"},
                                                     {TParity::Space, "space"},
                                                     {TParity::None, "none or even"}};
    for (const auto& [Parity, Seen] : Cases) {
        SCOPED_TRACE(Seen);
        Comm.SetParity(Parity);
        // The stop bits are flipped because only a changed value is applied: starting from one
        // they go to two, one, two, one, two. Writing the same value each time would leave the new
        // parity merely stored.
        Comm.SetStopBits(Comm.StopBits() == TStopBits::_1 ? TStopBits::_2 : TStopBits::_1);
        EXPECT_EQ(ParitySeen(), Seen);
    }
}

// A setting changed behind the object's back shows whether a write reached the device.
TEST_F(CommLine, EqualWritesAndWritesWhileClosedLeaveTheDeviceAlone) {
    Comm.OpenPort();
    // The port object still holds 9600 while the device now runs at 19200. The writes below repeat
    // values the object already has, so if one of them were applied, the rate would fall back to
    // 9600.
    ASSERT_TRUE(ForceBaudRate(Device.Slave(), 19200));
    Comm.SetBaudRate(9600);
    Comm.SetByteSize(TByteSize::_8);
    Comm.SetStopBits(TStopBits::_1);
    Comm.SetXonChar(17);
    Comm.SetOutx_XonXoffFlow(true);
    Comm.SetDtrControl(TDtrControl::DtrEnable);
    Comm.SetReadIntervalTimeout(Comm.ReadIntervalTimeout());
    EXPECT_EQ(Probe().BaudRate, 19200u) << "equal values were written to the device";
    // Differs from the stored 9600, so it must get through; this shows that the port was still
    // able to write and had only skipped the equal values.
    Comm.SetBaudRate(38400);
    EXPECT_EQ(Probe().BaudRate, 38400u);

    Comm.ClosePort();
    ASSERT_TRUE(ForceBaudRate(Device.Slave(), 1200));
    Comm.SetBaudRate(57600);
    Comm.SetStopBits(TStopBits::_2);
    const TLineProbe Closed = Probe();
    EXPECT_EQ(Closed.BaudRate, 1200u) << "a closed port was written to";
    EXPECT_EQ(Closed.StopBits, 1);
    // The rate and stop bits written while closed were kept in the object, and the open now
    // applies them.
    Comm.OpenPort();
    EXPECT_EQ(Probe().BaudRate, 57600u);
    EXPECT_EQ(Probe().StopBits, 2);
}

TEST_F(CommLine, CloseGivesTheDeviceItsOwnSettingsBack) {
    // The device starts at 1200 baud, cooked, with one stop bit, and the port is given a different
    // value for each, so settings left behind after the close would show.
    ASSERT_TRUE(ForceBaudRate(Device.Slave(), 1200));
    ASSERT_TRUE(MakeCooked(Device.Slave()));
    Comm.SetBaudRate(43000);
    Comm.SetStopBits(TStopBits::_2);
    Comm.SetParity(TParity::Mark);
    Comm.OpenPort();
    // Proves that the open did change the line; otherwise the checks after the close would also
    // pass for a port that never touched it.
    EXPECT_TRUE(Probe().Raw);
    Comm.ClosePort();
    const TLineProbe After = Probe();
    EXPECT_EQ(After.BaudRate, 1200u);
    EXPECT_FALSE(After.Raw);
    EXPECT_EQ(After.StopBits, 1);
    EXPECT_EQ(ParitySeen(), "none or even");
}

TEST_F(CommLine, PropertiesKeepWhatWasWrittenAndStartAtTheirDefaults) {
    // A new object is needed here, as the fixture's port has already had its default name
    // replaced.
    TComm Fresh;
    EXPECT_EQ(Fresh.CommName(), "COM2");
    EXPECT_EQ(Fresh.BaudRate(), 9600u);
    EXPECT_FALSE(Fresh.ParityCheck());
    EXPECT_FALSE(Fresh.Outx_CtsFlow());
    EXPECT_FALSE(Fresh.Outx_DsrFlow());
    EXPECT_EQ(Fresh.DtrControl(), TDtrControl::DtrEnable);
    EXPECT_FALSE(Fresh.DsrSensitivity());
    EXPECT_TRUE(Fresh.TxContinueOnXoff());
    EXPECT_TRUE(Fresh.Outx_XonXoffFlow());
    EXPECT_TRUE(Fresh.Inx_XonXoffFlow());
    EXPECT_FALSE(Fresh.ReplaceWhenParityError());
    EXPECT_FALSE(Fresh.IgnoreNullChar());
    EXPECT_EQ(Fresh.RtsControl(), TRtsControl::RtsEnable);
    EXPECT_EQ(Fresh.XonLimit(), 500);
    EXPECT_EQ(Fresh.XoffLimit(), 500);
    EXPECT_EQ(Fresh.ByteSize(), TByteSize::_8);
    EXPECT_EQ(Fresh.Parity(), TParity::None);
    EXPECT_EQ(Fresh.StopBits(), TStopBits::_1);
    EXPECT_EQ(Fresh.XonChar(), 17);
    EXPECT_EQ(Fresh.XoffChar(), 19);
    EXPECT_EQ(Fresh.ReplacedChar(), 0);
    EXPECT_EQ(Fresh.ReadIntervalTimeout(), 100u);
    EXPECT_EQ(Fresh.ReadTotalTimeoutMultiplier(), 0u);
    EXPECT_EQ(Fresh.ReadTotalTimeoutConstant(), 0u);
    EXPECT_EQ(Fresh.WriteTotalTimeoutMultiplier(), 0u);
    EXPECT_EQ(Fresh.WriteTotalTimeoutConstant(), 0u);
    EXPECT_EQ(Fresh.PortHandle(), 0);

    // Settings without a Linux counterpart are still kept, also across an open.
    Comm.SetOutx_DsrFlow(true);
    Comm.SetXonLimit(123);
    Comm.SetReplacedChar('?');
    Comm.SetWriteTotalTimeoutConstant(77);
    Comm.OpenPort();
    // Written while the port is open, unlike the four settings before it, so both ways of storing
    // a value are covered.
    Comm.SetIgnoreNullChar(true);
    EXPECT_TRUE(Comm.Outx_DsrFlow());
    EXPECT_EQ(Comm.XonLimit(), 123);
    EXPECT_EQ(Comm.ReplacedChar(), '?');
    EXPECT_EQ(Comm.WriteTotalTimeoutConstant(), 77u);
    EXPECT_TRUE(Comm.IgnoreNullChar());
}

} // namespace
