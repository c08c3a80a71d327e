// The fault tests run in-process: one QApplication for the whole run, offscreen.

#include "ErrorBoxUnit.h"
#include "MachinePorts.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <thread>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    MapMachinePorts(); // no test opens a serial port of the machine
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    InstallErrorHandler();
    // Sanitizer runtimes start a helper thread along with the first thread of the process;
    // start it now, so the tests that count threads count only the program's.
    std::thread([] {}).join();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
