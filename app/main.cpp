// Velmora: a desktop tool for exercising a serial port by hand.

#include "CommManagerUnit.h"
#include "CommandLineUnit.h"
#include "ErrorBoxUnit.h"
#include "ExitSignalsUnit.h"
#include "MainUnit.h"
#include "PortRemoteUnit.h"
#include "ScriptRunUnit.h"
#include "TrafficRecorderUnit.h"
#include "TrafficTapUnit.h"

#include <QApplication>
#include <QDBusConnection>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

QStringList ArgumentsOf(int argc, char* argv[]) {
    QStringList Arguments;
    for (int Index = 0; Index < argc; ++Index)
        Arguments << QString::fromLocal8Bit(argv[Index]);
    return Arguments;
}

// Help, version and errors: printed before any window or display is needed.
int Answer(const TCommandLine& CommandLine) {
    const bool Failed = CommandLine.Action == TCommandLineAction::Fail;
    std::fputs(CommandLine.Text.toLocal8Bit().constData(), Failed ? stderr : stdout);
    return Failed ? 2 : 0;
}

// --no-window --script FILE: the port layer and the script only, on QtCore's event loop, so
// that no display and no session bus is needed.
int RunWithoutWindow(int argc, char* argv[], const TCommandLine& CommandLine) {
    QCoreApplication Application(argc, argv);
    TScriptRunOptions Options;
    Options.FileName = CommandLine.ScriptFileName.toLocal8Bit().toStdString();
    for (const QString& Arg : CommandLine.ScriptArguments)
        Options.Args.push_back(Arg.toStdString());
    if (CommandLine.PortName)
        Options.PortName = CommandLine.PortName->toStdString();
    Options.BaudRate = CommandLine.BaudRate;
    return RunScriptWithoutWindow(Options, stdout, stderr);
}

// --release / --reopen: a call to the running program, with no window and no display.
int ControlPort(int argc, char* argv[], const TCommandLine& CommandLine) {
    QCoreApplication Application(argc, argv);
    const TPortCommandResult Result = RunPortCommand(
        SessionBusIfAny(), CommandLine.Reopen ? TPortCommand::Reopen : TPortCommand::Release,
        CommandLine.ControlPort);
    if (Result.ExitCode != 0)
        std::fputs((QStringLiteral("velmora: ") + Result.Message + QLatin1Char('\n'))
                       .toLocal8Bit()
                       .constData(),
                   stderr);
    return Result.ExitCode;
}

// The window while its event loop runs. Qt ends the process with exit() when the X server goes
// away; the window then saves its settings and closes its port and log from the exit handler.
TfrmMain* WindowInLoop = nullptr;

void EndWindowOutsideLoop() {
    if (TfrmMain* Window = std::exchange(WindowInLoop, nullptr))
        Window->EndOutsideEventLoop();
}

} // namespace

int main(int argc, char* argv[]) {
    // Beyond a file-size limit (ulimit -f) a write then fails with EFBIG, which the capture file
    // reports and takes back, instead of the signal ending the program with the text unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    const TCommandLine CommandLine = ParseCommandLine(ArgumentsOf(argc, argv));
    if (CommandLine.Action == TCommandLineAction::ControlPort)
        return ControlPort(argc, argv, CommandLine);
    if (CommandLine.Action != TCommandLineAction::Run)
        return Answer(CommandLine);

    if (!CommandLine.Warning.isEmpty())
        std::fputs(CommandLine.Warning.toLocal8Bit().constData(), stderr);
    if (CommandLine.NoWindow)
        return RunWithoutWindow(argc, argv, CommandLine);

    QApplication Application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    InstallErrorHandler();

    // The traffic record runs from the start, whether its window is ever opened or not, and
    // hears the port objects until the manager has freed them.
    TTrafficRecorder Recorder;
    TrafficRecorder = &Recorder;
    TTrafficTap Tap(Recorder);
    // The port manager outlives the window, whose meter refers to its port objects.
    CommManager = new TCommManager(nullptr);
    int ExitCode = 0;
    // Ctrl+C, SIGTERM and SIGHUP end the program as "退出" does; they are heard until the
    // window has gone, so that one during its end does not cut the saving short.
    TExitSignals ExitSignals;
    {
        TfrmMain frmMain(CommandLine.ConfigFileName);
        frmMain.ChooseAtStart(CommandLine.PortName, CommandLine.BaudRate);
        frmMain.LogAtStart(CommandLine.LogFileName);
        if (!CommandLine.ScriptFileName.isEmpty())
            frmMain.ScriptAtStart(CommandLine.ScriptFileName, CommandLine.ScriptArguments);
        // The window applies the saved language, or this one, as it reads its settings.
        frmMain.LanguageAtStart(CommandLine.Language);
        // Other programs of the same user reach the port through the session bus.
        frmMain.PublishOnBus(SessionBusIfAny());
        frmMain.show();
        ExitSignals.OnSignal = [&frmMain](int) {
            RunGuarded([&frmMain] { frmMain.btnExitClick(&frmMain); });
        };
        WindowInLoop = &frmMain;
        std::atexit(EndWindowOutsideLoop);
        ExitCode = QApplication::exec();
        WindowInLoop = nullptr;
        ExitSignals.OnSignal = nullptr; // one more while the window ends is the exit under way
    }
    delete CommManager;
    CommManager = nullptr;
    TrafficRecorder = nullptr;
    return ExitCode;
}
