// Each format's reader against a table of inputs and the sets, names and counts they give.

#include "WaveParserUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

using TSets = std::vector<std::vector<double>>;

// What one case must leave in the store. Names left out go unchecked, but counts left out are
// still checked, as zero, so a case that expects a skipped line has to say so. NAN in a set stands
// for a value that must be missing.
struct TExpect {
    TExpect(TSets Sets, std::vector<std::string> Names = {}, uint64_t Skipped = 0,
            uint64_t Errors = 0)
        : Sets(std::move(Sets)), Names(std::move(Names)), Skipped(Skipped), Errors(Errors) {}
    TSets Sets;
    std::vector<std::string> Names; // first channels' names; empty: not checked
    uint64_t Skipped;
    uint64_t Errors;
};

// Goes through the store's whole width, not just the values expected, so a stray value in a
// further channel fails too. A failed ASSERT leaves this helper but not its caller, which goes on
// to its next case; the trace tells which case failed.
void CheckStore(const TWaveStore& Store, const TExpect& Expect, const std::string& Case) {
    SCOPED_TRACE(Case);
    ASSERT_EQ(Store.Size(), Expect.Sets.size());
    for (size_t Index = 0; Index < Expect.Sets.size(); ++Index) {
        const auto& Set = Expect.Sets[Index];
        ASSERT_GE(Store.Channels(), Set.size());
        for (size_t Channel = 0; Channel < Store.Channels(); ++Channel) {
            const double Value = Store.Value(Channel, Index);
            // NaN equals nothing, itself included, so a missing value needs its own check. With
            // three channels, an expected {NAN, 41} asks for NaN in channel 0, 41 in channel 1 and
            // NaN in channel 2, past the set's end.
            if (Channel < Set.size() && !std::isnan(Set[Channel]))
                EXPECT_EQ(Value, Set[Channel]) << "set " << Index << " channel " << Channel;
            else
                EXPECT_TRUE(std::isnan(Value)) << "set " << Index << " channel " << Channel;
        }
    }
    for (size_t Channel = 0; Channel < Expect.Names.size(); ++Channel)
        EXPECT_EQ(Store.Name(Channel), Expect.Names[Channel]);
    EXPECT_EQ(Store.Counts().Skipped, Expect.Skipped);
    EXPECT_EQ(Store.Counts().Errors, Expect.Errors);
}

struct TTextCase {
    const char* Name;
    // A std::string and not a C string: some inputs hold a zero byte and are built with their
    // length.
    std::string Input;
    TExpect Expect;
};

// Each case gets its own store and parser, since channel names, a header still waiting for its set
// and the counts would carry over to the next case. The clock has no marks; CheckStore doesn't
// look at times.
void CheckTextCases(std::span<const TTextCase> Cases) {
    for (const auto& Case : Cases) {
        TWaveStore Store;
        TTextWaveParser Parser(Store);
        TMarkClock Clock(nullptr, 0, 5);
        Parser.Feed(Case.Input, Clock);
        CheckStore(Store, Case.Expect, Case.Name);
    }
}

} // namespace

// A line with no number in it counts as skipped unless it becomes the header; a line with a number
// beside something unreadable, or with a number out of range, is an error. Neither gives a set,
// and no part of an error line is kept: "1.2.3,4" doesn't store the 4.
TEST(TextWaveParser, LinesGiveTheirValues) {
    const TTextCase Cases[] = {
        {"commas", "1,2,3\n", {{{1, 2, 3}}}},
        {"blanks tabs semicolons", "1 2\t3;4  5\n", {{{1, 2, 3, 4, 5}}}},
        {"signs decimals exponents", "-1.5,+2,3e2,.25,-4E-1\n", {{{-1.5, 2, 300, 0.25, -0.4}}}},
        {"CR LF and CR and LF", "1\r\n2\r3\n", {{{1}, {2}, {3}}}},
        {"CR LF gives no empty line", "1\r\n\r\n2\r\n", {{{1}, {2}}}},
        {"pairs name the channels", "temp:21.5,hum:40\n", {{{21.5, 40}}, {"temp", "hum"}}},
        {"pairs with = and blanks", "a=1 b=2\n", {{{1, 2}}, {"a", "b"}}},
        {"name: value with a blank", "speed: 7\n", {{{7}}, {"speed"}}},
        {"prefix of VOFA+", "channels:1,2,3\n", {{{1, 2, 3}}}},
        {"header names the channels", "x,y\n1,2\n", {{{1, 2}}, {"x", "y"}}},
        {"later line of names skipped", "1,2\nx,y\n", {{{1, 2}}, {"通道 1", "通道 2"}, 1}},
        // Two names for a set of one value: no header, and skipped as "ok" is.
        {"line without a number skipped", "hello world\n1\nok\n", {{{1}}, {"通道 1"}, 2}},
        // The error line ends the naming: "inf" is a skipped line.
        {"nan and inf are no numbers", "1,nan\ninf\n2,-inf\n", {{}, {}, 1, 2}},
        {"nan alone", "nan\n3\n", {{{3}}, {"nan"}, 0, 0}},
        {"1e308 refused", "1e308\n1,2\n", {{{1, 2}}, {}, 0, 1}},
        {"1e400 refused", "1e400,1\n", {{}, {}, 0, 1}},
        {"mixed text and number", "T=1 ok\n", {{}, {}, 0, 1}},
        {"binary bytes", std::string("\x01\x02\xff\x00,1\n", 7), {{}, {}, 0, 1}},
        {"binary without numbers",
         std::string("\x01\xfe\n1\n\x02\n", 7),
         {{{1}}, {"通道 1"}, 2, 0}},
        {"blank line ignored", "  \n1\n", {{{1}}}},
        {"plain decimals as written",
         "0.1,-0.7,5.,-.5,+.5,123456789012345,0.000000000000001\n",
         {{{0.1, -0.7, 5, -0.5, 0.5, 123456789012345, 0.000000000000001}}}},
        {"more digits than a double holds",
         "3.14159265358979323846,-0.1000000000000000055511\n",
         {{{3.14159265358979323846, -0.1000000000000000055511}}}},
        {"two points", "1.2.3,4\n", {{}, {}, 0, 1}},
        {"signs alone", "+,-,1\n", {{}, {}, 0, 1}},
        {"unfinished line waits", "1,2\n3,4", {{{1, 2}}}},
    };
    CheckTextCases(Cases);
}

// Decimals of every length and point position read exactly as from_chars reads them.
TEST(TextWaveParser, DecimalsReadAsFromChars) {
    // A fixed seed makes each run read the same lines. It must not be zero, because shifts and
    // xors of zero stay zero.
    uint64_t State = 88172645463325252ull;
    const auto Next = [&] {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        return State;
    };
    std::string Input;
    std::vector<double> Expected;
    for (int Index = 0; Index < 20000; ++Index) {
        // At most 17 digits, then cut to a random length of at least one: "12345" with a remainder
        // of 2 becomes "123".
        std::string Digits = std::to_string(Next() % 100'000'000'000'000'000ull);
        Digits.resize(1 + Next() % std::min<size_t>(Digits.size(), 18));
        // The two extra positions matter: 0 puts the point first (".123"), the digits' length puts
        // it last ("123."), and one more than the length leaves the number whole, without a point.
        const size_t Point = Next() % (Digits.size() + 2);
        if (Point <= Digits.size())
            Digits.insert(Point, ".");
        if (Digits == ".")
            Digits = "0.";
        // Only a minus is tried here, as from_chars takes no leading plus.
        const std::string Field = (Next() % 2 ? "-" : "") + Digits;
        double Value = 0;
        std::from_chars(Field.data(), Field.data() + Field.size(), Value);
        Expected.push_back(Value);
        Input += Field + "\n";
    }
    // The bound equals the number of lines. With a smaller one the oldest sets would be dropped,
    // and set and line would no longer share an index.
    TWaveStore Store(Expected.size());
    TTextWaveParser Parser(Store);
    TMarkClock Clock(nullptr, 0, 1);
    Parser.Feed(Input, Clock);
    // One line refused or split in two would shift the sets after it, so the count is settled
    // before the values are compared.
    ASSERT_EQ(Store.Size(), Expected.size());
    for (size_t Index = 0; Index < Expected.size(); ++Index) {
        const double Read = Store.Value(0, Index);
        // Compared bit by bit, so a result that is off by the last binary digit fails.
        ASSERT_EQ(std::memcmp(&Expected[Index], &Read, sizeof(double)), 0)
            << "line " << Index << " reads " << Read << ", not " << Expected[Index];
    }
}

// Pairs go to the channel of their name, whatever their place; a missing name leaves a gap.
TEST(TextWaveParser, PairsGoToTheChannelOfTheirName) {
    TWaveStore Store;
    TTextWaveParser Parser(Store);
    TMarkClock Clock(nullptr, 0, 1);
    // The first line makes temp channel 0 and hum channel 1. "hum:41" then fills channel 1 alone,
    // the third line is put back in order, and pressure, though first in its line, gets the next
    // free channel, 2, where the earlier sets read NaN.
    Parser.Feed("temp:20,hum:40\nhum:41\nhum:43,temp:22\npressure:1000,temp:24,hum:44\n", Clock);
    const double N = NAN;
    CheckStore(Store, {{{20, 40}, {N, 41}, {22, 43}, {24, 44, 1000}}, {"temp", "hum", "pressure"}},
               "by name");
    EXPECT_TRUE(std::isnan(Store.Value(0, 1)));
}

// Only a plausible header names the channels: printable names, no pairs, as many as the first
// set has values, nothing unreadable before that set.
TEST(TextWaveParser, OnlyAPlausibleHeaderNamesTheChannels) {
    // A header waits for the first set and is counted as skipped once it can't be used: replaced
    // by a later line of words ("ready"), of another size than the set ("a" before two values), or
    // followed by an error line. An error before it has the same effect, so after "ets Jun 8 2016"
    // the line "x,y" names nothing.
    const TTextCase Cases[] = {
        {"a boot banner", "rst:0x1 (POWERON_RESET)\n1,2\n", {{{1, 2}}, {"通道 1", "通道 2"}, 1}},
        {"binary names",
         std::string("\x01\x83 \x02\xc0\n1,2\n", 10),
         {{{1, 2}}, {"通道 1", "通道 2"}, 1}},
        {"too few names", "a\n1,2\n", {{{1, 2}}, {"通道 1", "通道 2"}, 1}},
        {"after an error line", "x,y\n1,oops\n1,2\n", {{{1, 2}}, {"通道 1", "通道 2"}, 1, 1}},
        {"a word before the header", "ready\nx,y\n3,4\n", {{{3, 4}}, {"x", "y"}, 1}},
        {"a banner with numbers is an error",
         "ets Jun 8 2016\nx,y\n3,4\n",
         {{{3, 4}}, {"通道 1", "通道 2"}, 1, 1}},
        {"a header in Chinese", "温度,湿度\n3,4\n", {{{3, 4}}, {"温度", "湿度"}}},
    };
    CheckTextCases(Cases);
}

// Reset off a line's start, the reader skips the rest of the line it came into, and counts it.
TEST(TextWaveParser, TheRestOfALineAfterAResetIsSkipped) {
    for (const std::string& Rest :
         {std::string("0,30\n"), std::string("\n"), std::string("30\r\n")}) {
        TWaveStore Store;
        TTextWaveParser Parser(Store);
        TMarkClock Clock(nullptr, 0, 5);
        // False says that the next byte is not at a line's start.
        Parser.Reset(false);
        Parser.Feed(Rest + "10,20,30\n11,21,31\n", Clock);
        // A rest that is only a line end loses no text and isn't counted; "30\r\n" counts once,
        // its LF being part of the same line end.
        const uint64_t Skipped = Rest.size() > 2 ? 1 : 0;
        CheckStore(Store, {{{10, 20, 30}, {11, 21, 31}}, {}, Skipped}, "after " + Rest);
    }
}

TEST(TextWaveParser, LinesCutAnywhereReadTheSame) {
    const std::string Input = "a,b\r\n1.25,-2\r\n3,4e1\r\n";
    // Both ends are included, so one half may be empty. The cuts that matter most fall inside a
    // number ("1." and "25") and between CR and LF, where the LF that opens the second block must
    // not end a line of its own.
    for (size_t Cut = 0; Cut <= Input.size(); ++Cut) {
        TWaveStore Store;
        TTextWaveParser Parser(Store);
        TMarkClock First(nullptr, 0, 1), Second(nullptr, 0, 2);
        Parser.Feed(std::string_view(Input).substr(0, Cut), First);
        Parser.Feed(std::string_view(Input).substr(Cut), Second);
        CheckStore(Store, {{{1.25, -2}, {3, 40}}, {"a", "b"}}, "cut at " + std::to_string(Cut));
    }
}

TEST(TextWaveParser, LongLinesAreDroppedAndCountedWithoutGrowth) {
    TWaveStore Store;
    TTextWaveParser Parser(Store);
    TMarkClock Clock(nullptr, 0, 1);
    // Exactly MostLineBytes long, blanks included: the longest line that is still read.
    const std::string Edge = std::string(TTextWaveParser::MostLineBytes - 1, ' ') + "7";
    Parser.Feed(Edge + "\n", Clock);
    const std::string Chunk(64 << 10, '1');
    for (int Piece = 0; Piece < 16; ++Piece) // a line of 1 MiB, in blocks
        Parser.Feed(Chunk, Clock);
    // The first line feed ends the long line, which counts as one error however many blocks it
    // came in. The 5 shows that reading resumes right after it.
    Parser.Feed("\n5\n", Clock);
    CheckStore(Store, {{{7}, {5}}, {}, 0, 1}, "long line");
}

TEST(TextWaveParser, SetsTakeTheReadTimeOfTheirLineEnd) {
    TWaveStore Store;
    TTextWaveParser Parser(Store);
    const std::string Block = "1\n2\n";
    // The second read starts at byte 2. Line "1" ends at byte 1 and takes 150; line "2" ends at
    // byte 3 and takes 350. The time used is a mark's last field, not the pair before it.
    TReadMark Marks[2] = {{0, {0, 100}, 150}, {2, {0, 300}, 350}};
    TMarkClock Clock(Marks, 2, 999);
    Parser.Feed(Block, Clock);
    ASSERT_EQ(Store.Size(), 2u);
    EXPECT_EQ(Store.TimeNs(0), 150);
    EXPECT_EQ(Store.TimeNs(1), 350);
}

namespace {

// Builds the bytes by shifting, lowest first, so the inputs are the same whatever the host's byte
// order: 1.0f, with bits 0x3F800000, gives 00 00 80 3F.
std::string Floats(std::initializer_list<float> Values) {
    std::string Bytes;
    for (const float Value : Values) {
        uint32_t Bits = 0;
        std::memcpy(&Bits, &Value, 4);
        for (int Shift = 0; Shift < 32; Shift += 8)
            Bytes += static_cast<char>(Bits >> Shift & 0xFF);
    }
    return Bytes;
}

// The length is given because the text starts with a zero byte. Floats({INFINITY}) would yield
// these same four bytes, which is why the case of an infinite value uses -INFINITY.
const std::string Tail("\x00\x00\x80\x7f", 4);

struct TFloatCase {
    const char* Name;
    std::string Input;
    TExpect Expect;
};

} // namespace

// The number of values per set is learnt: a first set is held back until a second of the same size
// confirms it, then both are stored. Later frames of another size are errors and don't change it,
// even two alike in a row. A set with NaN or -inf is an error and confirms nothing.
TEST(FloatWaveParser, FramesGiveTheirValues) {
    const TFloatCase Cases[] = {
        {"sets after the first tail",
         Tail + Floats({1, 2}) + Tail + Floats({3, 4}) + Tail,
         {{{1, 2}, {3, 4}}}},
        {"one set waits for a second of its count", Tail + Floats({1, 2}) + Tail, {{}}},
        {"bytes before the first tail",
         "xyz" + Tail + Floats({1.5f}) + Tail + Floats({2}) + Tail,
         {{{1.5}, {2}}, {}, 0, 1}},
        {"another count is an error",
         Tail + Floats({1, 2}) + Tail + Floats({1, 2}) + Tail + Floats({9}) + Tail +
             Floats({3, 4}) + Tail,
         {{{1, 2}, {1, 2}, {3, 4}}, {}, 0, 1}},
        {"the count stays",
         Tail + Floats({1, 2}) + Tail + Floats({1, 2}) + Tail + Floats({5}) + Tail + Floats({6}) +
             Tail,
         {{{1, 2}, {1, 2}}, {}, 0, 2}},
        {"half a frame",
         Tail + Floats({1, 2}) + Tail + Floats({1, 2}) + Tail + Floats({3}).substr(0, 2) + Tail +
             Floats({7, 8}) + Tail,
         {{{1, 2}, {1, 2}, {7, 8}}, {}, 0, 1}},
        {"a tail inside the values",
         Tail + Floats({1, 2, 3}) + Tail + Floats({1, 2, 3}) + Tail + Floats({4}) + Tail +
             Floats({5}) + Tail + Floats({6, 7, 8}) + Tail,
         {{{1, 2, 3}, {1, 2, 3}, {6, 7, 8}}, {}, 0, 2}},
        {"a tail inside the first sets",
         Tail + Floats({4}) + Tail + Floats({5}) + Tail,
         {{{4}, {5}}}},
        {"NaN in a set",
         Tail + Floats({1, NAN}) + Tail + Floats({2, 3}) + Tail + Floats({4, 5}) + Tail,
         {{{2, 3}, {4, 5}}, {}, 0, 1}},
        {"inf in a set", Tail + Floats({-INFINITY, 1}) + Tail, {{}, {}, 0, 1}},
        {"empty set",
         Tail + Tail + Floats({4}) + Tail + Floats({4}) + Tail,
         {{{4}, {4}}, {}, 0, 1}},
    };
    for (const auto& Case : Cases) {
        TWaveStore Store;
        TFloatWaveParser Parser(Store);
        // Steps of 3 against values of 4 bytes put the cut at each offset within a value or tail
        // in turn: 0, 3, 6 and 9 leave 0, 3, 2 and 1.
        for (size_t Cut = 0; Cut <= Case.Input.size(); Cut += 3) {
            // Store and parser are reused here, so both must be emptied: a learnt size or a held
            // set would alter the next round.
            Store.Clear();
            Parser.Reset();
            TMarkClock Clock(nullptr, 0, 1);
            Parser.Feed(std::string_view(Case.Input).substr(0, Cut), Clock);
            Parser.Feed(std::string_view(Case.Input).substr(Cut), Clock);
            CheckStore(Store, Case.Expect, std::string(Case.Name) + " cut " + std::to_string(Cut));
        }
    }
}

TEST(FloatWaveParser, NoTailForLongIsDroppedWithoutGrowth) {
    TWaveStore Store;
    TFloatWaveParser Parser(Store);
    TMarkClock Clock(nullptr, 0, 1);
    // Two sets of one value settle the size, so that the single set after the long run can be
    // stored at once.
    Parser.Feed(Tail + Floats({1}) + Tail + Floats({1}) + Tail, Clock);
    Parser.Feed(std::string(1 << 20, '\x11'), Clock);
    Parser.Feed(Tail + Floats({2}) + Tail, Clock);
    ASSERT_EQ(Store.Size(), 3u);
    EXPECT_EQ(Store.Value(0, 2), 2);
    // Only a lower limit: the test leaves open how many errors a long run counts as.
    EXPECT_GE(Store.Counts().Errors, 1u);
}

namespace {

// Gives raw bytes, not hexadecimal text. The ints let the lists hold values above 127, which a
// signed char can't take without narrowing.
std::string Hex(const std::vector<int>& Bytes) {
    std::string Text;
    for (const int Byte : Bytes)
        Text += static_cast<char>(Byte);
    return Text;
}

} // namespace

TEST(ModbusWaveParser, AnswersGiveRegisters) {
    // 01 03 04 00 0A FF F6 + CRC: registers 10 and 0xFFF6.
    const std::string Answer = Hex({0x01, 0x03, 0x04, 0x00, 0x0A, 0xFF, 0xF6, 0x1B, 0x87});
    // Unit 1, function 03, first register 0x0010, two registers, CRC. It shares unit and function
    // with the answer above, so only its layout tells the two apart.
    const std::string Request = Hex({0x01, 0x03, 0x00, 0x10, 0x00, 0x02, 0xC5, 0xCE});
    // One register, high byte first: 01 00 is 256.
    const std::string Input04 = Hex({0x11, 0x04, 0x02, 0x01, 0x00, 0x79, 0x63});
    struct TCase {
        const char* Name;
        bool Signed;
        std::vector<std::string> Frames;
        TExpect Expect;
    } Cases[] = {
        {"unsigned", false, {Answer}, {{{10, 65526}}, {"通道 1", "通道 2"}}},
        {"signed", true, {Answer}, {{{10, -10}}}},
        {"function 04", false, {Input04}, {{{256}}}},
        {"two answers in a frame", false, {Answer + Answer}, {{{10, 65526}, {10, 65526}}}},
        {"wrong CRC", false, {Answer.substr(0, 8) + std::string(1, '\0')}, {{}, {}, 0, 1}},
        {"half an answer", false, {Answer.substr(0, 5)}, {{}, {}, 0, 1}},
        {"exception is no error", false, {Hex({0x01, 0x83, 0x02, 0xC0, 0xF1})}, {{}, {}, 0, 0}},
        {"echo of a request is no error", false, {Request}, {{}, {}, 0, 0}},
    };
    // Without a request the channels keep their default names. Signed reading takes 0xFFF6 as
    // 65526 - 65536 = -10. Two answers joined in one frame are parted by their byte count: 4 data
    // bytes and 5 around them make 9 each.
    for (const auto& Case : Cases) {
        TWaveStore Store;
        TModbusWaveParser Parser(Store);
        Parser.SetSigned(Case.Signed);
        for (const auto& Frame : Case.Frames)
            Parser.Answer(Frame, 1);
        CheckStore(Store, Case.Expect, Case.Name);
    }
}

TEST(ModbusWaveParser, TheRequestNamesTheRegisters) {
    TWaveStore Store;
    TModbusWaveParser Parser(Store);
    // The request has to come before its answer, which carries no register address. Address 0x0010
    // and a count of 2 give registers 16 and 17.
    Parser.Request(Hex({0x01, 0x03, 0x00, 0x10, 0x00, 0x02, 0xC5, 0xCE}));
    Parser.Answer(Hex({0x01, 0x03, 0x04, 0x00, 0x0A, 0xFF, 0xF6, 0x1B, 0x87}), 7);
    CheckStore(Store, {{{10, 65526}}, {"寄存器 16", "寄存器 17"}}, "named");
}
