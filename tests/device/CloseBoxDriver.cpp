// The program's window on the settings file and port of its arguments, with the traffic and
// plot windows open, closed by its close box as soon as the event loop runs. The process ends
// only if closing the main window ends the program; a test reads the files it left.

#include "CommManagerUnit.h"
#include "ErrorBoxUnit.h"
#include "MachinePorts.h"
#include "MainUnit.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CONFIG_FILE PORT\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    MapMachinePorts(); // a test program: it opens no serial port of the machine
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    InstallErrorHandler();
    CommManager = new TCommManager(nullptr);
    int ExitCode = 0;
    {
        TfrmMain frmMain(argv[1]);
        frmMain.ChooseAtStart(QString::fromLocal8Bit(argv[2]), std::nullopt);
        frmMain.show();
        frmMain.btnTrafficClick(&frmMain);
        frmMain.btnPlotClick(&frmMain);
        QTimer::singleShot(0, &frmMain, [&frmMain] { frmMain.close(); });
        ExitCode = QApplication::exec();
    }
    delete CommManager;
    CommManager = nullptr;
    return ExitCode;
}
