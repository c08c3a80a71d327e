// velmora-device: a virtual serial device to try Velmora without hardware.

#include "DeviceOptionsUnit.h"
#include "VirtualDeviceUnit.h"

#include <csignal>
#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    const TDeviceOptions Options =
        ParseDeviceOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (Options.Action) {
    case TDeviceAction::ShowHelp:
    case TDeviceAction::ShowVersion:
        std::fputs(Options.Text.c_str(), stdout);
        return 0;
    case TDeviceAction::Fail:
        std::fputs(Options.Text.c_str(), stderr);
        return 2;
    case TDeviceAction::Run:
        break;
    }
    // A closed standard output fails the print below instead of killing the device.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        TVirtualDevice Device(Options);
        Device.Open();
        // The first line is the port to open; whoever started us may be waiting for it.
        if (std::printf("%s\n", Device.PortPath().c_str()) < 0 || std::fflush(stdout) != 0) {
            std::fputs("velmora-device: cannot print the port's path\n", stderr);
            return 1;
        }
        Device.Run();
        return 0;
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "velmora-device: %s\n", Error.what());
        return 1;
    }
}
