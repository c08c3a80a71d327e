// What may stand where the device is to make its link.

#include "PortLinkUnit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The kernel's majors of pseudo-terminal slaves (/dev/pts/N).
constexpr unsigned PtySlaveMajorFirst = 136;
constexpr unsigned PtySlaveMajorCount = 8;

bool IsPtySlave(const struct stat& Info) {
    return S_ISCHR(Info.st_mode) && major(Info.st_rdev) >= PtySlaveMajorFirst &&
           major(Info.st_rdev) < PtySlaveMajorFirst + PtySlaveMajorCount;
}

bool IsNumber(const char* Name) {
    if (*Name == '\0')
        return false;
    for (; *Name != '\0'; ++Name)
        if (*Name < '0' || *Name > '9')
            return false;
    return true;
}

// The field tty_nr of /proc/PID/stat: the controlling terminal, 0 for none. The program's name
// in parentheses may hold blanks and parentheses, so the fields are counted after the last ')'.
bool ControllingTerminalIs(const std::string& ProcessDir, dev_t Device) {
    std::ifstream File(ProcessDir + "/stat");
    std::string Line;
    if (!std::getline(File, Line))
        return false;
    const size_t NameEnd = Line.rfind(')');
    if (NameEnd == std::string::npos)
        return false;
    char State = 0;
    long Parent = 0, Group = 0, Session = 0;
    unsigned long Terminal = 0;
    if (std::sscanf(Line.c_str() + NameEnd + 1, " %c %ld %ld %ld %lu", &State, &Parent, &Group,
                    &Session, &Terminal) != 5 ||
        Terminal == 0)
        return false;
    const dev_t Number = static_cast<dev_t>(Terminal);
    return major(Number) == major(Device) && minor(Number) == minor(Device);
}

bool HasOpen(const std::string& ProcessDir, dev_t Device) {
    const std::string FdDir = ProcessDir + "/fd";
    DIR* Dir = opendir(FdDir.c_str());
    if (Dir == nullptr)
        return false; // gone, or another user's: not ours to see
    bool Found = false;
    while (const dirent* Entry = readdir(Dir)) {
        struct stat Info {};
        if (IsNumber(Entry->d_name) && stat((FdDir + "/" + Entry->d_name).c_str(), &Info) == 0 &&
            S_ISCHR(Info.st_mode) && Info.st_rdev == Device) {
            Found = true;
            break;
        }
    }
    closedir(Dir);
    return Found;
}

} // namespace

bool TerminalHeld(dev_t Device) {
    DIR* Proc = opendir("/proc");
    if (Proc == nullptr)
        return true; // nothing to go by: take it as held
    bool Held = false;
    while (const dirent* Entry = readdir(Proc)) {
        if (!IsNumber(Entry->d_name))
            continue;
        const std::string ProcessDir = std::string("/proc/") + Entry->d_name;
        if (ControllingTerminalIs(ProcessDir, Device) || HasOpen(ProcessDir, Device)) {
            Held = true;
            break;
        }
    }
    closedir(Proc);
    return Held;
}

std::string LinkInTheWay(const std::string& LinkPath, const std::string& OwnPort) {
    struct stat Here {};
    if (lstat(LinkPath.c_str(), &Here) != 0)
        return std::strerror(errno);
    if (!S_ISLNK(Here.st_mode))
        return std::strerror(EEXIST);
    struct stat Target {};
    if (stat(LinkPath.c_str(), &Target) != 0)
        return errno == ENOENT ? "" : std::strerror(errno); // leads nowhere: a killed device's
    char Name[4096];
    const ssize_t Length = readlink(LinkPath.c_str(), Name, sizeof Name - 1);
    const std::string Leads = Length > 0 ? std::string(Name, static_cast<size_t>(Length)) : "?";
    if (!IsPtySlave(Target))
        return std::strerror(EEXIST) + std::string(" (a link to ") + Leads +
               ", which is no pseudo-terminal)";
    struct stat Own {};
    if (stat(OwnPort.c_str(), &Own) == 0 && Own.st_rdev == Target.st_rdev)
        return {};
    // Another user's processes are hidden in /proc: their terminal counts as held.
    if ((geteuid() != 0 && Target.st_uid != geteuid()) || TerminalHeld(Target.st_rdev))
        return std::strerror(EEXIST) + std::string(" (a link to ") + Leads +
               ", a pseudo-terminal that a program holds)";
    return {};
}
