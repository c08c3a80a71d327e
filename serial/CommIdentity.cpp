/*
 * Finds out from sysfs which device stands behind a serial port, and compares such findings so
 * that a device can be recognised under another tty name. An identity is read from a path, an open
 * descriptor or a tty name; all three ways lead to ReadTtyDir, which climbs the device tree
 * towards a USB device. SameDevice holds the rule for equality that OpenedAsExpected and
 * FindPortOf build on. Failed reads raise nothing here: they leave the fields concerned unfilled.
 */
#include "CommIdentity.h"

#include "CommSession.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {

// Unix98 pseudo-terminal slaves: majors 136 to 143.
constexpr unsigned FirstPtyMajor = 136;
constexpr unsigned PtyMajors = 8;

bool IsPtyDevice(dev_t Device) {
    return major(Device) >= FirstPtyMajor && major(Device) < FirstPtyMajor + PtyMajors;
}

// The first line of a sysfs attribute; empty when there is none.
std::string ReadAttribute(const fs::path& File) {
    // A file that cannot be opened makes getline fail and leaves Line empty, which is how optional
    // attributes such as a serial number come out as absent.
    std::ifstream In(File);
    std::string Line;
    std::getline(In, Line);
    return Line;
}

// Which port of a multi-port adapter, for a port other than the first (whose name reads as a
// single-port adapter's); empty otherwise.
std::string PortSuffix(const TPortIdentity& Identity, const char* Lead) {
    if (Identity.PortNumber.empty() || Identity.PortNumber == "0") {
        return {};
    }
    return Lead + Identity.PortNumber;
}

bool HasAttribute(const fs::path& Dir, const char* Name) {
    std::error_code Error;
    return fs::is_regular_file(Dir / Name, Error);
}

// Works on the text of the paths alone, so both must already be canonical. With root /sys,
// /sys/devices/x/1-2 becomes devices/x/1-2, which does not depend on where the tree is mounted.
std::string RelativeTo(const fs::path& Path, const fs::path& Root) {
    return Path.lexically_relative(Root).generic_string();
}

// Replaces the tty's own path in DevicePath with that of the USB device, which names the socket it
// is plugged into and not the tty number it was given.
void ReadUsbDevice(const fs::path& Dir, const fs::path& Root, TPortIdentity& Identity) {
    Identity.Kind = TPortIdentity::TKind::Usb;
    Identity.DevicePath = RelativeTo(Dir, Root);
    Identity.VendorId = ReadAttribute(Dir / "idVendor");
    Identity.ProductId = ReadAttribute(Dir / "idProduct");
    Identity.Serial = ReadAttribute(Dir / "serial");
    Identity.Manufacturer = ReadAttribute(Dir / "manufacturer");
    Identity.Product = ReadAttribute(Dir / "product");
}

// A tty's sysfs directory (a class device): its own path for a port with a device behind it,
// and for a USB one the interface and the USB device above it.
void ReadTtyDir(const fs::path& TtyDir, const std::string& SysRoot, TPortIdentity& Identity) {
    std::error_code Error;
    // Entries under class/tty and dev/char are links into the device tree. They are resolved first
    // because the climb below compares directories with Root.
    const fs::path Root = fs::canonical(SysRoot, Error);
    const fs::path Tty = fs::canonical(TtyDir, Error);
    if (Error || !fs::exists(TtyDir / "device", Error)) {
        return; // no device behind it: a virtual terminal, a console
    }
    const fs::path Device = fs::canonical(TtyDir / "device", Error);
    if (Error) {
        return;
    }
    // Holds for a port with no USB device above it; ReadUsbDevice overwrites both fields when the
    // climb finds one.
    Identity.Kind = TPortIdentity::TKind::Device;
    Identity.DevicePath = RelativeTo(Tty, Root);
    // Climbs from the device towards the root. For .../1-2/1-2:1.0/ttyUSB0 it meets port_number in
    // ttyUSB0, bInterfaceNumber in 1-2:1.0 and idVendor in 1-2. The has_relative_path test ends
    // the loop at "/", whose parent is itself.
    for (fs::path Dir = Device; Dir != Root && Dir.has_relative_path(); Dir = Dir.parent_path()) {
        // A USB serial driver's port lies below its interface.
        if (Identity.Interface.empty() && Identity.PortNumber.empty() &&
            HasAttribute(Dir, "port_number")) {
            Identity.PortNumber = ReadAttribute(Dir / "port_number");
        }
        if (Identity.Interface.empty() && HasAttribute(Dir, "bInterfaceNumber")) {
            Identity.Interface = ReadAttribute(Dir / "bInterfaceNumber");
        }
        // The nearest USB device ends the climb; going on would reach the hubs above it, which
        // have an idVendor too.
        if (HasAttribute(Dir, "idVendor")) {
            ReadUsbDevice(Dir, Root, Identity);
            return;
        }
    }
}

// A sysfs entry name cannot contain "/", so "a!b" there stands for the node a/b.
std::string NodeName(std::string TtyName) {
    std::replace(TtyName.begin(), TtyName.end(), '!', '/');
    return TtyName;
}

// The symbolic link that Path is, if it is one.
void ReadLink(const std::string& Path, TPortIdentity& Identity) {
    // lstat looks at the link itself, where stat would follow it. The inode and change time are
    // kept so that LinkMadeAnewToPty can later tell this link from a replacement.
    struct stat Info {};
    if (lstat(Path.c_str(), &Info) == 0 && S_ISLNK(Info.st_mode)) {
        Identity.ThroughLink = true;
        Identity.LinkDevice = Info.st_dev;
        Identity.LinkInode = Info.st_ino;
        Identity.LinkChanged = Info.st_ctim;
    }
}

// The device with the number Number, as sysfs lists it under <root>/dev/char.
void ReadCharDevice(dev_t Number, const std::string& SysRoot, TPortIdentity& Identity) {
    Identity.Number = Number;
    const std::string CharEntry = SysRoot + "/dev/char/" + std::to_string(major(Number)) + ":" +
                                  std::to_string(minor(Number));
    ReadTtyDir(CharEntry, SysRoot, Identity);
    // Runs after ReadTtyDir because a pseudo-terminal has no device directory in sysfs: Kind is
    // still None then, and the major number decides.
    if (Identity.Kind == TPortIdentity::TKind::None && IsPtyDevice(Number)) {
        Identity.Kind = TPortIdentity::TKind::Pty;
    }
}

} // namespace

// A path that is missing or is no character device yields at most the link's details, without a
// device number.
TPortIdentity ReadPortIdentity(const std::string& Path, const std::string& SysRoot) {
    TPortIdentity Identity;
    ReadLink(Path, Identity);
    struct stat Info {};
    if (stat(Path.c_str(), &Info) == 0 && S_ISCHR(Info.st_mode)) {
        ReadCharDevice(Info.st_rdev, SysRoot, Identity);
    }
    return Identity;
}

// Asks the descriptor and not the path, so the answer concerns the device really opened even if
// the path has since come to lead elsewhere. A number from NamedTerminal takes precedence over the
// one fstat reports. Only the link details are read from Path.
TPortIdentity ReadOpenPortIdentity(int Fd, const std::string& Path, const std::string& SysRoot) {
    TPortIdentity Identity;
    ReadLink(Path, Identity);
    struct stat Info {};
    if (fstat(Fd, &Info) == 0 && S_ISCHR(Info.st_mode)) {
        ReadCharDevice(NamedTerminal(Fd).value_or(Info.st_rdev), SysRoot, Identity);
    }
    return Identity;
}

// Looks the tty up by name, without a node: Number and the link details are not filled, and a
// pseudo-terminal is not recognised as one.
TPortIdentity ReadTtyIdentity(const std::string& TtyName, const std::string& SysRoot) {
    TPortIdentity Identity;
    ReadTtyDir(SysRoot + "/class/tty/" + TtyName, SysRoot, Identity);
    return Identity;
}

// Two identities of kind None or Pty do not count as the same device, even when all their fields
// agree.
bool SameDevice(const TPortIdentity& A, const TPortIdentity& B) {
    using TKind = TPortIdentity::TKind;
    if (A.Kind != B.Kind || (A.Kind != TKind::Device && A.Kind != TKind::Usb)) {
        return false;
    }
    if (A.Kind == TKind::Device) {
        return A.DevicePath == B.DevicePath;
    }
    // Interface and port number are compared as well, since the ports of one adapter share its ids
    // and serial number. When only one side has a serial number, the comparison below fails; when
    // both have the same one, the device is recognised in another socket too.
    if (A.VendorId != B.VendorId || A.ProductId != B.ProductId || A.Interface != B.Interface ||
        A.PortNumber != B.PortNumber) {
        return false;
    }
    // Without a serial number, only the USB port it sits in tells two such devices apart.
    return A.Serial.empty() && B.Serial.empty() ? A.DevicePath == B.DevicePath
                                                : A.Serial == B.Serial;
}

// An expectation of kind None accepts whatever was opened, as there is nothing to hold it against.
// Pseudo-terminals are compared by device number here, because SameDevice rejects them.
bool OpenedAsExpected(const TPortIdentity& Expected, const TPortIdentity& Opened) {
    switch (Expected.Kind) {
    case TPortIdentity::TKind::None:
        return true;
    case TPortIdentity::TKind::Pty:
        return Opened.Kind == TPortIdentity::TKind::Pty && Opened.Number == Expected.Number;
    case TPortIdentity::TKind::Device:
    case TPortIdentity::TKind::Usb:
        break;
    }
    return SameDevice(Expected, Opened);
}

bool LinkMadeAnewToPty(const TPortIdentity& Then, const TPortIdentity& Now) {
    // An inode number can be reused after a link is deleted, so the change time, down to the
    // nanosecond, has to agree too. The terminal's number plays no part: a link made again to the
    // same pseudo-terminal still counts as new.
    const bool SameLink = Now.LinkInode == Then.LinkInode && Now.LinkDevice == Then.LinkDevice &&
                          Now.LinkChanged.tv_sec == Then.LinkChanged.tv_sec &&
                          Now.LinkChanged.tv_nsec == Then.LinkChanged.tv_nsec;
    return Then.ThroughLink && Now.ThroughLink && Now.Kind == TPortIdentity::TKind::Pty &&
           !SameLink;
}

// Joins the parts that are present: product P, no manufacturer, serial 123 and port number 1 give
// "P · 123 · port 1". The ids stand in only when all three texts are empty.
std::string DescribeDevice(const TPortIdentity& Identity) {
    if (Identity.Kind != TPortIdentity::TKind::Usb) {
        return {};
    }
    std::string Text;
    for (const std::string* Part : {&Identity.Product, &Identity.Manufacturer, &Identity.Serial}) {
        if (!Part->empty()) {
            Text += (Text.empty() ? "" : " · ") + *Part;
        }
    }
    if (Text.empty()) {
        Text = Identity.VendorId + ":" + Identity.ProductId;
    }
    return Text + PortSuffix(Identity, " · port ");
}

// Ids 1234 and 5678 with serial A1 and port number 1 give "1234:5678 A1 port 1". Without a serial
// number, equal devices in different sockets share one mark, unlike in SameDevice.
std::string DeviceMark(const TPortIdentity& Identity) {
    if (Identity.Kind != TPortIdentity::TKind::Usb) {
        return Identity.DevicePath;
    }
    const std::string Ids = Identity.VendorId + ":" + Identity.ProductId;
    return (Identity.Serial.empty() ? Ids : Ids + " " + Identity.Serial) +
           PortSuffix(Identity, " port ");
}

// Returns the first match in directory order, which is not sorted. A Wanted of kind None or Pty
// finds nothing.
std::string FindPortOf(const TPortIdentity& Wanted, const std::string& SysRoot,
                       const std::string& DevDir) {
    std::error_code Error;
    for (const fs::directory_entry& Entry : fs::directory_iterator(SysRoot + "/class/tty", Error)) {
        const std::string Name = Entry.path().filename().string();
        if (!SameDevice(Wanted, ReadTtyIdentity(Name, SysRoot))) {
            continue;
        }
        const std::string Node = DevDir + "/" + NodeName(Name);
        std::error_code NodeError;
        // A tty listed in sysfs may have no node in DevDir; the search then goes on to the next
        // entry.
        if (fs::exists(Node, NodeError)) {
            return Node;
        }
    }
    return {};
}
