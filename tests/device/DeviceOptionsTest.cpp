// The virtual device's command line, as one table.

#include "DeviceOptionsUnit.h"

#include <gtest/gtest.h>

namespace {

// Runs argument lists through ParseDeviceOptions and checks the returned action, settings and text
// against tables. The first table carries a complete set of expected settings in every row, so a
// changed default shows up in many rows at once. Rows that end in Fail are judged by action and
// message alone, because the loop leaves before it compares settings. Wave mode has a test and a
// table of its own, as this struct has no fields for format, channels or rate. The tests share no
// state: each call gets a fresh argument list and returns its result by value.
struct TOptionsCase {
    const char* What;
    std::vector<std::string> Arguments;
    TDeviceAction Action;
    TDeviceMode Mode;
    std::string LinkPath;
    uint8_t Address;
    uint32_t IntervalMs;
    uint32_t Width;
    uint32_t Height;
    const char* TextStart;
};

// Short names that keep the rows readable; the rarer ShowHelp and ShowVersion are spelled out in
// the table.
constexpr auto Run = TDeviceAction::Run;
constexpr auto Fail = TDeviceAction::Fail;
constexpr auto Echo = TDeviceMode::Echo;
constexpr auto Modbus = TDeviceMode::Modbus;
constexpr auto Stream = TDeviceMode::Stream;
constexpr auto Pixels = TDeviceMode::Pixels;

// Wherever the arguments of a row set nothing, it expects the defaults: echo, address 1, 500 ms,
// 480 by 320. In Fail rows these columns are only fillers: "--mode modbus --address 0" lists Echo,
// which is not compared. The interval row gives --interval before --mode stream and must run, so
// whether an option suits the mode can be decided only after all arguments are read. The address
// rows pin both ends of the range: 247 passes, 0 and 248 fail.
const TOptionsCase OptionsCases[] = {
    {"no option: echo", {}, Run, Echo, "", 1, 500, 480, 320, ""},
    {"modbus", {"--mode", "modbus"}, Run, Modbus, "", 1, 500, 480, 320, ""},
    {"modbus with an address",
     {"--mode=modbus", "--address", "247"},
     Run,
     Modbus,
     "",
     247,
     500,
     480,
     320,
     ""},
    {"stream with an interval",
     {"--interval", "20", "--mode", "stream"},
     Run,
     Stream,
     "",
     1,
     20,
     480,
     320,
     ""},
    {"pixels with a size",
     {"--mode", "pixels", "--width", "16", "--height=4"},
     Run,
     Pixels,
     "",
     1,
     500,
     16,
     4,
     ""},
    {"link", {"--link", "/tmp/ttyVIRT0"}, Run, Echo, "/tmp/ttyVIRT0", 1, 500, 480, 320, ""},
    {"the last of a repeated option wins",
     {"--mode", "stream", "--mode", "echo"},
     Run,
     Echo,
     "",
     1,
     500,
     480,
     320,
     ""},
    {"help",
     {"--help"},
     TDeviceAction::ShowHelp,
     Echo,
     "",
     1,
     500,
     480,
     320,
     "Usage: velmora-device [options]\n"},
    {"short help among other options",
     {"--mode", "modbus", "-h"},
     TDeviceAction::ShowHelp,
     Modbus,
     "",
     1,
     500,
     480,
     320,
     "Usage: velmora-device"},
    {"version",
     {"--version"},
     TDeviceAction::ShowVersion,
     Echo,
     "",
     1,
     500,
     480,
     320,
     "velmora-device 1.0\n"},
    {"unknown option",
     {"--bogus"},
     Fail,
     Echo,
     "",
     1,
     500,
     480,
     320,
     "velmora-device: unknown option '--bogus'"},
    {"unknown option with a value",
     {"--speed=9600"},
     Fail,
     Echo,
     "",
     1,
     500,
     480,
     320,
     "velmora-device: unknown option '--speed'"},
    {"single dash",
     {"-x"},
     Fail,
     Echo,
     "",
     1,
     500,
     480,
     320,
     "velmora-device: unknown option '-x'"},
    {"stray argument",
     {"modbus"},
     Fail,
     Echo,
     "",
     1,
     500,
     480,
     320,
     "velmora-device: unexpected argument 'modbus'"},
    {"unknown mode",
     {"--mode", "loop"},
     Fail,
     Echo,
     "",
     1,
     500,
     480,
     320,
     "velmora-device: --mode 'loop': the mode is echo, modbus, stream, pixels or wave"},
    {"missing value",
     {"--mode"},
     Fail,
     Echo,
     "",
     1,
     500,
     480,
     320,
     "velmora-device: --mode needs a value"},
    {"empty link",
     {"--link="},
     Fail,
     Echo,
     "",
     1,
     500,
     480,
     320,
     "velmora-device: --link needs a path"},
    {"address 0 (broadcast is no slave's address)",
     {"--mode", "modbus", "--address", "0"},
     Fail,
     Echo,
     "",
     1,
     500,
     480,
     320,
     "velmora-device: --address '0': the slave address must be"},
    {"address 248",
     {"--mode", "modbus", "--address", "248"},
     Fail,
     Echo,
     "",
     1,
     500,
     480,
     320,
     "velmora-device: --address '248'"},
    {"hex address",
     {"--mode", "modbus", "--address", "0x10"},
     Fail,
     Echo,
     "",
     1,
     500,
     480,
     320,
     "velmora-device: --address '0x10'"},
    {"interval 0",
     {"--mode", "stream", "--interval", "0"},
     Fail,
     Echo,
     "",
     1,
     500,
     480,
     320,
     "velmora-device: --interval '0'"},
    {"negative interval",
     {"--mode", "stream", "--interval=-5"},
     Fail,
     Echo,
     "",
     1,
     500,
     480,
     320,
     "velmora-device: --interval '-5'"},
    {"huge width",
     {"--mode", "pixels", "--width", "99999999999"},
     Fail,
     Echo,
     "",
     1,
     500,
     480,
     320,
     "velmora-device: --width '99999999999'"},
    {"height 0",
     {"--mode", "pixels", "--height", "0"},
     Fail,
     Echo,
     "",
     1,
     500,
     480,
     320,
     "velmora-device: --height '0'"},
    {"an option of another mode",
     {"--interval", "100"},
     Fail,
     Echo,
     "",
     1,
     500,
     480,
     320,
     "velmora-device: --interval belongs to --mode stream, not --mode echo"},
    {"pixel size in modbus mode",
     {"--mode", "modbus", "--width", "8"},
     Fail,
     Echo,
     "",
     1,
     500,
     480,
     320,
     "velmora-device: --width belongs to --mode pixels, not --mode modbus"},
};

// Uses EXPECT throughout, so a wrong row is reported and the remaining rows still run.
TEST(DeviceOptions, ParsesEveryCase) {
    for (const TOptionsCase& Case : OptionsCases) {
        // All rows fail on the same source lines, so the trace is what tells which row it was.
        SCOPED_TRACE(Case.What);
        const TDeviceOptions Options = ParseDeviceOptions(Case.Arguments);
        EXPECT_EQ(Options.Action, Case.Action);
        // rfind with position 0 can match only at the very start, so this is a prefix test. A row
        // may therefore stop early: "--address '248'" fixes the option and the value but leaves
        // the wording of the reason free.
        EXPECT_EQ(Options.Text.rfind(Case.TextStart, 0), 0u) << Options.Text;
        // Looks at the parsed action, not the expected one: if a row that should run is refused,
        // the action check above has reported it and the settings are not compared as well. The
        // first line break has to be the last character of the message.
        if (Options.Action == Fail) {
            // One line on standard error.
            EXPECT_EQ(Options.Text.find('\n'), Options.Text.size() - 1) << Options.Text;
            continue;
        }
        // Help and version rows get here too. "--mode modbus -h" expects Modbus, so options read
        // before -h must still be in the result.
        EXPECT_EQ(Options.Mode, Case.Mode);
        EXPECT_EQ(Options.LinkPath, Case.LinkPath);
        EXPECT_EQ(Options.Address, Case.Address);
        EXPECT_EQ(Options.IntervalMs, Case.IntervalMs);
        EXPECT_EQ(Options.Width, Case.Width);
        EXPECT_EQ(Options.Height, Case.Height);
    }
}

// A plain substring search for option names and mode words; it says nothing about layout or order.
// Each missing word is reported by itself.
TEST(DeviceOptions, HelpNamesEveryOption) {
    const std::string Help = DeviceHelpText();
    for (const char* Option :
         {"--mode", "echo", "modbus", "stream", "pixels", "--link", "--address", "--interval",
          "--width", "--height", "--help", "--version"})
        EXPECT_NE(Help.find(Option), std::string::npos) << Option;
}

} // namespace

// --mode wave: its format, channels and rate; --address with its Modbus slave.
TEST(DeviceOptions, WaveModeTakesItsOptions) {
    // The first row pins the wave defaults: text format, 4 channels, 50 Hz. The channel limit
    // depends on the format: float takes 32, while modbus takes 16 and refuses 17. Likewise
    // --address is accepted with the modbus format, but refused when wave mode is left at its text
    // default. A new option needs a row for both sides of such a rule.
    struct TCase {
        std::vector<std::string> Arguments;
        // False means the parser must answer Fail; the three fields after it are then fillers and
        // are not compared.
        bool Runs;
        TWaveKind Format;
        uint32_t Channels;
        uint32_t RateHz;
    } Cases[] = {
        {{"--mode", "wave"}, true, TWaveKind::Text, 4, 50},
        {{"--mode=wave", "--format", "float", "--channels", "32", "--rate", "1000"},
         true,
         TWaveKind::Float,
         32,
         1000},
        {{"--mode", "wave", "--format=modbus", "--channels", "16", "--address", "7"},
         true,
         TWaveKind::Modbus,
         16,
         50},
        {{"--mode", "wave", "--format", "modbus", "--channels", "17"}, false, {}, 0, 0},
        {{"--mode", "wave", "--format", "csv"}, false, {}, 0, 0},
        {{"--mode", "wave", "--channels", "0"}, false, {}, 0, 0},
        {{"--mode", "wave", "--rate", "10001"}, false, {}, 0, 0},
        {{"--mode", "modbus", "--rate", "10"}, false, {}, 0, 0},
        {{"--mode", "wave", "--address", "7"}, false, {}, 0, 0},
    };
    for (const auto& Case : Cases) {
        const TDeviceOptions Options = ParseDeviceOptions(Case.Arguments);
        // Only the last argument labels the row, and two rows end in "7", so read the action in
        // the failure message as well. back() needs at least one argument, so an empty list cannot
        // be added here.
        SCOPED_TRACE(Case.Arguments.back());
        // ASSERT ends the whole test at the first wrong action, unlike the table test above, which
        // goes on to the next row.
        ASSERT_EQ(Options.Action, Case.Runs ? TDeviceAction::Run : TDeviceAction::Fail)
            << Options.Text;
        if (!Case.Runs)
            continue;
        EXPECT_EQ(Options.Mode, TDeviceMode::Wave);
        EXPECT_EQ(Options.WaveFormat, Case.Format);
        EXPECT_EQ(Options.Channels, Case.Channels);
        EXPECT_EQ(Options.RateHz, Case.RateHz);
    }
}
