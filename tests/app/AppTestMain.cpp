// The window tests run in-process: one QApplication for the whole run, offscreen.

#include "ErrorBoxUnit.h"
#include "MachinePorts.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    MapMachinePorts(); // no test opens a serial port of the machine
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    InstallErrorHandler();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
