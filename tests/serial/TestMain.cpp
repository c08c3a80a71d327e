// The port object delivers its events through the Qt event loop: the tests pump it.
#include "MachinePorts.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    MapMachinePorts(); // no test opens a serial port of the machine
    // Sanitizer runtimes start a helper thread along with the first thread of the process;
    // start it now, so the tests that count threads count only the port's.
    std::thread([] {}).join();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
