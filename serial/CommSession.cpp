#include "CommSession.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// tty_nr, field 7, is the fifth field after the command name; the name is in parentheses and may
// itself hold blanks and parentheses, so the fields are counted from the last ')'.
constexpr int TtyFieldAfterName = 5;

bool IsProcessNumber(const char* Name) {
    if (*Name == '\0') {
        return false;
    }
    for (; *Name != '\0'; ++Name) {
        if (std::isdigit(static_cast<unsigned char>(*Name)) == 0) {
            return false;
        }
    }
    return true;
}

// The first line of a small /proc file; empty when it cannot be read (the process has ended).
std::string ReadStatLine(const std::string& Path) {
    const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) {
        return {};
    }
    char Buffer[1024];
    const ssize_t Got = read(Fd, Buffer, sizeof Buffer);
    close(Fd);
    return Got > 0 ? std::string(Buffer, static_cast<size_t>(Got)) : std::string();
}

// The kernel's encoding of a device number in tty_nr and TIOCGDEV: minor bits 0-7 and 20-31,
// major bits 8-19.
dev_t DecodeDevice(uint32_t Value) {
    const unsigned Major = (Value >> 8) & 0xfffU;
    const unsigned Minor = (Value & 0xffU) | ((Value >> 12) & 0xfff00U);
    return makedev(Major, Minor);
}

} // namespace

std::optional<dev_t> ControllingTerminalOf(std::string_view StatLine) {
    const size_t NameEnd = StatLine.rfind(')');
    if (NameEnd == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view Rest = StatLine.substr(NameEnd + 1);
    std::string_view Field;
    for (int Index = 0; Index < TtyFieldAfterName; ++Index) {
        const size_t Start = Rest.find_first_not_of(' ');
        if (Start == std::string_view::npos) {
            return std::nullopt;
        }
        Rest.remove_prefix(Start);
        const size_t End = std::min(Rest.find(' '), Rest.size());
        Field = Rest.substr(0, End);
        Rest.remove_prefix(End);
    }
    int64_t TtyNr = 0;
    const auto [End, Error] = std::from_chars(Field.data(), Field.data() + Field.size(), TtyNr);
    if (Error != std::errc() || End != Field.data() + Field.size() || TtyNr <= 0) {
        return std::nullopt;
    }
    return DecodeDevice(static_cast<uint32_t>(TtyNr));
}

bool IsSessionTerminal(dev_t Device, const std::string& ProcRoot) {
    DIR* Dir = opendir(ProcRoot.c_str());
    if (Dir == nullptr) {
        return false;
    }
    bool Found = false;
    while (!Found) {
        const dirent* Entry = readdir(Dir);
        if (Entry == nullptr) {
            break;
        }
        if (!IsProcessNumber(Entry->d_name)) {
            continue;
        }
        const std::optional<dev_t> Terminal =
            ControllingTerminalOf(ReadStatLine(ProcRoot + "/" + Entry->d_name + "/stat"));
        Found = Terminal && *Terminal == Device;
    }
    closedir(Dir);
    return Found;
}

bool IsStandInTerminal(dev_t Device) {
    return Device == makedev(5, 0) || Device == makedev(5, 1) || Device == makedev(4, 0);
}

std::optional<dev_t> NamedTerminal(int Fd) {
    unsigned int Value = 0;
    if (ioctl(Fd, TIOCGDEV, &Value) != 0) {
        return std::nullopt;
    }
    return DecodeDevice(Value);
}

std::optional<dev_t> TerminalBehind(dev_t Node, std::optional<dev_t> Named) {
    if (Named) {
        return Named;
    }
    if (IsStandInTerminal(Node)) {
        return std::nullopt;
    }
    return Node;
}
