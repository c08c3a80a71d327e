/*
 * Decides whether a port path leads to a kernel console by reducing it to a tty name and looking
 * that up among the active ones. The device number comes first, as it holds whatever the node is
 * called.
 */
#include "CommConsole.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {

// The tty's name as sysfs lists it for the node's device number; empty when it is not listed.
std::string ListedTtyName(const struct stat& Info, const std::string& SysRoot) {
    // Device 4:64 is looked up as <root>/dev/char/4:64, a link whose last component is the name,
    // ttyS0.
    const fs::path Entry = SysRoot + "/dev/char/" + std::to_string(major(Info.st_rdev)) + ":" +
                           std::to_string(minor(Info.st_rdev));
    std::error_code Error;
    const fs::path Target = fs::read_symlink(Entry, Error);
    return Error ? std::string() : Target.filename().string();
}

} // namespace

std::vector<std::string> ConsoleTtys(const std::string& SysRoot) {
    std::ifstream Active(SysRoot + "/class/tty/console/active");
    std::vector<std::string> Names;
    std::string Name;
    while (Active >> Name) {
        Names.push_back(Name);
    }
    return Names;
}

bool IsConsolePort(const std::string& Path, const std::string& SysRoot) {
    const std::vector<std::string> Console = ConsoleTtys(SysRoot);
    if (Console.empty()) {
        return false;
    }
    std::string Name;
    struct stat Info {};
    if (stat(Path.c_str(), &Info) == 0 && S_ISCHR(Info.st_mode)) {
        Name = ListedTtyName(Info, SysRoot);
    }
    if (Name.empty()) {
        std::error_code Error;
        // A path that cannot be resolved is judged by its own last component, so a missing
        // /dev/ttyS0 still matches "ttyS0".
        const fs::path Real = fs::canonical(Path, Error);
        Name = (Error ? fs::path(Path) : Real).filename().string();
    }
    return std::find(Console.begin(), Console.end(), Name) != Console.end();
}
