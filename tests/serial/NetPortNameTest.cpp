// Names of network ports: which names are read as one, and their parts.
#include "NetPortName.h"
#include "CommPortName.h"

#include <gtest/gtest.h>

namespace {

struct TNameCase {
    const char* Name;
    bool Network;    // IsNetPortName
    bool WellFormed; // ParseNetPortName gives parts
    // Kind, Host and Port count only in rows with WellFormed set; the others hold fillers that are
    // never compared.
    TNetPortName::TKind Kind;
    const char* Host;
    uint16_t Port;
};

using K = TNetPortName::TKind;

// The port rows sit on both sides of the limit: 65535 parses, 65536 does not.
const TNameCase NameCases[] = {
    {"rfc2217://127.0.0.1:2217", true, true, K::Rfc2217, "127.0.0.1", 2217},
    {"RFC2217://board-7.lab:4001", true, true, K::Rfc2217, "board-7.lab", 4001},
    {"tcp://localhost:65535", true, true, K::Tcp, "localhost", 65535},
    {"tcp://[::1]:23", true, true, K::Tcp, "::1", 23},
    {"rfc2217://[fe80::1]:1", true, true, K::Rfc2217, "fe80::1", 1},
    {"rfc2217://127.0.0.1:2217 ", true, true, K::Rfc2217, "127.0.0.1", 2217}, // blank around
    {" tcp://host:23\t", true, true, K::Tcp, "host", 23},
    {"tcp://::1:23", true, false, K::Tcp, "", 0}, // IPv6 needs brackets
    {"tcp://host:0", true, false, K::Tcp, "", 0}, // no port 0
    {"tcp://host:65536", true, false, K::Tcp, "", 0},
    {"tcp://host:", true, false, K::Tcp, "", 0},
    {"tcp://host", true, false, K::Tcp, "", 0},
    {"tcp://:23", true, false, K::Tcp, "", 0},
    {"rfc2217://[]:23", true, false, K::Rfc2217, "", 0},
    {"rfc2217://ho st:23", true, false, K::Rfc2217, "", 0},
    {"tcp://host:23x", true, false, K::Tcp, "", 0},
    {"/dev/ttyUSB0", false, false, K::Tcp, "", 0},
    {"COM1", false, false, K::Tcp, "", 0},
    {"ttyS0", false, false, K::Tcp, "", 0},
    {"rfc2217:/host:1", false, false, K::Tcp, "", 0},
};

TEST(NetPortName, NamesAndTheirParts) {
    for (const TNameCase& Case : NameCases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(IsNetPortName(Case.Name), Case.Network);
        const std::optional<TNetPortName> Parsed = ParseNetPortName(Case.Name);
        // A mismatch here ends the whole test, so later rows go unchecked; the EXPECT checks let
        // the loop go on.
        ASSERT_EQ(Parsed.has_value(), Case.WellFormed);
        // Malformed rows stop here, since an empty optional must not be dereferenced below.
        if (!Parsed)
            continue;
        EXPECT_EQ(Parsed->Kind, Case.Kind);
        EXPECT_EQ(Parsed->Host, Case.Host);
        EXPECT_EQ(Parsed->Port, Case.Port);
    }
}

} // namespace
