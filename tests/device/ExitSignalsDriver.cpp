// Hears the exit signals as the program does and writes each one to standard output ("signal
// N"), but never ends by itself: a test sees what reaches the event loop and what ends the
// process regardless.

#include "ExitSignalsUnit.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication Application(argc, argv);
    TExitSignals Signals;
    Signals.OnSignal = [](int Number) {
        std::printf("signal %d\n", Number);
        std::fflush(stdout);
    };
    QTimer::singleShot(0, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}
