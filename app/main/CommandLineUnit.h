#pragma once
// The program's command line. Every option is optional; without one the program starts exactly
// as it does from a desktop menu. Parsing is a plain function with no window and no application
// object, so that --help, --version and a bad option work where no display is available.

#include "LanguageUnit.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

enum class TCommandLineAction {
    Run,         // start the window with the options below
    ShowHelp,    // print Text on standard output, exit 0
    ShowVersion, // print Text on standard output, exit 0
    Fail,        // print Text (the error, and the usage where it helps) on standard error, exit 2
    ControlPort, // ask the running program holding ControlPort to release or reopen it, then exit
};

struct TCommandLine {
    TCommandLineAction Action = TCommandLineAction::Run;
    QString Text;
    // --port PATH: the port name, as if typed into the port box before the first open.
    std::optional<QString> PortName;
    // --baud N: the baud rate, as if typed into the baud box before the first open.
    std::optional<int32_t> BaudRate;
    // --config FILE: the settings file instead of the default Config.ini; empty when
    // not given. A file whose folder is missing or cannot be written fails at once (one line),
    // rather than losing the settings at exit.
    std::string ConfigFileName;
    // --log FILE: the continuous log of the traffic record, started before the first open;
    // empty when not given.
    std::string LogFileName;
    // --lang zh_CN|en: the interface's language for this run, not saved; absent when not given.
    // An unknown value gives Chinese, and Warning says so.
    std::optional<TLanguage> Language;
    // --script FILE [ARG...]: the script run at start and its arguments; empty when not given.
    QString ScriptFileName;
    QStringList ScriptArguments;
    // --no-window: the script runs with no window, display or session bus.
    bool NoWindow = false;
    // --release PORT / --reopen PORT (ControlPort): the port, and which of the two.
    QString ControlPort;
    bool Reopen = false;
    // A line for standard error while the program runs on; empty for none.
    QString Warning;
};

// Arguments as the process got them, the program's name first. Qt's own options (-platform,
// -style, ...) are accepted and left for QApplication.
TCommandLine ParseCommandLine(const QStringList& Arguments);

// "velmora 1.0": the name and the version of the build.
QString VersionText();
