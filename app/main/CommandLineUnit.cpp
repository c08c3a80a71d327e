// The program's command line, read with QCommandLineParser before any window exists.

#include "CommandLineUnit.h"

#include "SettingsPathUnit.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>

#ifndef VELMORA_VERSION
#error "VELMORA_VERSION must name the project's version"
#endif

namespace {

const QString ProgramName = QStringLiteral("velmora");

// Options that QGuiApplication and QApplication read and remove themselves: accepted here so
// that they keep working, and kept out of the help text.
const char* const QtWithValue[] = {"platform",      "platformpluginpath",
                                   "platformtheme", "plugin",
                                   "qmljsdebugger", "qwindowgeometry",
                                   "qwindowicon",   "qwindowtitle",
                                   "session",       "display",
                                   "geometry",      "style",
                                   "stylesheet",    "dialogs",
                                   "fontengine",    "name",
                                   "title",         "icon",
                                   "visual",        "ncols",
                                   "cmap"};

// Registered only so that the parser doesn't refuse these names as unknown. Their values are never
// read here, since the application object takes them from argc and argv itself.
void AddQtOptions(QCommandLineParser& Parser) {
    const auto& WithValue = QtWithValue;
    static const char* const Flags[] = {"widgetcount", "reverse", "nograb", "dograb", "sync"};
    for (const char* Name : WithValue) {
        // The non-empty value name makes the parser take the following argument as the option's
        // value. Without it, the ":0" of "-display :0" would be left as a positional argument and
        // ParseCommandLine would refuse the command line.
        QCommandLineOption Option(QString::fromLatin1(Name), QString(), QStringLiteral("value"));
        Option.setFlags(QCommandLineOption::HiddenFromHelp);
        Parser.addOption(Option);
    }
    for (const char* Name : Flags) {
        // No value name, so the argument after one of these is not swallowed.
        QCommandLineOption Option(QString::fromLatin1(Name));
        Option.setFlags(QCommandLineOption::HiddenFromHelp);
        Parser.addOption(Option);
    }
}

// The program's options that take a value, besides Qt's.
const char* const OwnWithValue[] = {"port", "baud", "config", "log", "lang", "release", "reopen"};

// Tells SplitScriptArguments whether the next argument is this option's value. It has to agree
// with what ParseCommandLine registers: if "baud" were missing from OwnWithValue, "--script --baud
// 9600 run.lua" would take 9600 as the script's file.
bool TakesValue(const QString& Argument) {
    // In "--port=/dev/ttyS0" the value is already inside the argument, so the next one is not part
    // of it.
    if (Argument.contains(QLatin1Char('=')))
        return false;
    QString Name = Argument;
    // Strips one dash or two, because the parser reads "-port" and "--port" alike.
    while (Name.startsWith(QLatin1Char('-')))
        Name.remove(0, 1);
    for (const char* Option : OwnWithValue)
        if (Name == QLatin1String(Option))
            return true;
    for (const char* Option : QtWithValue)
        if (Name == QLatin1String(Option))
            return true;
    return false;
}

// The arguments split for --script: the first argument after it that is no option (or the one
// after "--") is the script's file, and every one after the file belongs to the script, options
// or not. Options stays the program's own, for the parser.
struct TScriptArguments {
    // Begins with the program's own name, which QCommandLineParser::parse expects as the first
    // element and skips.
    QStringList Options;
    // Unset when no file followed --script; ParseCommandLine turns that into an error.
    std::optional<QString> File;
    QStringList Args;
};

// Walks the arguments once, passing each option together with its value to Options until the
// script's file turns up. For "velmora --script --baud 9600 run.lua -x", Options becomes velmora,
// --script, --baud, 9600; File is run.lua and Args holds -x, which the parser never sees.
TScriptArguments SplitScriptArguments(const QStringList& Arguments) {
    TScriptArguments Split;
    bool ScriptSeen = false;
    for (qsizetype Index = 0; Index < Arguments.size(); ++Index) {
        const QString& Argument = Arguments[Index];
        // The program name at index 0 is never an option, and neither is a lone "-", which can
        // therefore be the script's file.
        const bool IsOption = Index > 0 && Argument.size() > 1 && Argument.startsWith('-');
        if (ScriptSeen && Index > 0 && (!IsOption || Argument == QStringLiteral("--"))) {
            // The "--" itself is dropped and Index moves on to the file, which may then start with
            // a dash. When "--" is the last argument there is no file, and File stays unset.
            if (Argument == QStringLiteral("--") && ++Index >= Arguments.size())
                break;
            Split.File = Arguments[Index];
            Split.Args = Arguments.mid(Index + 1);
            break;
        }
        Split.Options << Argument;
        // Both spellings count, as in the parser. A value-taking option in the other branch
        // carries its value along at once, so that the value is never looked at as a possible
        // script file.
        if (Argument == QStringLiteral("--script") || Argument == QStringLiteral("-script"))
            ScriptSeen = true;
        else if (IsOption && TakesValue(Argument) && Index + 1 < Arguments.size())
            Split.Options << Arguments[++Index];
    }
    return Split;
}

// The usage with the program's own name, whatever the name it was started by.
QString UsageText(const QCommandLineParser& Parser) {
    QString Text = Parser.helpText();
    const qsizetype FirstLineEnd = Text.indexOf(QLatin1Char('\n'));
    // Only the first line of Qt's help is replaced. The part kept starts with its newline, so none
    // is added here.
    return QStringLiteral("Usage: %1 [options]").arg(ProgramName) + Text.mid(FirstLineEnd);
}

// A baud rate as a user writes one: decimal digits only, at least 1, within a 32-bit integer.
std::optional<int32_t> ParseBaudRate(const QString& Text) {
    // INT32_MAX, 2147483647, has ten digits. The limit also keeps toLongLong from overflowing, at
    // the price of refusing a longer text padded with zeros, such as "00000009600".
    if (Text.isEmpty() || Text.size() > 10)
        return std::nullopt;
    // toLongLong alone would accept a sign and surrounding spaces, as in "+9600"; this loop
    // refuses them.
    for (const QChar C : Text)
        if (C < QLatin1Char('0') || C > QLatin1Char('9'))
            return std::nullopt;
    const qlonglong Value = Text.toLongLong();
    // Ten digits can still be too large: 2147483648 passes the length test and is refused here, as
    // is 0.
    if (Value < 1 || Value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(Value);
}

// Gives "velmora: <error>" on one line and the usage below it. The result is complete, so main
// only has to print Text and turn the action into an exit status.
TCommandLine Failure(const QString& Error, const QCommandLineParser& Parser) {
    TCommandLine Result;
    Result.Action = TCommandLineAction::Fail;
    Result.Text =
        ProgramName + QStringLiteral(": ") + Error + QLatin1Char('\n') + UsageText(Parser);
    return Result;
}

// A failure that the usage would not help with: the error alone, on one line.
TCommandLine OneLineFailure(const QString& Error) {
    TCommandLine Result;
    Result.Action = TCommandLineAction::Fail;
    Result.Text = ProgramName + QStringLiteral(": ") + Error + QLatin1Char('\n');
    return Result;
}

// Why the settings could not be saved to File at exit, from SettingsFileError's errno.
QString ConfigFileErrorText(const std::string& File, int Error) {
    // File holds the encoded bytes that the file system uses, so it is decoded again for the
    // message.
    const QString Start =
        QStringLiteral("cannot keep the settings in '%1': ").arg(QFile::decodeName(File.c_str()));
    const QString Folder = QFile::decodeName(SettingsPath::FolderOf(File).c_str());
    switch (Error) {
    case ENOENT:
    case ENOTDIR:
        // arg() applies to this literal alone, before the joining, so a "%1" within the file name
        // in Start stays as it is.
        return Start + QStringLiteral("the folder '%1' does not exist.").arg(Folder);
    case EISDIR:
        return Start + QStringLiteral("it is a folder.");
    default:
        // Both values go in through one arg() call, so a folder name that contains "%2" is not
        // itself filled in.
        return Start + QStringLiteral("the folder '%1' cannot be written (%2).")
                           .arg(Folder, QString::fromLocal8Bit(std::strerror(Error)));
    }
}

} // namespace

QString VersionText() {
    // QStringLiteral needs VELMORA_VERSION to be a quoted string literal. The newline belongs to
    // the text because main prints it with fputs, which adds none.
    return ProgramName + QLatin1Char(' ') + QStringLiteral(VELMORA_VERSION) + QLatin1Char('\n');
}

// Decides in a fixed order: syntax errors, the script's file, help, version, --release or
// --reopen, and then the values for an ordinary start. The first branch that applies returns, so
// options handled further down are neither checked nor used. Nothing is printed here; errors and
// warnings travel in the result.
TCommandLine ParseCommandLine(const QStringList& Arguments) {
    QCommandLineParser Parser;
    // Makes "-port" mean --port rather than the letters p, o, r and t, and lets Qt's options be
    // given with their customary single dash. SplitScriptArguments and TakesValue count on this
    // reading.
    Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    Parser.setApplicationDescription(
        QStringLiteral("Exercise a serial port by hand: send characters or hex bytes, watch what "
                       "comes back."));
    // Not addHelpOption: it adds --help-all, which promises Qt's options, and those are parsed
    // only later, by the application object, and not shown.
    const QCommandLineOption HelpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Displays help on commandline options."));
    Parser.addOption(HelpOption);
    // With parse() this option is only recorded; the version text is returned further down.
    const QCommandLineOption VersionOption = Parser.addVersionOption();
    const QCommandLineOption PortOption(
        QStringLiteral("port"),
        QStringLiteral("Open the serial port at <path> at start (as if chosen in the port box)."),
        QStringLiteral("path"));
    const QCommandLineOption BaudOption(
        QStringLiteral("baud"),
        QStringLiteral("Use <rate> bits per second at start (as if chosen in the baud box)."),
        QStringLiteral("rate"));
    const QCommandLineOption ConfigOption(
        QStringLiteral("config"),
        QStringLiteral("Read and save the settings in <file> instead of Config.ini."),
        QStringLiteral("file"));
    const QCommandLineOption LogOption(
        QStringLiteral("log"),
        QStringLiteral("Append every frame sent and received to <file> from the start (as "
                       "\"Log to file\" / \"记录到文件\" in the traffic window)."),
        QStringLiteral("file"));
    const QCommandLineOption LanguageOption(
        QStringLiteral("lang"),
        QStringLiteral("Show the window in <language> for this run, zh_CN (Chinese) or en "
                       "(English), without saving it."),
        QStringLiteral("language"));
    const QCommandLineOption ReleaseOption(
        QStringLiteral("release"),
        QStringLiteral("Make the running program that holds <port> let go of it, so that another "
                       "program can open it, and exit."),
        QStringLiteral("port"));
    const QCommandLineOption ReopenOption(
        QStringLiteral("reopen"),
        QStringLiteral("Make the running program that released <port> open it again, and exit."),
        QStringLiteral("port"));
    // The help lists options in the order in which they are added.
    Parser.addOption(ReleaseOption);
    Parser.addOption(ReopenOption);
    Parser.addOption(PortOption);
    Parser.addOption(BaudOption);
    Parser.addOption(ConfigOption);
    Parser.addOption(LogOption);
    Parser.addOption(LanguageOption);
    // Has no value name although a file follows it: SplitScriptArguments has taken the file out by
    // then, and the parser would otherwise claim whatever option comes next as the value.
    const QCommandLineOption ScriptOption(
        QStringLiteral("script"),
        QStringLiteral("Run the Lua script FILE at start, with the ARGs after it as args[1]...: "
                       "velmora --script FILE [ARG...]."));
    const QCommandLineOption NoWindowOption(
        QStringLiteral("no-window"),
        QStringLiteral("With --script: run the script with no window (no display needed), print "
                       "to standard output, exit with the script's status."));
    Parser.addOption(ScriptOption);
    Parser.addOption(NoWindowOption);
    AddQtOptions(Parser);

    const TScriptArguments Script = SplitScriptArguments(Arguments);
    // parse() reports an error and returns, where process() would print it and end the program
    // itself.
    if (!Parser.parse(Script.Options))
        return Failure(Parser.errorText(), Parser);
    // Arguments that belong to a script are already gone, so what is left here is a stray one, as
    // in "velmora /dev/ttyS0".
    if (!Parser.positionalArguments().isEmpty())
        return Failure(
            QStringLiteral("Unexpected argument '%1'.").arg(Parser.positionalArguments().first()),
            Parser);

    TCommandLine Result;
    // Help and version win over an incomplete --script, so "velmora --script --help" shows the
    // help instead of asking for a file.
    if (Parser.isSet(ScriptOption) && !Parser.isSet(HelpOption) && !Parser.isSet(VersionOption)) {
        if (!Script.File || Script.File->isEmpty())
            return Failure(QStringLiteral("--script needs a file name."), Parser);
        Result.ScriptFileName = *Script.File;
        Result.ScriptArguments = Script.Args;
    }
    Result.NoWindow = Parser.isSet(NoWindowOption);
    if (Result.NoWindow && !Parser.isSet(ScriptOption))
        return Failure(QStringLiteral("--no-window runs a script: give --script FILE."), Parser);
    if (Parser.isSet(HelpOption)) {
        Result.Action = TCommandLineAction::ShowHelp;
        Result.Text = UsageText(Parser);
        return Result;
    }
    if (Parser.isSet(VersionOption)) {
        Result.Action = TCommandLineAction::ShowVersion;
        Result.Text = VersionText();
        return Result;
    }
    if (Parser.isSet(ReleaseOption) || Parser.isSet(ReopenOption)) {
        if (Parser.isSet(ReleaseOption) && Parser.isSet(ReopenOption))
            return Failure(QStringLiteral("--release and --reopen cannot go together."), Parser);
        Result.Reopen = Parser.isSet(ReopenOption);
        // Exactly one of the two options is set at this point, so Reopen also tells which one
        // holds the port.
        Result.ControlPort = Parser.value(Result.Reopen ? ReopenOption : ReleaseOption);
        if (Result.ControlPort.isEmpty())
            return Failure(
                QStringLiteral("--%1 needs a port.")
                    .arg(Result.Reopen ? QStringLiteral("reopen") : QStringLiteral("release")),
                Parser);
        Result.Action = TCommandLineAction::ControlPort;
        return Result;
    }
    if (Parser.isSet(PortOption)) {
        const QString Port = Parser.value(PortOption);
        if (Port.isEmpty())
            return Failure(QStringLiteral("--port needs a path."), Parser);
        Result.PortName = Port;
    }
    if (Parser.isSet(BaudOption)) {
        const QString Text = Parser.value(BaudOption);
        // An unset BaudRate otherwise means that --baud was not given, so a rate that cannot be
        // read has to end in a failure here and not be passed on.
        Result.BaudRate = ParseBaudRate(Text);
        if (!Result.BaudRate)
            return Failure(QStringLiteral("Invalid baud rate '%1': give a whole number of bits "
                                          "per second from 1 to %2, such as 115200.")
                               .arg(Text)
                               .arg(INT32_MAX),
                           Parser);
    }
    if (Parser.isSet(ConfigOption)) {
        const QString File = Parser.value(ConfigOption);
        if (File.isEmpty())
            return Failure(QStringLiteral("--config needs a file name."), Parser);
        Result.ConfigFileName = QFile::encodeName(File).toStdString();
        // Checked now rather than found out at exit, when the settings would be lost.
        if (const int Error = SettingsPath::SettingsFileError(Result.ConfigFileName))
            return OneLineFailure(ConfigFileErrorText(Result.ConfigFileName, Error));
    }
    if (Parser.isSet(LogOption)) {
        const QString File = Parser.value(LogOption);
        // Only an empty name is refused; unlike the settings file, the log file is not tried out
        // here.
        if (File.isEmpty())
            return Failure(QStringLiteral("--log needs a file name."), Parser);
        Result.LogFileName = QFile::encodeName(File).toStdString();
    }
    if (Parser.isSet(LanguageOption)) {
        const QString Code = Parser.value(LanguageOption);
        Result.Language = LanguageFromCode(Code);
        if (!Result.Language) {
            // Set explicitly, because an unset Language would leave the window with its saved
            // language, contrary to the warning.
            Result.Language = TLanguage::Chinese;
            // An unknown language does not stop the start. The text ends its own line, so the
            // --no-window warning can be appended after it and both are shown.
            Result.Warning = ProgramName + QStringLiteral(": unknown language '%1' for --lang "
                                                          "(zh_CN or en): the window is Chinese.\n")
                                               .arg(Code);
        }
    }
    // A run without a window keeps no settings, no traffic log and no interface.
    if (Result.NoWindow &&
        (Parser.isSet(ConfigOption) || Parser.isSet(LogOption) || Parser.isSet(LanguageOption)))
        Result.Warning += ProgramName + QStringLiteral(": --config, --log and --lang have no "
                                                       "effect with --no-window.\n");
    // Action has not been touched on this path, so an ordinary start keeps the value a new
    // TCommandLine has.
    return Result;
}
