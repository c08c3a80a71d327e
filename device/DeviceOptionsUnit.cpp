// The virtual device's command line.

#include "DeviceOptionsUnit.h"

#include "WaveSourceUnit.h"

#include <optional>
#include <set>

#ifndef VELMORA_VERSION
#error "VELMORA_VERSION must name the project's version"
#endif

namespace {

// Turns the words after the program's name into one TDeviceOptions: settings to run with, a text
// to print, or a Fail result with its message. ParseDeviceOptions walks the arguments once, splits
// each into name and value and passes the pair to Store, which checks the value and fills the
// field. Checks that involve two options wait until the walk is over, because --mode may come
// after the options it governs. An error met during the walk beats --help and --version, and these
// beat the late checks.
const std::string ProgramName = "velmora-device";

// Both ends belong to the range.
struct TNumberRange {
    uint32_t Least;
    uint32_t Most;
};

// Decimal digits only, within Range.
std::optional<uint32_t> ParseNumber(const std::string& Text, TNumberRange Range) {
    // Nine digits reach at most 999999999, which fits uint32_t, so the sum below cannot overflow.
    // Leading zeros count too: ten characters are refused even when the number is small.
    if (Text.empty() || Text.size() > 9)
        return std::nullopt;
    uint32_t Value = 0;
    for (const char C : Text) {
        // Signs, blanks and hex prefixes end here too: "+5", " 5" and "0x10" are all refused.
        if (C < '0' || C > '9')
            return std::nullopt;
        // "480" builds up as 4, 48, 480.
        Value = Value * 10 + static_cast<uint32_t>(C - '0');
    }
    if (Value < Range.Least || Value > Range.Most)
        return std::nullopt;
    return Value;
}

// The match is exact and case-sensitive. A new mode also needs its name in ModeName, in Store's
// error message and in the help text.
std::optional<TDeviceMode> ParseMode(const std::string& Text) {
    if (Text == "echo")
        return TDeviceMode::Echo;
    if (Text == "modbus")
        return TDeviceMode::Modbus;
    if (Text == "stream")
        return TDeviceMode::Stream;
    if (Text == "pixels")
        return TDeviceMode::Pixels;
    if (Text == "wave")
        return TDeviceMode::Wave;
    return std::nullopt;
}

const char* ModeName(TDeviceMode Mode) {
    switch (Mode) {
    case TDeviceMode::Echo:
        return "echo";
    case TDeviceMode::Modbus:
        return "modbus";
    case TDeviceMode::Stream:
        return "stream";
    case TDeviceMode::Pixels:
        return "pixels";
    case TDeviceMode::Wave:
        return "wave";
    }
    // Reached only by a value outside the enumerators; with no default label, a compiler can warn
    // when a new mode lacks its case.
    return "?";
}

// The mode an option belongs to; options of every mode are not listed.
std::optional<TDeviceMode> ModeOfOption(const std::string& Name) {
    // --address is listed under modbus alone; ParseDeviceOptions makes the exception for a wave
    // device that acts as a Modbus slave.
    if (Name == "--address")
        return TDeviceMode::Modbus;
    if (Name == "--interval")
        return TDeviceMode::Stream;
    if (Name == "--width" || Name == "--height")
        return TDeviceMode::Pixels;
    if (Name == "--format" || Name == "--channels" || Name == "--rate")
        return TDeviceMode::Wave;
    return std::nullopt;
}

// Starts from fresh options, so a failed parse hands back none of the values read before the
// error.
TDeviceOptions Failure(const std::string& Message) {
    TDeviceOptions Result;
    Result.Action = TDeviceAction::Fail;
    Result.Text = ProgramName + ": " + Message + " (see --help)\n";
    return Result;
}

// Each name here needs its own branch in Store, which takes whatever is left at its end for
// --height.
bool TakesValue(const std::string& Name) {
    return Name == "--mode" || Name == "--link" || Name == "--address" || Name == "--interval" ||
           Name == "--width" || Name == "--height" || Name == "--format" || Name == "--channels" ||
           Name == "--rate";
}

// Stores one option's value; returns an error message, empty when the value is good.
std::string Store(TDeviceOptions& Options, const std::string& Name, const std::string& Value) {
    // Writes Field only when the number is good. A bad one gives, for example, "--width '0': the
    // width in pixels must be a whole number from 1 to 4096".
    const auto Number = [&](TNumberRange Range, uint32_t& Field, const char* What) {
        const std::optional<uint32_t> Parsed = ParseNumber(Value, Range);
        if (!Parsed)
            return Name + " '" + Value + "': " + What + " must be a whole number from " +
                   std::to_string(Range.Least) + " to " + std::to_string(Range.Most);
        Field = *Parsed;
        return std::string();
    };
    if (Name == "--mode") {
        const std::optional<TDeviceMode> Mode = ParseMode(Value);
        if (!Mode)
            return "--mode '" + Value + "': the mode is echo, modbus, stream, pixels or wave";
        Options.Mode = *Mode;
        return {};
    }
    if (Name == "--link") {
        // An empty LinkPath means no link, so "--link=" must fail here rather than pass for an
        // option not given.
        if (Value.empty())
            return "--link needs a path";
        Options.LinkPath = Value;
        return {};
    }
    if (Name == "--address") {
        uint32_t Address = 0;
        std::string Error = Number({1, 247}, Address, "the slave address");
        // The range ends at 247, so the cast loses nothing. After an error this stores 0, but the
        // caller then drops these options and returns a Failure.
        Options.Address = static_cast<uint8_t>(Address);
        return Error;
    }
    if (Name == "--interval")
        return Number({1, 3600000}, Options.IntervalMs, "the interval in milliseconds");
    if (Name == "--width")
        return Number({1, 4096}, Options.Width, "the width in pixels");
    if (Name == "--format") {
        if (Value == "text")
            Options.WaveFormat = TWaveKind::Text;
        else if (Value == "float")
            Options.WaveFormat = TWaveKind::Float;
        else if (Value == "modbus")
            Options.WaveFormat = TWaveKind::Modbus;
        else
            return "--format '" + Value + "': the format is text, float or modbus";
        return {};
    }
    if (Name == "--channels")
        return Number({1, 32}, Options.Channels, "the channel count");
    if (Name == "--rate")
        return Number({1, 10000}, Options.RateHz, "the rate in sets a second");
    // Only --height can get here, since the caller lets through just the names TakesValue knows.
    return Number({1, 4096}, Options.Height, "the height in pixels");
}

} // namespace

TDeviceOptions ParseDeviceOptions(const std::vector<std::string>& Arguments) {
    TDeviceOptions Options;
    bool Help = false;
    bool Version = false;
    // Holds names, not values: a repeated option appears once and its last value stands. The set
    // is sorted, so with several misplaced options the alphabetically first is reported, not the
    // first typed.
    std::set<std::string> Given;
    for (size_t Index = 0; Index < Arguments.size(); ++Index) {
        const std::string& Argument = Arguments[Index];
        // Only noted for now, so that a wrong argument further on is still reported.
        if (Argument == "--help" || Argument == "-h") {
            Help = true;
            continue;
        }
        if (Argument == "--version" || Argument == "-v") {
            Version = true;
            continue;
        }
        // Only the first '=' splits: "--link=a=b" gives the path "a=b". Without one, find returns
        // npos and substr takes the whole argument as the name.
        const size_t Equals = Argument.find('=');
        const std::string Name = Argument.substr(0, Equals);
        if (Argument.rfind("--", 0) != 0 || !TakesValue(Name)) {
            if (Argument.rfind("-", 0) == 0)
                return Failure("unknown option '" + Name + "'");
            return Failure("unexpected argument '" + Argument + "'");
        }
        std::string Value;
        if (Equals != std::string::npos) {
            Value = Argument.substr(Equals + 1);
        } else if (Index + 1 < Arguments.size()) {
            // Moves Index on, so the loop does not read the value again as an option. The next
            // argument is taken even if it starts with a dash: "--mode --rate" fails in Store as
            // an unknown mode.
            Value = Arguments[++Index];
        } else {
            return Failure(Name + " needs a value");
        }
        const std::string Error = Store(Options, Name, Value);
        if (!Error.empty())
            return Failure(Error);
        Given.insert(Name);
    }
    // Tested before Version, so help wins when both are given.
    if (Help) {
        Options.Action = TDeviceAction::ShowHelp;
        Options.Text = DeviceHelpText();
        return Options;
    }
    if (Version) {
        Options.Action = TDeviceAction::ShowVersion;
        Options.Text = DeviceVersionText();
        return Options;
    }
    // An option of another mode is most likely a forgotten --mode: say so rather than ignore it.
    for (const std::string& Name : Given) {
        const std::optional<TDeviceMode> Mode = ModeOfOption(Name);
        // "--mode wave --format modbus --address 5" passes through this; with --format text the
        // same address is refused as belonging to --mode modbus.
        const bool WaveSlave = Options.Mode == TDeviceMode::Wave &&
                               Options.WaveFormat == TWaveKind::Modbus && Name == "--address";
        if (Mode && *Mode != Options.Mode && !WaveSlave)
            return Failure(Name + " belongs to --mode " + ModeName(*Mode) + ", not --mode " +
                           ModeName(Options.Mode));
    }
    // Store allows up to 32 channels because the format may not be known yet. The tighter limit
    // for registers can be applied only now, with mode and format settled.
    if (Options.Mode == TDeviceMode::Wave && Options.WaveFormat == TWaveKind::Modbus &&
        Options.Channels > ModbusWaveChannels)
        return Failure("--channels " + std::to_string(Options.Channels) + ": a Modbus slave has " +
                       std::to_string(ModbusWaveChannels) + " registers");
    return Options;
}

// Defaults and ranges are written out by hand here; keep them in step with TDeviceOptions and the
// ranges in Store.
std::string DeviceHelpText() {
    return "Usage: velmora-device [options]\n"
           "A virtual serial device to try Velmora without hardware. It makes a pseudo-terminal,\n"
           "prints the path of the port to open on its first line and plays an instrument on\n"
           "the other side until Ctrl-C or SIGTERM. What it sent and a program left unread is\n"
           "dropped when the last program closes the port, so the next one starts clean.\n"
           "\n"
           "Options:\n"
           "  --mode MODE      what the device does (default echo):\n"
           "                     echo    sends back every byte it receives\n"
           "                     modbus  a Modbus RTU slave with 16 holding registers (0..15):\n"
           "                             functions 03, 06 and 16; frames end on 3.5 character\n"
           "                             times of silence at the port's baud rate\n"
           "                     stream  a line of text (counter, time, Chinese in code page\n"
           "                             936) every --interval milliseconds\n"
           "                     pixels  a --width x --height RGB565 test picture, low byte\n"
           "                             first, each time a program opens the port\n"
           "                     wave    curves to plot: a sine, a square, a ramp and noise,\n"
           "                             again with longer periods for further channels\n"
           "  --link PATH      also make a symbolic link PATH to the port (removed at exit);\n"
           "                   a link left by a killed device is replaced\n"
           "  --address N      modbus: the slave's address, 1 to 247 (default 1)\n"
           "  --interval MS    stream: milliseconds between lines (default 500)\n"
           "  --width W        pixels: the picture's width (default 480)\n"
           "  --height H       pixels: the picture's height (default 320)\n"
           "  --format F       wave: text (name:value lines), float (float32 values, little-\n"
           "                   endian, each set followed by 00 00 80 7F) or modbus (a slave\n"
           "                   at --address 1 whose holding registers follow the curves, x10,\n"
           "                   as signed 16-bit values; default text)\n"
           "  --channels N     wave: 1 to 32 curves, 16 with modbus (default 4)\n"
           "  --rate HZ        wave: sets a second, 1 to 10000 (default 50)\n"
           "  -h, --help       print this help and exit\n"
           "  -v, --version    print the version and exit\n";
}

// VELMORA_VERSION must be a string literal, since it is joined to its neighbours by adjacency.
std::string DeviceVersionText() {
    return ProgramName + " " VELMORA_VERSION "\n";
}
