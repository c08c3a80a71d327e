// The identity of the device behind a port name, read from a sysfs tree: a USB adapter is the
// same one wherever it comes back, another adapter is not, and a pseudo-terminal is known only by
// a link made anew.
#include "CommIdentity.h"
#include "CommConsole.h"
#include "CommUnit.h"
#include "PtyDevice.h"
#include "SysfsFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

namespace {

using TKind = TPortIdentity::TKind;

class CommIdentity : public testing::Test {
protected:
    dev_t DeviceOf(const std::string& Path) {
        struct stat Info {};
        EXPECT_EQ(stat(Path.c_str(), &Info), 0);
        return Info.st_rdev;
    }

    QTemporaryDir Dir;
    std::string Root = Dir.path().toStdString() + "/sys";
    TSysfsFixture Sys{Root};
};

TEST_F(CommIdentity, UsbAdapterIsKnownByItsIdsAndSerialNumber) {
    Sys.AddUsbTty("ttyUSB0", makedev(188, 0), TUsbAdapter{});
    const TPortIdentity Adapter = ReadTtyIdentity("ttyUSB0", Root);
    EXPECT_EQ(Adapter.Kind, TKind::Usb);
    EXPECT_EQ(Adapter.VendorId, "0403");
    EXPECT_EQ(Adapter.ProductId, "6001");
    EXPECT_EQ(Adapter.Interface, "00");
    EXPECT_EQ(Adapter.Serial, "A50285BI");
    EXPECT_EQ(Adapter.DevicePath, "devices/pci0000:00/0000:00:14.0/usb1/1-2");
    EXPECT_EQ(DescribeDevice(Adapter), "FT232R USB UART · FTDI · A50285BI");
    EXPECT_EQ(DeviceMark(Adapter), "0403:6001 A50285BI");

    struct TCase {
        const char* What;
        TUsbAdapter Other;
        bool Same;
    };
    TUsbAdapter OtherPort;
    OtherPort.UsbPort = "1-3";
    TUsbAdapter OtherSerial;
    OtherSerial.Serial = "B1";
    TUsbAdapter OtherProduct;
    OtherProduct.ProductId = "6015";
    TUsbAdapter OtherInterface;
    OtherInterface.Interface = "01";
    const TCase Cases[] = {
        {"the same adapter in another USB port", OtherPort, true},
        {"another adapter of the same kind", OtherSerial, false},
        {"another product", OtherProduct, false},
        {"another interface of the device", OtherInterface, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        QTemporaryDir OtherDir;
        TSysfsFixture Other(OtherDir.path().toStdString());
        Other.AddUsbTty("ttyUSB1", makedev(188, 1), Case.Other);
        EXPECT_EQ(SameDevice(Adapter, ReadTtyIdentity("ttyUSB1", Other.Root())), Case.Same);
    }
}

TEST_F(CommIdentity, AdapterWithoutSerialNumberIsKnownByItsUsbPort) {
    TUsbAdapter NoSerial;
    NoSerial.Serial.clear();
    Sys.AddUsbTty("ttyUSB0", makedev(188, 0), NoSerial);
    NoSerial.UsbPort = "1-3";
    Sys.AddUsbTty("ttyUSB1", makedev(188, 1), NoSerial);
    const TPortIdentity First = ReadTtyIdentity("ttyUSB0", Root);
    EXPECT_EQ(DeviceMark(First), "0403:6001");
    EXPECT_TRUE(SameDevice(First, ReadTtyIdentity("ttyUSB0", Root)));
    EXPECT_FALSE(SameDevice(First, ReadTtyIdentity("ttyUSB1", Root)));
}

TEST_F(CommIdentity, PlainPortIsKnownByItsDevicePath) {
    Sys.AddPlainTty("ttyS0", makedev(4, 64), "serial8250");
    Sys.AddPlainTty("ttyS1", makedev(4, 65), "serial8250");
    const TPortIdentity First = ReadTtyIdentity("ttyS0", Root);
    EXPECT_EQ(First.Kind, TKind::Device);
    EXPECT_EQ(First.DevicePath, "devices/platform/serial8250/tty/ttyS0");
    EXPECT_EQ(DescribeDevice(First), "");
    EXPECT_TRUE(SameDevice(First, ReadTtyIdentity("ttyS0", Root)));
    EXPECT_FALSE(SameDevice(First, ReadTtyIdentity("ttyS1", Root)));
    EXPECT_EQ(ReadTtyIdentity("ttyS9", Root).Kind, TKind::None);
    EXPECT_FALSE(SameDevice(ReadTtyIdentity("ttyS9", Root), ReadTtyIdentity("ttyS9", Root)));
}

TEST_F(CommIdentity, ReenumeratedAdapterIsFoundUnderItsNewName) {
    const std::string DevDir = Dir.path().toStdString() + "/dev";
    std::filesystem::create_directory(DevDir);
    Sys.AddUsbTty("ttyUSB0", makedev(188, 0), TUsbAdapter{});
    const TPortIdentity Lost = ReadTtyIdentity("ttyUSB0", Root);
    Sys.RemoveTty("ttyUSB0", makedev(188, 0));
    EXPECT_EQ(FindPortOf(Lost, Root, DevDir), "");
    TUsbAdapter Other;
    Other.Serial = "OTHER";
    Sys.AddUsbTty("ttyUSB0", makedev(188, 0), Other);
    Sys.AddUsbTty("ttyUSB1", makedev(188, 1), TUsbAdapter{});
    EXPECT_EQ(FindPortOf(Lost, Root, DevDir), "") << "no node in the device directory yet";
    std::ofstream(DevDir + "/ttyUSB1").put('\n');
    EXPECT_EQ(FindPortOf(Lost, Root, DevDir), DevDir + "/ttyUSB1");
}

// A multi-port adapter, as the Moxa UPort and Edgeport ones are: the driver puts its ports on one
// interface and numbers them. Each port is a device of its own, found again by its number.
TEST_F(CommIdentity, PortsOfAMultiPortAdapterAreDevicesOfTheirOwn) {
    const std::string DevDir = Dir.path().toStdString() + "/dev";
    std::filesystem::create_directory(DevDir);
    const TUsbAdapter Adapter = MultiPortAdapter("0");
    const TUsbAdapter SecondPort = MultiPortAdapter("1");
    Sys.AddUsbTty("ttyUSB0", makedev(188, 0), Adapter);
    Sys.AddUsbTty("ttyUSB1", makedev(188, 1), SecondPort);
    const TPortIdentity First = ReadTtyIdentity("ttyUSB0", Root);
    const TPortIdentity Second = ReadTtyIdentity("ttyUSB1", Root);
    EXPECT_EQ(First.Interface, Second.Interface) << "one interface";
    EXPECT_EQ(First.DevicePath, Second.DevicePath) << "one USB device";
    EXPECT_EQ(First.PortNumber, "0");
    EXPECT_EQ(Second.PortNumber, "1");
    EXPECT_FALSE(SameDevice(First, Second));
    EXPECT_FALSE(SameDevice(Second, First));
    EXPECT_TRUE(SameDevice(Second, ReadTtyIdentity("ttyUSB1", Root)));
    EXPECT_EQ(DeviceMark(First), "110a:1250 TAGDB1002") << "the first port reads as before";
    EXPECT_EQ(DeviceMark(Second), "110a:1250 TAGDB1002 port 1");
    EXPECT_EQ(DescribeDevice(First), "UPort 1250 · Moxa · TAGDB1002");
    EXPECT_EQ(DescribeDevice(Second), "UPort 1250 · Moxa · TAGDB1002 · port 1");

    // Plugged in again, its ports come back in another order of names.
    Sys.RemoveTty("ttyUSB0", makedev(188, 0));
    Sys.RemoveTty("ttyUSB1", makedev(188, 1));
    Sys.AddUsbTty("ttyUSB2", makedev(188, 2), SecondPort);
    Sys.AddUsbTty("ttyUSB3", makedev(188, 3), Adapter);
    std::ofstream(DevDir + "/ttyUSB2").put('\n');
    std::ofstream(DevDir + "/ttyUSB3").put('\n');
    EXPECT_EQ(FindPortOf(Second, Root, DevDir), DevDir + "/ttyUSB2");
    EXPECT_EQ(FindPortOf(First, Root, DevDir), DevDir + "/ttyUSB3");
}

// A pseudo-terminal reads as one unless sysfs lists its number (then it plays an adapter here).
TEST_F(CommIdentity, PortPathLeadsThroughTheDeviceNumber) {
    TPtyDevice Pty;
    ASSERT_TRUE(Pty.Valid());
    EXPECT_EQ(ReadPortIdentity(Pty.SlavePath(), Root).Kind, TKind::Pty);
    Sys.AddUsbTty("ttyUSB0", DeviceOf(Pty.SlavePath()), TUsbAdapter{});
    const TPortIdentity Adapter = ReadPortIdentity(Pty.SlavePath(), Root);
    EXPECT_EQ(Adapter.Kind, TKind::Usb);
    EXPECT_TRUE(SameDevice(Adapter, ReadTtyIdentity("ttyUSB0", Root)));
    EXPECT_FALSE(Adapter.ThroughLink);
    EXPECT_EQ(ReadPortIdentity(Dir.path().toStdString() + "/missing", Root).Kind, TKind::None);
    EXPECT_EQ(ReadPortIdentity("/dev/null", Root).Kind, TKind::None) << "no tty";
}

// A name that led to a USB adapter when it was looked at, and to another device since.
class CommIdentitySwap : public CommIdentity {
protected:
    // The identity looked at, before the swap.
    TPortIdentity LookThenSwap() {
        Sys.AddUsbTty("ttyUSB0", DeviceOf(Adapter.SlavePath()), TUsbAdapter{});
        std::filesystem::create_symlink(Adapter.SlavePath(), Link);
        const TPortIdentity Looked = ReadPortIdentity(Link, Root);
        std::filesystem::remove(Link);
        std::filesystem::create_symlink(Other.SlavePath(), Link);
        return Looked;
    }

    TPtyDevice Adapter;
    TPtyDevice Other; // a pseudo-terminal that sysfs does not list
    std::string Link = Dir.path().toStdString() + "/port";
};

// What an open reached is told by its descriptor, whatever the name leads to by then.
TEST_F(CommIdentitySwap, OpenDescriptorTellsWhatWasOpened) {
    ASSERT_TRUE(Adapter.Valid() && Other.Valid());
    const TPortIdentity Looked = LookThenSwap();

    const TPortIdentity Opened = ReadOpenPortIdentity(Adapter.Slave(), Link, Root);
    EXPECT_EQ(Opened.Kind, TKind::Usb);
    EXPECT_TRUE(SameDevice(Opened, Looked));
    EXPECT_EQ(Opened.Number, DeviceOf(Adapter.SlavePath()));
    EXPECT_TRUE(Opened.ThroughLink) << "the link is the name's";
    EXPECT_EQ(ReadOpenPortIdentity(Other.Slave(), Link, Root).Kind, TKind::Pty);

    struct TCase {
        const char* What;
        TPortIdentity Expected;
        int Fd;
        bool Taken;
    };
    const TPortIdentity OtherPty = ReadPortIdentity(Other.SlavePath(), Root);
    const TCase Cases[] = {
        {"the adapter expected", Looked, Adapter.Slave(), true},
        {"another device at the name since", Looked, Other.Slave(), false},
        {"the pseudo-terminal expected", OtherPty, Other.Slave(), true},
        {"a pseudo-terminal with another number", OtherPty, Adapter.Slave(), false},
        {"nothing expected: any", TPortIdentity{}, Other.Slave(), true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        EXPECT_EQ(OpenedAsExpected(Case.Expected, ReadOpenPortIdentity(Case.Fd, Link, Root)),
                  Case.Taken);
    }
}

// The device that came to the name between the look and the open is refused before the open
// touches it: its line stays as it was, and the port stays closed.
TEST_F(CommIdentitySwap, OpenRefusesADeviceItsCheckDoesNotTake) {
    ASSERT_TRUE(Adapter.Valid() && Other.Valid());
    const TPortIdentity Looked = LookThenSwap();
    termios Before{};
    ASSERT_EQ(tcgetattr(Other.Slave(), &Before), 0);
    cfsetspeed(&Before, B1200); // an open would set the port's own 9600
    ASSERT_EQ(tcsetattr(Other.Slave(), TCSANOW, &Before), 0);

    TComm Comm;
    Comm.SetCommName(Link);
    Comm.DeviceCheck = [&](int Fd) {
        return OpenedAsExpected(Looked, ReadOpenPortIdentity(Fd, Link, Root));
    };
    EXPECT_THROW(Comm.OpenPort(), EOtherDevice);
    EXPECT_EQ(Comm.PortHandle(), 0);
    termios After{};
    ASSERT_EQ(tcgetattr(Other.Slave(), &After), 0);
    EXPECT_EQ(cfgetospeed(&After), speed_t{B1200}) << "the other device's line was touched";

    std::filesystem::remove(Link);
    std::filesystem::create_symlink(Adapter.SlavePath(), Link);
    Comm.OpenPort();
    EXPECT_NE(Comm.PortHandle(), 0) << "the adapter expected is taken";
}

// The link a program makes anew for each new pseudo-terminal (velmora-device --link, socat
// link=) tells a new terminal under the name from an old number that another program got since.
TEST_F(CommIdentity, PseudoTerminalIsKnownByALinkMadeAnew) {
    const std::string Link = Dir.path().toStdString() + "/port";
    TPtyDevice First;
    std::filesystem::create_symlink(First.SlavePath(), Link);
    const TPortIdentity Then = ReadPortIdentity(Link, Root);
    EXPECT_EQ(Then.Kind, TKind::Pty);
    EXPECT_TRUE(Then.ThroughLink);
    EXPECT_FALSE(LinkMadeAnewToPty(Then, ReadPortIdentity(Link, Root)))
        << "the same link: its number may have gone to another program";
    EXPECT_FALSE(LinkMadeAnewToPty(Then, ReadPortIdentity(First.SlavePath(), Root)));

    TPtyDevice Second;
    std::filesystem::remove(Link);
    std::filesystem::create_symlink(Dir.path().toStdString() + "/nothing", Link);
    EXPECT_FALSE(LinkMadeAnewToPty(Then, ReadPortIdentity(Link, Root))) << "leads nowhere";
    std::filesystem::remove(Link);
    std::filesystem::create_symlink("/dev/null", Link);
    EXPECT_FALSE(LinkMadeAnewToPty(Then, ReadPortIdentity(Link, Root))) << "leads to no pty";
    std::filesystem::remove(Link);
    std::filesystem::create_symlink(Second.SlavePath(), Link);
    EXPECT_TRUE(LinkMadeAnewToPty(Then, ReadPortIdentity(Link, Root)));

    const TPortIdentity Bare = ReadPortIdentity(First.SlavePath(), Root);
    EXPECT_FALSE(LinkMadeAnewToPty(Bare, ReadPortIdentity(First.SlavePath(), Root)));
}

} // namespace

namespace {

// The console's ports, found by the device number of the node (also through a link) or, for a
// node sysfs does not list, by its name.
TEST_F(CommIdentity, ConsolePortsAreKnownByTheirTty) {
    TPtyDevice Device;
    Sys.AddPlainTty("ttyS0", DeviceOf(Device.SlavePath()), "serial8250");
    EXPECT_FALSE(IsConsolePort(Device.SlavePath(), Root)) << "no console entry";
    {
        std::filesystem::create_directories(Root + "/class/tty/console");
        std::ofstream(Root + "/class/tty/console/active") << "tty0 ttyS0\n";
    }
    EXPECT_EQ(ConsoleTtys(Root), (std::vector<std::string>{"tty0", "ttyS0"}));
    EXPECT_TRUE(IsConsolePort(Device.SlavePath(), Root));
    const std::string Link = Dir.path().toStdString() + "/port";
    std::filesystem::create_symlink(Device.SlavePath(), Link);
    EXPECT_TRUE(IsConsolePort(Link, Root));
    EXPECT_FALSE(IsConsolePort(Dir.path().toStdString() + "/ttyS1", Root));
    EXPECT_TRUE(IsConsolePort(Dir.path().toStdString() + "/ttyS0", Root)) << "by its name";

    TPtyDevice Other;
    EXPECT_FALSE(IsConsolePort(Other.SlavePath(), Root));
}

} // namespace
