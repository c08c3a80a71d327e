// The program's command line, parsed as one table. What --port and --baud do to the window is
// tested with the window's start.

#include "CommandLineUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// One row of the table: the arguments, and what the parser must make of them. An empty PortName or
// BaudRate means the option was not given, which the test keeps apart from an empty or zero value.
struct TParseCase {
    const char* What;
    QStringList Arguments; // after the program's name
    TCommandLineAction Action;
    std::optional<QString> PortName;
    std::optional<int32_t> BaudRate;
    std::string ConfigFileName;
    // Compared as a prefix, so it also proves that nothing is printed ahead of the message. An
    // empty string here or in TextHolds matches any text, which is how a row leaves that check
    // out.
    const char* TextStart; // what the printed text begins with
    const char* TextHolds; // and something it holds further on
    // The last member, with a default, so that rows which don't need it can leave it out.
    bool OneLine = false;  // the text is one line: an error the usage would not help with
};

// The baud rows pin both ends of the accepted range: 0 and -9600 fail, 2147483647 passes as
// INT32_MAX, and 2147483648, one more, fails instead of wrapping round. The folder rows lean on
// the file system of the machine: /tmp has to be a folder, /dev/null has to exist without being
// one, and /nonexistent-velmora must be absent.
const TParseCase ParseCases[] = {
    {"no option: today's start", {}, TCommandLineAction::Run, {}, {}, "", "", ""},
    {"port",
     {"--port", "/dev/ttyUSB0"},
     TCommandLineAction::Run,
     QStringLiteral("/dev/ttyUSB0"),
     {},
     "",
     "",
     ""},
    {"port with =",
     {"--port=/dev/pts/4"},
     TCommandLineAction::Run,
     QStringLiteral("/dev/pts/4"),
     {},
     "",
     "",
     ""},
    {"baud", {"--baud", "115200"}, TCommandLineAction::Run, {}, 115200, "", "", ""},
    {"largest baud", {"--baud", "2147483647"}, TCommandLineAction::Run, {}, INT32_MAX, "", "", ""},
    {"config", {"--config", "/tmp/x.ini"}, TCommandLineAction::Run, {}, {}, "/tmp/x.ini", "", ""},
    {"all three, any order",
     {"--config", "a b.ini", "--baud=9600", "--port", "COM3"},
     TCommandLineAction::Run,
     QStringLiteral("COM3"),
     9600,
     "a b.ini",
     "",
     ""},
    {"Chinese file name kept as UTF-8 bytes",
     {"--config", QStringLiteral("设置.ini")},
     TCommandLineAction::Run,
     {},
     {},
     "设置.ini",
     "",
     ""},
    {"Qt's own options pass",
     {"-platform", "offscreen", "-reverse"},
     TCommandLineAction::Run,
     {},
     {},
     "",
     "",
     ""},
    {"help",
     {"--help"},
     TCommandLineAction::ShowHelp,
     {},
     {},
     "",
     "Usage: velmora [options]",
     "--port <path>"},
    {"no --help-all: Qt's options are not listed",
     {"--help-all"},
     TCommandLineAction::Fail,
     {},
     {},
     "",
     "velmora: Unknown option 'help-all'.\nUsage: velmora [options]",
     "--port"},
    {"short help", {"-h"}, TCommandLineAction::ShowHelp, {}, {}, "", "Usage: velmora", "--config"},
    {"help wins over the rest",
     {"--port", "x", "--help"},
     TCommandLineAction::ShowHelp,
     {},
     {},
     "",
     "Usage: velmora",
     "--baud <rate>"},
    {"help hides Qt's options",
     {"--help"},
     TCommandLineAction::ShowHelp,
     {},
     {},
     "",
     "Usage",
     "--version"},
    {"version", {"--version"}, TCommandLineAction::ShowVersion, {}, {}, "", "velmora 1.0\n", ""},
    {"short version", {"-v"}, TCommandLineAction::ShowVersion, {}, {}, "", "velmora 1.0", ""},
    {"unknown option",
     {"--bogus"},
     TCommandLineAction::Fail,
     {},
     {},
     "",
     "velmora: Unknown option 'bogus'.\nUsage: velmora [options]",
     "--port <path>"},
    {"a stray argument",
     {"/dev/ttyS0"},
     TCommandLineAction::Fail,
     {},
     {},
     "",
     "velmora: Unexpected argument '/dev/ttyS0'.\nUsage",
     ""},
    {"port without its value",
     {"--port"},
     TCommandLineAction::Fail,
     {},
     {},
     "",
     "velmora: Missing value after '--port'.",
     "Usage"},
    {"empty port",
     {"--port="},
     TCommandLineAction::Fail,
     {},
     {},
     "",
     "velmora: --port needs a path.",
     ""},
    {"empty config",
     {"--config", ""},
     TCommandLineAction::Fail,
     {},
     {},
     "",
     "velmora: --config needs a file name.",
     ""},
    {"config in a folder that does not exist",
     {"--config", "/nonexistent-velmora/x.ini"},
     TCommandLineAction::Fail,
     {},
     {},
     "",
     "velmora: cannot keep the settings in '/nonexistent-velmora/x.ini': the folder "
     "'/nonexistent-velmora' does not exist.",
     "",
     true},
    {"config below a file",
     {"--config=/dev/null/x.ini"},
     TCommandLineAction::Fail,
     {},
     {},
     "",
     "velmora: cannot keep the settings in '/dev/null/x.ini': the folder '/dev/null' does not "
     "exist.",
     "",
     true},
    {"config naming a folder",
     {"--config", "/tmp/"},
     TCommandLineAction::Fail,
     {},
     {},
     "",
     "velmora: cannot keep the settings in '/tmp/': it is a folder.",
     "",
     true},
    {"baud that is no number",
     {"--baud", "fast"},
     TCommandLineAction::Fail,
     {},
     {},
     "",
     "velmora: Invalid baud rate 'fast'",
     "such as 115200"},
    {"baud zero",
     {"--baud", "0"},
     TCommandLineAction::Fail,
     {},
     {},
     "",
     "velmora: Invalid baud rate '0'",
     ""},
    {"negative baud",
     {"--baud=-9600"},
     TCommandLineAction::Fail,
     {},
     {},
     "",
     "velmora: Invalid baud rate '-9600'",
     ""},
    {"baud beyond 32 bits",
     {"--baud", "2147483648"},
     TCommandLineAction::Fail,
     {},
     {},
     "",
     "velmora: Invalid baud rate '2147483648'",
     ""},
    {"hex baud (the box's $ form is not a command-line form)",
     {"--baud", "$2580"},
     TCommandLineAction::Fail,
     {},
     {},
     "",
     "velmora: Invalid baud rate '$2580'",
     ""},
    {"baud with blanks",
     {"--baud", " 9600"},
     TCommandLineAction::Fail,
     {},
     {},
     "",
     "velmora: Invalid baud rate ' 9600'",
     ""},
};

// Runs each row through the parser and compares the whole result, then adds checks that depend on
// the row's action. EXPECT is used throughout, so one wrong row doesn't hide the outcome of those
// after it.
TEST(CommandLine, ParsesEveryCase) {
    for (const TParseCase& Case : ParseCases) {
        // Puts the row's name into the failure message; the loop would otherwise report the same
        // source position for any row.
        SCOPED_TRACE(Case.What);
        // The first argument is the program's path, as in argv. Its odd name is deliberate: the
        // expected texts say "velmora", so a parser that took the name from the path would fail
        // here.
        const TCommandLine Result =
            ParseCommandLine(QStringList{QStringLiteral("/usr/bin/whatever")} + Case.Arguments);
        EXPECT_EQ(Result.Action, Case.Action);
        EXPECT_EQ(Result.PortName, Case.PortName);
        EXPECT_EQ(Result.BaudRate, Case.BaudRate);
        EXPECT_EQ(Result.ConfigFileName, Case.ConfigFileName);
        const std::string Text = Result.Text.toStdString();
        // Searching backwards from position 0 can match at position 0 alone, so this is a "starts
        // with" test that also works on an empty prefix.
        EXPECT_EQ(Text.rfind(Case.TextStart, 0), 0u) << Text;
        EXPECT_NE(Text.find(Case.TextHolds), std::string::npos) << Text;
        if (Case.OneLine) {
            // One newline in total, and it is the last character: together these rule out both a
            // usage text after the error and a message without its line end.
            EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), 1) << Text;
            EXPECT_TRUE(Text.ends_with('\n')) << Text;
        }
        // A normal start has nothing to print. The empty TextStart and TextHolds of these rows
        // would accept any text, so emptiness is checked separately.
        if (Case.Action == TCommandLineAction::Run) {
            EXPECT_TRUE(Text.empty()) << Text;
        }
        if (Case.Action == TCommandLineAction::ShowHelp) {
            // The help must not mention the options that Qt takes for itself, such as -platform,
            // nor the path the program was called by, nor --help-all, which the parser refuses as
            // unknown.
            EXPECT_EQ(Text.find("platform"), std::string::npos) << Text;
            EXPECT_EQ(Text.find("whatever"), std::string::npos) << Text;
            EXPECT_EQ(Text.find("help-all"), std::string::npos) << Text;
        }
    }
}

// A row for the script options. File and Args show where the command line is split: with
// "--no-window --script a.lua 1 --port x", the file is a.lua and "--port x" goes to the script, so
// PortName stays empty.
struct TScriptCase {
    const char* What;
    QStringList Arguments;
    TCommandLineAction Action;
    QString File;
    QStringList Args;
    bool NoWindow;
    std::optional<QString> PortName;
};

// Everything after the script's file is the script's, options or not; the options before it
// come in either order.
const TScriptCase ScriptCases[] = {
    {"window", {"--script", "a.lua"}, TCommandLineAction::Run, "a.lua", {}, false, {}},
    {"no window, then script",
     {"--no-window", "--script", "a.lua", "1", "--port", "x"},
     TCommandLineAction::Run,
     "a.lua",
     {"1", "--port", "x"},
     true,
     {}},
    {"script, then no window",
     {"--script", "--no-window", "--port", "/dev/pts/3", "a.lua", "-v"},
     TCommandLineAction::Run,
     "a.lua",
     {"-v"},
     true,
     QStringLiteral("/dev/pts/3")},
    {"-- before a file that starts with -",
     {"--script", "--", "-a.lua"},
     TCommandLineAction::Run,
     "-a.lua",
     {},
     false,
     {}},
    {"no file", {"--script"}, TCommandLineAction::Fail, "", {}, false, {}},
    {"no file after --", {"--script", "--"}, TCommandLineAction::Fail, "", {}, false, {}},
    {"no window without a script", {"--no-window"}, TCommandLineAction::Fail, "", {}, true, {}},
    {"a file without --script is no script",
     {"a.lua"},
     TCommandLineAction::Fail,
     "",
     {},
     false,
     {}},
};

// Options that act on the window are still accepted with --no-window: the run goes ahead and a
// warning tells the user that they do nothing.
TEST(CommandLine, OptionsOfTheWindowAreNamedAsIdleWithoutOne) {
    const TCommandLine Result =
        ParseCommandLine({"velmora", "--no-window", "--log", "/tmp/x.log", "--script", "a.lua"});
    EXPECT_EQ(Result.Action, TCommandLineAction::Run);
    // The warning is a fixed sentence naming the three options together, although --log is the one
    // given here.
    EXPECT_EQ(Result.Warning.toStdString(),
              "velmora: --config, --log and --lang have no effect with --no-window.\n");
    // --port is still of use to a script without a window, so it brings no warning.
    EXPECT_TRUE(ParseCommandLine({"velmora", "--no-window", "--port", "p", "--script", "a.lua"})
                    .Warning.isEmpty());
}

TEST(CommandLine, ScriptFileAndItsArguments) {
    for (const TScriptCase& Case : ScriptCases) {
        SCOPED_TRACE(Case.What);
        const TCommandLine Result =
            ParseCommandLine(QStringList{QStringLiteral("velmora")} + Case.Arguments);
        // The parser's text is printed on a mismatch, since it tells why a row expected to run was
        // refused.
        EXPECT_EQ(Result.Action, Case.Action) << Result.Text.toStdString();
        // For a refused command line the action is what counts; the fields below are compared for
        // rows that run, so the File, Args and NoWindow of a failing row have no effect on the
        // test.
        if (Case.Action != TCommandLineAction::Run)
            continue;
        EXPECT_EQ(Result.ScriptFileName, Case.File);
        EXPECT_EQ(Result.ScriptArguments, Case.Args);
        EXPECT_EQ(Result.NoWindow, Case.NoWindow);
        // Shows on which side of the file --port stood: before a.lua it sets the port, after it
        // the port stays unset.
        EXPECT_EQ(Result.PortName, Case.PortName);
    }
}

} // namespace
