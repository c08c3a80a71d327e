// The bus delivers its calls through the event loop.

#include "MachinePorts.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication Application(argc, argv);
    MapMachinePorts(); // no test opens a serial port of the machine
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
