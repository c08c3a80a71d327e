#include "MachinePorts.h"

#include "CommPortName.h"
#include "PtyDevice.h"

#include <map>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

// The kinds of serial port a machine has; a path is one of them with a number after it.
constexpr std::string_view PortKinds[] = {"/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM", "/dev/ttyAMA"};

bool IsNumber(std::string_view Text) {
    return !Text.empty() && Text.find_first_not_of("0123456789") == std::string_view::npos;
}

struct TMachinePorts {
    std::mutex Lock; // ports are looked at from the threads of some tests
    std::map<std::string, std::unique_ptr<TPtyDevice>> Devices;
};

TMachinePorts& Ports() {
    static TMachinePorts Instance; // lives until the program ends, with its pseudo-terminals
    return Instance;
}

} // namespace

bool IsMachinePortPath(const std::string& Path) {
    for (const std::string_view Kind : PortKinds) {
        if (std::string_view(Path).substr(0, Kind.size()) == Kind &&
            IsNumber(std::string_view(Path).substr(Kind.size())))
            return true;
    }
    return false;
}

TPtyDevice& MachinePort(const std::string& Path) {
    TMachinePorts& All = Ports();
    const std::lock_guard<std::mutex> Guard(All.Lock);
    std::unique_ptr<TPtyDevice>& Device = All.Devices[Path];
    if (!Device)
        Device = std::make_unique<TPtyDevice>();
    return *Device;
}

void MapMachinePorts() {
    SetPortPathResolver([](const std::string& Path) {
        return IsMachinePortPath(Path) ? MachinePort(Path).SlavePath() : Path;
    });
}
