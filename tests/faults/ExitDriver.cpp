// The program's start and exit around one window, on the settings file named by the first
// argument: the window is shown (its port opened), the exit command runs as soon as the event
// loop does, and everything is torn down as the program does it. The machine's serial ports are
// pseudo-terminals here, as in the tests. Error boxes are written to
// standard output, one a line, instead of being shown. The exit code is the event loop's.

#include "CommManagerUnit.h"
#include "ErrorBoxUnit.h"
#include "MachinePorts.h"
#include "MainUnit.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CONFIG_FILE\n", argv[0]);
        return 2;
    }
    const std::string ConfigFile = argv[1];
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    MapMachinePorts(); // a test program: it opens no serial port of the machine
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    InstallErrorHandler();
    SetErrorBoxHook([](const QString&, const QString& Text) {
        std::printf("%s\n", Text.toUtf8().constData());
        std::fflush(stdout);
    });

    CommManager = new TCommManager(nullptr);
    int ExitCode = 0;
    {
        TfrmMain frmMain(ConfigFile);
        // Never painted: Qt's painting threads lock in ways ThreadSanitizer cannot see.
        frmMain.setUpdatesEnabled(false);
        frmMain.show();
        QTimer::singleShot(0, &frmMain, [&frmMain] { frmMain.btnExitClick(&frmMain); });
        ExitCode = QApplication::exec();
    }
    delete CommManager;
    CommManager = nullptr;
    return ExitCode;
}
