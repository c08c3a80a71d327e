// The texts are checked in one time zone, so that local times read the same on every machine.

#include "MachinePorts.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
    setenv("TZ", "UTC", 1);
    tzset();
    QCoreApplication Application(argc, argv);
    MapMachinePorts(); // no test opens a serial port of the machine
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
