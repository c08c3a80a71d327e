#include "NetPortName.h"

#include <cctype>
#include <charconv>

namespace {

// Only Text is folded, so Start must be lower case already, as both scheme constants are.
bool StartsWithIgnoringCase(const std::string& Text, const std::string& Start) {
    if (Text.size() < Start.size()) {
        return false;
    }
    for (size_t Index = 0; Index < Start.size(); ++Index) {
        if (std::tolower(static_cast<unsigned char>(Text[Index])) != Start[Index]) {
            return false;
        }
    }
    return true;
}

const std::string Rfc2217Scheme = "rfc2217://";
const std::string TcpScheme = "tcp://";

// from_chars skips no blanks and takes no plus sign, and End must reach Last: "80x" stops at the x
// and is refused, while "0080" gives 80.
std::optional<uint16_t> PortNumber(const std::string& Text) {
    unsigned Number = 0;
    const char* Last = Text.data() + Text.size();
    const auto [End, Error] = std::from_chars(Text.data(), Last, Number);
    if (Text.empty() || Error != std::errc() || End != Last || Number == 0 || Number > 65535) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(Number);
}

bool PlainHost(const std::string& Host) {
    if (Host.empty()) {
        return false;
    }
    for (const char C : Host) {
        const auto Byte = static_cast<unsigned char>(C);
        if (!std::isalnum(Byte) && C != '-' && C != '.' && C != '_') {
            return false;
        }
    }
    return true;
}

// Blanks around a name are no part of it: a name pasted or typed with one still opens.
std::string Trimmed(const std::string& Name) {
    const char* const Blanks = " \t\r\n";
    const size_t First = Name.find_first_not_of(Blanks);
    if (First == std::string::npos) {
        return {};
    }
    return Name.substr(First, Name.find_last_not_of(Blanks) - First + 1);
}

} // namespace

bool IsNetPortName(const std::string& Name) {
    const std::string Bare = Trimmed(Name);
    return StartsWithIgnoringCase(Bare, Rfc2217Scheme) || StartsWithIgnoringCase(Bare, TcpScheme);
}

std::optional<TNetPortName> ParseNetPortName(const std::string& Untrimmed) {
    const std::string Name = Trimmed(Untrimmed);
    TNetPortName Parsed;
    std::string Rest;
    if (StartsWithIgnoringCase(Name, Rfc2217Scheme)) {
        Rest = Name.substr(Rfc2217Scheme.size());
    } else if (StartsWithIgnoringCase(Name, TcpScheme)) {
        Parsed.Kind = TNetPortName::TKind::Tcp;
        Rest = Name.substr(TcpScheme.size());
    } else {
        return std::nullopt;
    }
    // The last colon, because an IPv6 host has its own: "[::1]:4000" gives "[::1]" and "4000".
    // Without a port, "[::1]" leaves "1]", which PortNumber refuses.
    const size_t Colon = Rest.rfind(':');
    if (Colon == std::string::npos) {
        return std::nullopt;
    }
    std::string Host = Rest.substr(0, Colon);
    const std::optional<uint16_t> Port = PortNumber(Rest.substr(Colon + 1));
    if (!Port) {
        return std::nullopt;
    }
    // The size test keeps a lone "[" from matching as both brackets, which would make size() - 2
    // wrap around.
    if (Host.size() >= 2 && Host.front() == '[' && Host.back() == ']') {
        Host = Host.substr(1, Host.size() - 2);
        if (Host.empty() ||
            Host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) {
            return std::nullopt;
        }
    } else if (!PlainHost(Host)) {
        return std::nullopt; // an IPv6 address without brackets, or stray characters
    }
    Parsed.Host = Host;
    Parsed.Port = *Port;
    return Parsed;
}
