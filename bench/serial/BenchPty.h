#pragma once
// A raw pseudo-terminal pair for the serial benchmarks: the master plays the device.

#include <cstdio>
#include <cstdlib>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

struct TPty {
    int Master = -1;
    int Slave = -1;
    char Path[256] = {};

    TPty() {
        if (openpty(&Master, &Slave, Path, nullptr, nullptr) != 0) {
            std::perror("openpty");
            std::exit(1);
        }
        termios Raw{};
        tcgetattr(Master, &Raw);
        cfmakeraw(&Raw); // the master's settings are the slave's: raw both ways
        tcsetattr(Master, TCSANOW, &Raw);
    }
    ~TPty() {
        close(Master);
        if (Slave >= 0) {
            close(Slave);
        }
    }
    TPty(const TPty&) = delete;
    TPty& operator=(const TPty&) = delete;
};
