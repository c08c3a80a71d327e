#pragma once
// Names of ports on other machines: "rfc2217://HOST:PORT" (Telnet with Com Port Control) and
// "tcp://HOST:PORT" (bytes as they are). HOST is a name, an IPv4 address or an IPv6 address in
// brackets; PORT is 1 to 65535. The scheme is read in any letter case.

#include <cstdint>
#include <optional>
#include <string>

struct TNetPortName {
    enum class TKind : uint8_t { Rfc2217, Tcp };
    TKind Kind = TKind::Rfc2217;
    std::string Host; // without the brackets of an IPv6 address
    uint16_t Port = 0;
};

// Whether Name starts with one of the two schemes: such a name never means a local device.
bool IsNetPortName(const std::string& Name);
// The parts of a well-formed name; nothing for a local name or a malformed one.
std::optional<TNetPortName> ParseNetPortName(const std::string& Name);

// Why a network port did not open, for a window to say it in its own language: the kind, the
// server as "HOST:PORT" where it matters, and the system's own text (strerror, gai_strerror)
// where one came with the failure.
struct TNetFailure {
    enum class TKind : uint8_t {
        None,
        NotAName,
        NoDescriptor,
        TimedOut,
        Cancelled,
        NameNotFound,
        LookupFailed,
        NoSocket,
        Refused,
        NoConnection,
        ClosedAtOnce
    };
    TKind Kind = TKind::None;
    std::string Place;
    std::string SystemText;
};
