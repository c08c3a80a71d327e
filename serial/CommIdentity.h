#pragma once
// What identifies the device behind a port name, so that a port whose device went away is opened
// again only on that same device, wherever it comes back.
//
// Read from sysfs under a root that tests point at a fixture tree: the node's device number leads
// through <root>/dev/char/MAJOR:MINOR to the tty, whose "device" link leads to the hardware. A USB
// serial device is known by its vendor and product id, its interface number, the number of the
// port on that interface (the ports of a multi-port adapter may share one) and, when it has one,
// its serial number (a device without one by the USB port it sits in); any other port with a
// sysfs device by that device's path.
//
// The node a name leads to may change between a look and an open: what was opened is told by the
// open descriptor (ReadOpenPortIdentity), and checked against the device expected before the
// port is used. A pseudo-terminal has no identity: its number is reused by
// every new terminal. It can only be known by the symbolic link it was reached through, made anew
// (another inode, or the same number changed since) by the program that makes a new
// pseudo-terminal under that name.

#include <string>
#include <sys/types.h>
#include <time.h>
#include <vector>

struct TPortIdentity {
    enum class TKind { None, Device, Usb, Pty };
    TKind Kind = TKind::None;
    std::string DevicePath; // the sysfs device, relative to the root (Device and Usb)
    // Usb only: ids as four hex digits, the interface number as sysfs gives it, the serial number
    // empty when the device has none, and the names it gives itself.
    std::string VendorId;
    std::string ProductId;
    std::string Interface;
    std::string PortNumber; // the driver's port_number; empty where it has none
    std::string Serial;
    std::string Manufacturer;
    std::string Product;
    // The tty's device number (any kind); 0 when the name leads to no character device.
    dev_t Number = 0;
    // The name is a symbolic link (any kind): its inode and its change time, since a file system
    // may give a link made anew the inode number of the one removed just before.
    bool ThroughLink = false;
    dev_t LinkDevice = 0;
    ino_t LinkInode = 0;
    timespec LinkChanged{};
};

// The identity of the device that Path leads to now; Kind None when Path leads to no tty node.
TPortIdentity ReadPortIdentity(const std::string& Path, const std::string& SysRoot = "/sys");
// The identity of what an open descriptor Fd reached, Path being the name it was opened by (for
// the link): its device number from the descriptor, resolved to the terminal it stands for where
// it is a stand-in such as /dev/tty.
TPortIdentity ReadOpenPortIdentity(int Fd, const std::string& Path,
                                   const std::string& SysRoot = "/sys");
// The identity of the tty that sysfs lists as <root>/class/tty/<TtyName>.
TPortIdentity ReadTtyIdentity(const std::string& TtyName, const std::string& SysRoot = "/sys");

// Whether two identities name the same device: only Device and Usb identities can.
bool SameDevice(const TPortIdentity& A, const TPortIdentity& B);

// Whether an open reached the device Expected (Opened read from its descriptor): a device with an
// identity only the same device, a pseudo-terminal only the one with Expected's number; where
// nothing is expected (Kind None), any.
bool OpenedAsExpected(const TPortIdentity& Expected, const TPortIdentity& Opened);

// Whether Now, read for the same name as Then, is a pseudo-terminal reached through a link that
// was made anew since Then: a program made a new pseudo-terminal under the name.
bool LinkMadeAnewToPty(const TPortIdentity& Then, const TPortIdentity& Now);

// The device as the port list describes it: product, manufacturer and serial number of a USB
// device ("FT232R USB UART · FTDI · A50285BI"), and for a port of a multi-port one other than
// its first the driver's port number ("… · port 1", counted from 0); empty for other ports.
std::string DescribeDevice(const TPortIdentity& Identity);
// The device as a short mark: "vendor:product serial" for USB (and " port N" for a port other
// than the first), the sysfs path otherwise.
std::string DeviceMark(const TPortIdentity& Identity);

// The node under DevDir of a tty that sysfs lists under SysRoot with the identity Wanted; empty
// when none is there.
std::string FindPortOf(const TPortIdentity& Wanted, const std::string& SysRoot = "/sys",
                       const std::string& DevDir = "/dev");
