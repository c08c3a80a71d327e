// The Telnet / RFC 2217 codec as a table: data bytes out of the server's stream whatever the read
// boundaries, the answers our side owes, and the com-port replies.
#include "TelnetCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Telnet;
using TBytesV = std::vector<uint8_t>;

// Copies the characters one for one, without a terminator. A literal passed here ends at its first
// zero byte, so rows that need 0 or 0xFF list their bytes in braces instead.
TBytesV B(const std::string& Text) {
    return TBytesV(Text.begin(), Text.end());
}

struct TDecodeCase {
    const char* What;
    // When true, TelnetOpening runs on the state before the first read and its bytes are thrown
    // away, so Answer lists only what TelnetDecode itself returns.
    bool AfterOpening;          // our opening went out first (options asked for)
    // Each inner list is one TelnetDecode call on the same state, so where a row splits its bytes
    // is part of what it checks.
    std::vector<TBytesV> Reads; // consecutive reads from the server
    TBytesV Data;               // all reads together
    TBytesV Answer;             // all reads together
    std::vector<TComPortReply> Replies;
};

// In the row with 0xFF doubled inside a reply, five IAC bytes stand before SE: the first four are
// two escaped pairs and give two value bytes, and the fifth joins SE to end the sub-negotiation.
// The value is therefore 0, 0, IAC, IAC.
const TDecodeCase DecodeCases[] = {
    {"plain data", true, {B("abc")}, B("abc"), {}, {}},
    {"escaped 0xFF is one data byte", true, {{'a', IAC, IAC, 'b'}}, {'a', IAC, 'b'}, {}, {}},
    {"run of escaped 0xFF", true, {{IAC, IAC, IAC, IAC, IAC, IAC}}, {IAC, IAC, IAC}, {}, {}},
    {"lone 0xFF at the end of a read", true, {{'a', IAC}, {IAC, 'b'}}, {'a', IAC, 'b'}, {}, {}},
    {"a read that is only the second 0xFF", true, {{IAC}, {IAC}, {'c'}}, {IAC, 'c'}, {}, {}},
    {"NOP and GA carry nothing", true, {{'a', IAC, 241, 'b', IAC, 249}}, B("ab"), {}, {}},
    {"agreement to what we asked gets no answer",
     true,
     {{IAC, DO, OptBinary, IAC, WILL, OptBinary, IAC, DO, OptComPort, IAC, WILL,
       OptSuppressGoAhead}},
     {},
     {},
     {}},
    {"the same offer twice gets no answer",
     true,
     {{IAC, WILL, OptBinary}, {IAC, WILL, OptBinary}},
     {},
     {},
     {}},
    {"without our opening, a request is agreed to once",
     false,
     {{IAC, DO, OptBinary, IAC, DO, OptBinary, IAC, WILL, OptSuppressGoAhead}},
     {},
     {IAC, WILL, OptBinary, IAC, DO, OptSuppressGoAhead},
     {}},
    {"an option we do not perform is refused", true, {{IAC, DO, 1}}, {}, {IAC, WONT, 1}, {}},
    {"an option the server would perform is refused",
     true,
     {{IAC, WILL, 1}},
     {},
     {IAC, DONT, 1},
     {}},
    {"a refused option asked for again and again is refused once",
     true,
     {{IAC, WILL, 99, IAC, DO, 98, IAC, WILL, 99, IAC, DO, 98}, {IAC, WILL, 99, IAC, DO, 98}},
     {},
     {IAC, DONT, 99, IAC, WONT, 98},
     {}},
    {"withdrawn after agreement is acknowledged",
     true,
     {{IAC, DO, OptBinary, IAC, DONT, OptBinary}},
     {},
     {IAC, WONT, OptBinary},
     {}},
    {"refused when asked gets no answer",
     true,
     {{IAC, DONT, OptComPort, IAC, WONT, OptBinary}},
     {},
     {},
     {}},
    {"command split between reads",
     true,
     {{'x', IAC}, {DO}, {1, 'y'}},
     B("xy"),
     {IAC, WONT, 1},
     {}},
    {"com-port reply",
     true,
     {{IAC, SB, OptComPort, 101, 0, 0, 0x25, 0x80, IAC, SE}},
     {},
     {},
     {{101, {0, 0, 0x25, 0x80}}}},
    {"com-port reply split over three reads, data around it",
     true,
     {{'a', IAC, SB, OptComPort}, {103, 3, IAC}, {SE, 'b'}},
     B("ab"),
     {},
     {{103, {3}}}},
    {"0xFF doubled inside a reply",
     true,
     {{IAC, SB, OptComPort, 101, 0, 0, IAC, IAC, IAC, IAC, IAC, SE}},
     {},
     {},
     {{101, {0, 0, IAC, IAC}}}},
    {"modem state", true, {{IAC, SB, OptComPort, 107, 0xB0, IAC, SE}}, {}, {}, {{107, {0xB0}}}},
    {"another option's sub-negotiation is dropped",
     true,
     {{IAC, SB, 24, 1, IAC, SE, 'z'}},
     B("z"),
     {},
     {}},
};

// Output of all reads is joined before comparing, so a row fixes the total result and not which
// read produced it.
TEST(TelnetCodec, DecodesWhateverTheReadBoundaries) {
    for (const TDecodeCase& Case : DecodeCases) {
        SCOPED_TRACE(Case.What);
        TTelnetState State;
        if (Case.AfterOpening)
            (void)TelnetOpening(State);
        TBytesV Data, Answer;
        std::vector<TComPortReply> Replies;
        // Taken by value because TelnetDecode writes the decoded data over its input, and the
        // table is const.
        for (TBytesV Read : Case.Reads) {
            const TTelnetDecoded Out = TelnetDecode(State, Read.data(), Read.size());
            // An assertion that stops the test, because the next line uses Count as an offset into
            // Read and a larger one would run past its end.
            ASSERT_LE(Out.Count, Read.size());
            // Only the first Count bytes are data; what follows them in the buffer is left over
            // from the raw input.
            Data.insert(Data.end(), Read.begin(), Read.begin() + static_cast<long>(Out.Count));
            Answer.insert(Answer.end(), Out.Answer.begin(), Out.Answer.end());
            Replies.insert(Replies.end(), Out.Replies.begin(), Out.Replies.end());
        }
        EXPECT_EQ(Data, Case.Data);
        EXPECT_EQ(Answer, Case.Answer);
        EXPECT_EQ(Replies, Case.Replies);
    }
}

// The expected value is two bytes short of TelnetMostSubBytes, as OptComPort and 101 come before
// it. The 1000 filler bytes exercise the cut only while that limit stays below 1002.
TEST(TelnetCodec, OverlongSubNegotiationIsCutAndDecodingGoesOn) {
    TTelnetState State;
    TBytesV Read{IAC, SB, OptComPort, 101};
    Read.insert(Read.end(), 1000, 7);
    Read.insert(Read.end(), {IAC, SE, 'k'});
    const TTelnetDecoded Out = TelnetDecode(State, Read.data(), Read.size());
    ASSERT_EQ(Out.Replies.size(), 1u);
    EXPECT_EQ(Out.Replies[0].Value.size(), TelnetMostSubBytes - 2);
    // The trailing 'k' arrives as data only if IAC SE is still recognised after the cut; it then
    // sits at the front of the buffer.
    ASSERT_EQ(Out.Count, 1u);
    EXPECT_EQ(Read[0], 'k');
}

// The bytes are compared in order, so rearranging the requests inside TelnetOpening fails here
// even if the same options are named.
TEST(TelnetCodec, OpeningAsksForBinarySuppressGoAheadAndOffersComPort) {
    TTelnetState State;
    EXPECT_EQ(TelnetOpening(State),
              (TBytesV{IAC, WILL, OptBinary, IAC, DO, OptBinary, IAC, WILL, OptSuppressGoAhead, IAC,
                       DO, OptSuppressGoAhead, IAC, WILL, OptComPort}));
}

// Four of the six bytes are 0xFF, so the wire form has ten.
TEST(TelnetCodec, EscapingDoublesEach0xFFAndDecodesBack) {
    const TBytesV Data{IAC, 1, IAC, IAC, 0, IAC};
    const TBytesV Wire = TelnetEscape(Data.data(), Data.size());
    EXPECT_EQ(Wire, (TBytesV{IAC, IAC, 1, IAC, IAC, IAC, IAC, 0, IAC, IAC}));
    // Decoding overwrites its buffer, so it works on a copy of the const Wire.
    TBytesV Back = Wire;
    TTelnetState State;
    const TTelnetDecoded Out = TelnetDecode(State, Back.data(), Back.size());
    // Cuts the ten-byte buffer to the six decoded bytes before comparing.
    Back.resize(Out.Count);
    EXPECT_EQ(Back, Data);
}

TEST(TelnetCodec, ComPortCommands) {
    // 115200 = 0x0001C200, most significant byte first.
    EXPECT_EQ(ComPortCommand(SetBaudRate, BaudRateValue(115200)),
              (TBytesV{IAC, SB, OptComPort, 1, 0x00, 0x01, 0xC2, 0x00, IAC, SE}));
    // A value byte 0xFF is doubled inside the sub-negotiation.
    EXPECT_EQ(ComPortCommand(SetBaudRate, BaudRateValue(0x00FF0102)),
              (TBytesV{IAC, SB, OptComPort, 1, 0x00, IAC, IAC, 0x01, 0x02, IAC, SE}));
    // The parity value is a single byte, given directly rather than through BaudRateValue, which
    // yields four.
    EXPECT_EQ(ComPortCommand(SetParity, {3}), (TBytesV{IAC, SB, OptComPort, 3, 3, IAC, SE}));
}

} // namespace
