#pragma once
// A sysfs tree in a directory of its own, as the port identity reads it: ttys listed under
// class/tty and dev/char, USB serial adapters and plain ports behind them. A tty may be given the
// device number of a pseudo-terminal, so that a test opens the pseudo-terminal and the program
// takes it for the adapter.

#include <string>
#include <sys/types.h>

struct TUsbAdapter {
    std::string VendorId = "0403";
    std::string ProductId = "6001";
    std::string Serial = "A50285BI";
    std::string Manufacturer = "FTDI";
    std::string Product = "FT232R USB UART";
    std::string Interface = "00";
    // The driver's number of the port on its interface: a multi-port adapter has several ports
    // on one interface. Empty: no port_number (a driver that gives none, such as cdc_acm).
    std::string PortNumber = "0";
    std::string UsbPort = "1-2"; // where it is plugged in
};

// A port of a two-port adapter (a Moxa UPort 1250) whose driver puts both ports on one interface
// and tells them apart by their port number.
TUsbAdapter MultiPortAdapter(const std::string& PortNumber);

class TSysfsFixture {
public:
    explicit TSysfsFixture(std::string Root); // Root exists and is empty
    const std::string& Root() const { return FRoot; }

    // A tty named TtyName with device number Device, behind the adapter.
    void AddUsbTty(const std::string& TtyName, dev_t Device, const TUsbAdapter& Adapter);
    // A tty with a device that is no USB one, at devices/platform/<DeviceName>.
    void AddPlainTty(const std::string& TtyName, dev_t Device, const std::string& DeviceName);
    // The tty goes from class/tty and dev/char (its device stays, as an unplugged one leaves no
    // trace that matters).
    void RemoveTty(const std::string& TtyName, dev_t Device);

private:
    void ListTty(const std::string& TtyName, dev_t Device, const std::string& TtyDir);

    std::string FRoot;
};
