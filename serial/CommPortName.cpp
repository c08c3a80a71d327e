/*
 * Turns a port name into a device path in two steps: PathOf applies the naming rules, then the
 * installed resolver, if there is one, may replace the result.
 */
#include "CommPortName.h"

#include <cctype>
#include <charconv>
#include <utility>

namespace {

bool StartsWithComIgnoringCase(const std::string& Name) {
    return Name.size() > 3 && std::toupper(static_cast<unsigned char>(Name[0])) == 'C' &&
           std::toupper(static_cast<unsigned char>(Name[1])) == 'O' &&
           std::toupper(static_cast<unsigned char>(Name[2])) == 'M';
}

// The n of "COMn", or 0 when Name is not of that form.
unsigned long ComNumber(const std::string& Name) {
    if (!StartsWithComIgnoringCase(Name)) {
        return 0;
    }
    const char* First = Name.data() + 3;
    const char* Last = Name.data() + Name.size();
    unsigned long Number = 0;
    const auto [End, Error] = std::from_chars(First, Last, Number);
    // What follows "COM" must be all digits with no leading zero: "COM3x", "COM0" and "COM01" give
    // 0, and PathOf then takes them as plain names under /dev/.
    if (Error != std::errc() || End != Last || *First == '0') {
        return 0;
    }
    return Number;
}

// Built on first use, so a resolver can be set even from another file's static initialiser.
TPortPathResolver& PathResolver() {
    static TPortPathResolver Instance;
    return Instance;
}

std::string PathOf(const std::string& Name) {
    if (Name.find('/') != std::string::npos) {
        return Name;
    }
    if (const unsigned long Number = ComNumber(Name); Number != 0) {
        return "/dev/ttyS" + std::to_string(Number - 1);
    }
    return "/dev/" + Name;
}

} // namespace

std::string CommPortPath(const std::string& Name) {
    const TPortPathResolver& Resolve = PathResolver();
    return Resolve ? Resolve(PathOf(Name)) : PathOf(Name);
}

void SetPortPathResolver(TPortPathResolver Resolver) {
    PathResolver() = std::move(Resolver);
}
