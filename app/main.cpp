// Velmora: a desktop tool for exercising a serial port by hand.

#include "CommManagerUnit.h"
#include "ErrorBoxUnit.h"
#include "MainUnit.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication Application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    InstallErrorHandler();

    // The port manager outlives the window, whose meter refers to its port objects.
    CommManager = new TCommManager(nullptr);
    int ExitCode = 0;
    {
        TfrmMain frmMain;
        frmMain.show();
        ExitCode = QApplication::exec();
    }
    delete CommManager;
    CommManager = nullptr;
    return ExitCode;
}
