/*
 * Builds a small sysfs tree under FRoot: device directories with attribute files, and links to
 * them from class/tty and dev/char. AddUsbTty and AddPlainTty lay out the device side, then
 * ListTty writes the device number and makes the links. RemoveTty takes away only those two links,
 * so the same tty can be added again.
 */
#include "SysfsFixture.h"

#include <filesystem>
#include <fstream>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {

void WriteAttribute(const fs::path& File, const std::string& Value) {
    std::ofstream(File) << Value << "\n";
}

std::string DeviceNumber(dev_t Device) {
    // Major 136 and minor 3 give 136:3, the form used both in the dev file and as the link name
    // under dev/char.
    return std::to_string(major(Device)) + ":" + std::to_string(minor(Device));
}

} // namespace

TUsbAdapter MultiPortAdapter(const std::string& PortNumber) {
    TUsbAdapter Port;
    Port.VendorId = "110a";
    Port.ProductId = "1250";
    Port.Manufacturer = "Moxa";
    Port.Product = "UPort 1250";
    Port.Serial = "TAGDB1002";
    Port.PortNumber = PortNumber;
    return Port;
}

TSysfsFixture::TSysfsFixture(std::string Root) : FRoot(std::move(Root)) {
    fs::create_directories(FRoot + "/class/tty");
    fs::create_directories(FRoot + "/dev/char");
}

void TSysfsFixture::AddUsbTty(const std::string& TtyName, dev_t Device,
                              const TUsbAdapter& Adapter) {
    const fs::path Usb = FRoot + "/devices/pci0000:00/0000:00:14.0/usb1/" + Adapter.UsbPort;
    // The default adapter gives 1-2/1-2:1.00, and ttys with the same UsbPort and Interface share
    // these directories.
    const fs::path Interface = Usb / (Adapter.UsbPort + ":1." + Adapter.Interface);
    const fs::path Port = Interface / TtyName; // the USB serial driver's port
    fs::create_directories(Port / "tty" / TtyName);
    WriteAttribute(Usb / "idVendor", Adapter.VendorId);
    WriteAttribute(Usb / "idProduct", Adapter.ProductId);
    if (!Adapter.Serial.empty())
        WriteAttribute(Usb / "serial", Adapter.Serial);
    WriteAttribute(Usb / "manufacturer", Adapter.Manufacturer);
    WriteAttribute(Usb / "product", Adapter.Product);
    WriteAttribute(Interface / "bInterfaceNumber", Adapter.Interface);
    if (!Adapter.PortNumber.empty())
        WriteAttribute(Port / "port_number", Adapter.PortNumber);
    ListTty(TtyName, Device, (Port / "tty" / TtyName).string());
}

void TSysfsFixture::AddPlainTty(const std::string& TtyName, dev_t Device,
                                const std::string& DeviceName) {
    const fs::path Platform = FRoot + "/devices/platform/" + DeviceName;
    fs::create_directories(Platform / "tty" / TtyName);
    ListTty(TtyName, Device, (Platform / "tty" / TtyName).string());
}

void TSysfsFixture::ListTty(const std::string& TtyName, dev_t Device, const std::string& TtyDir) {
    std::error_code Ignored;
    WriteAttribute(fs::path(TtyDir) / "dev", DeviceNumber(Device));
    fs::remove(fs::path(TtyDir) / "device", Ignored);
    // The target is read from the tty's own directory: from ttyUSB0/tty/ttyUSB0 two steps up lead
    // to the outer ttyUSB0, the port.
    fs::create_directory_symlink("../..", fs::path(TtyDir) / "device");
    // Creating a link over an existing one fails, so old ones go first; this lets a tty move to
    // another adapter.
    fs::remove(FRoot + "/class/tty/" + TtyName, Ignored);
    fs::remove(FRoot + "/dev/char/" + DeviceNumber(Device), Ignored);
    // The links hold TtyDir as it stands, so FRoot has to be an absolute path for them to resolve.
    fs::create_directory_symlink(TtyDir, FRoot + "/class/tty/" + TtyName);
    fs::create_directory_symlink(TtyDir, FRoot + "/dev/char/" + DeviceNumber(Device));
}

// Device must be the number the tty was added with, since it names the dev/char link.
void TSysfsFixture::RemoveTty(const std::string& TtyName, dev_t Device) {
    std::error_code Ignored;
    fs::remove(FRoot + "/class/tty/" + TtyName, Ignored);
    fs::remove(FRoot + "/dev/char/" + DeviceNumber(Device), Ignored);
}
