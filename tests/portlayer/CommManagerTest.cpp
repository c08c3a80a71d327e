// One port object per port name, set up from the window's record, and new settings applied
// when a name comes back.

#include "CommManagerUnit.h"
#include "LineSettings.h"
#include "MeterUnit.h"
#include "PtyDevice.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

TComSetRecord Record(const std::string& Name, int32_t Baud, uint8_t Parity = 0,
                     uint8_t DataBits = 3, uint8_t StopBits = 0) {
    return TComSetRecord{Name, Baud, Parity, DataBits, StopBits};
}

TEST(CommManager, NamesAreFoundWithoutRegardToCase) {
    struct Case {
        const char* Name;
        std::string FirstName;
        std::string SecondName;
        bool Same;
    };
    const Case Cases[] = {
        {"same name", "COM1", "COM1", true},
        {"lower case finds upper case", "COM1", "com1", true},
        {"mixed case path", "/dev/ttyUSB0", "/DEV/TTYusb0", true},
        {"other port", "COM1", "COM2", false},
        // 0xB0 starts a double-byte character: its trail byte is not a letter to fold.
        {"GBK trail bytes differ", "\xB0\x41", "\xB0\x61", false},
    };
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        TCommManager Manager;
        TComm* First = Manager.GetComm(Record(Row.FirstName, 9600));
        TComm* Second = Manager.GetComm(Record(Row.SecondName, 9600));
        ASSERT_NE(First, nullptr);
        ASSERT_NE(Second, nullptr);
        EXPECT_EQ(First == Second, Row.Same);
        EXPECT_EQ(First->CommName(), Row.FirstName); // the first keeps its own name
        EXPECT_EQ(First->parent(), &Manager);
    }
}

TEST(CommManager, NewPortObjectTakesTheRecord) {
    struct Case {
        const char* Name;
        TComSetRecord Settings;
        TParity Parity;
        TByteSize ByteSize;
        TStopBits StopBits;
        bool ParityCheck;
    };
    const TComm Defaults;
    const Case Cases[] = {
        {"no parity keeps the default check", Record("COM1", 115200, 0, 3, 0), TParity::None,
         TByteSize::_8, TStopBits::_1, Defaults.ParityCheck()},
        {"even parity", Record("COM1", 9600, 2, 2, 2), TParity::Even, TByteSize::_7, TStopBits::_2,
         true},
        {"space parity, 1.5 stop bits", Record("COM1", 2400, 4, 0, 1), TParity::Space,
         TByteSize::_5, TStopBits::_1_5, true},
        {"ordinals out of range keep the defaults", Record("COM1", 19200, 255, 4, 3),
         Defaults.Parity(), Defaults.ByteSize(), Defaults.StopBits(), Defaults.ParityCheck()},
    };
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        TCommManager Manager;
        const TComm* Port = Manager.GetComm(Row.Settings);
        EXPECT_EQ(Port->CommName(), Row.Settings.ComName);
        EXPECT_EQ(Port->BaudRate(), static_cast<uint32_t>(Row.Settings.BaudRate));
        EXPECT_EQ(Port->Parity(), Row.Parity);
        EXPECT_EQ(Port->ByteSize(), Row.ByteSize);
        EXPECT_EQ(Port->StopBits(), Row.StopBits);
        EXPECT_EQ(Port->ParityCheck(), Row.ParityCheck);
        EXPECT_FALSE(Port->Outx_XonXoffFlow());
        EXPECT_FALSE(Port->Inx_XonXoffFlow());
        EXPECT_EQ(Port->PortHandle(), 0); // not opened here
    }
}

TEST(CommManager, NameUsedAgainTakesTheNewSettings) {
    TCommManager Manager;
    TComm* Port = Manager.GetComm(Record("COM1", 9600, 2, 2, 2));

    EXPECT_EQ(Manager.GetComm(Record("com1", 115200, 0, 3, 0)), Port);
    EXPECT_EQ(Port->BaudRate(), 115200u);
    EXPECT_EQ(Port->Parity(), TParity::None);
    EXPECT_FALSE(Port->ParityCheck());
    EXPECT_EQ(Port->ByteSize(), TByteSize::_8);
    EXPECT_EQ(Port->StopBits(), TStopBits::_1);
    EXPECT_EQ(Port->CommName(), "COM1");

    // A typed entry that selects nothing leaves the current value.
    EXPECT_EQ(Manager.GetComm(Record("COM1", 4800, 255, 255, 255)), Port);
    EXPECT_EQ(Port->BaudRate(), 4800u);
    EXPECT_EQ(Port->Parity(), TParity::None);
    EXPECT_EQ(Port->ByteSize(), TByteSize::_8);
    EXPECT_EQ(Port->StopBits(), TStopBits::_1);
}

TEST(CommManager, FreesItsPortObjects) {
    auto* Manager = new TCommManager;
    const QPointer<TComm> First = Manager->GetComm(Record("COM1", 9600));
    const QPointer<TComm> Second = Manager->GetComm(Record("COM2", 9600));
    ASSERT_TRUE(First && Second);
    delete Manager;
    EXPECT_TRUE(First.isNull());
    EXPECT_TRUE(Second.isNull());
}

// The user changes the line settings between two opens of the same port: the device sees the
// new ones. A pseudo-terminal forces 8 data bits and clears PARENB on every change, so the parity
// shows through PARODD and the parity check (INPCK), the data bits not at all.
TEST(CommManager, ChangedSettingsReachTheDeviceOnTheNextOpen) {
    TPtyDevice Device;
    TCommManager Manager;
    TMeter Meter;

    Meter.AttachComm(Manager.GetComm(Record(Device.SlavePath(), 9600, 0, 3, 0)));
    Meter.SetOpen(true);
    TLineSettings Line;
    ASSERT_TRUE(ReadLineSettings(Device.Master(), Line));
    EXPECT_EQ(Line.OutputSpeed, 9600u);
    EXPECT_EQ(Line.InputSpeed, 9600u);
    EXPECT_FALSE(Line.OddParity);
    EXPECT_FALSE(Line.ParityCheck);
    EXPECT_FALSE(Line.TwoStopBits);
    EXPECT_FALSE(Line.XonXoffOut);
    EXPECT_FALSE(Line.XonXoffIn);
    Meter.SetOpen(false);

    TComm* Again = Manager.GetComm(Record(Device.SlavePath(), 115200, 1, 2, 2));
    ASSERT_EQ(Again, Meter.Comm());
    Meter.AttachComm(Again);
    Meter.SetOpen(true);
    ASSERT_TRUE(ReadLineSettings(Device.Master(), Line));
    EXPECT_EQ(Line.OutputSpeed, 115200u);
    EXPECT_EQ(Line.InputSpeed, 115200u);
    EXPECT_TRUE(Line.OddParity);
    EXPECT_TRUE(Line.ParityCheck);
    EXPECT_TRUE(Line.TwoStopBits);
    EXPECT_FALSE(Line.XonXoffOut);
    EXPECT_FALSE(Line.XonXoffIn);
    Meter.SetOpen(false);

    // Back to no parity: the check goes off again.
    Meter.AttachComm(Manager.GetComm(Record(Device.SlavePath(), 9600, 0, 3, 0)));
    Meter.SetOpen(true);
    ASSERT_TRUE(ReadLineSettings(Device.Master(), Line));
    EXPECT_EQ(Line.OutputSpeed, 9600u);
    EXPECT_FALSE(Line.OddParity);
    EXPECT_FALSE(Line.ParityCheck);
    EXPECT_FALSE(Line.TwoStopBits);
}

// The window picks another parity and nothing else while the port is open: the line takes it at
// once. PARODD and CMSPAR show the parity on a pseudo-terminal (PARENB is cleared by it).
TEST(CommManager, ParityAloneReachesAnOpenLine) {
    TPtyDevice Device;
    TCommManager Manager;
    TMeter Meter;
    Meter.AttachComm(Manager.GetComm(Record(Device.SlavePath(), 9600, 1, 3, 0)));
    Meter.SetOpen(true);
    ASSERT_NE(Meter.Comm()->PortHandle(), 0);

    struct TStep {
        uint8_t Parity;
        bool Odd;
        bool Stick;
        bool Check;
    };
    const TStep Steps[] = {
        {2, false, false, true}, // Odd -> Even
        {1, true, false, true},  // Even -> Odd
        {3, true, true, true},   // Mark
        {4, false, true, true},  // Space
        {0, false, false, false} // None: the check goes off as well
    };
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(static_cast<int>(Step.Parity));
        ASSERT_EQ(Manager.GetComm(Record(Device.SlavePath(), 9600, Step.Parity, 3, 0)),
                  Meter.Comm());
        TLineSettings Line;
        ASSERT_TRUE(ReadLineSettings(Device.Master(), Line));
        EXPECT_EQ(Line.OddParity, Step.Odd);
        EXPECT_EQ(Line.StickParity, Step.Stick);
        EXPECT_EQ(Line.ParityCheck, Step.Check);
        EXPECT_EQ(Line.OutputSpeed, 9600u);
    }
    Meter.SetOpen(false);
}

} // namespace
