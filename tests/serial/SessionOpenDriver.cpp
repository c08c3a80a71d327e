// Opens a port by its name as the program does, from a session of its own whose controlling
// terminal is the terminal named first, so that "/dev/tty" leads to that terminal and never to
// the one the tests run in. Prints what happened: "opened", "refused" (the terminal of a
// session) or "failed: <message>". Exit code 2 when the session could not be set up.

#include "CommUnit.h"

#include <QCoreApplication>

#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TERMINAL PORT\n", argv[0]);
        return 2;
    }
    const int Terminal = open(argv[1], O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (Terminal < 0 || setsid() < 0 || ioctl(Terminal, TIOCSCTTY, 0) != 0) {
        std::perror("no session of its own");
        return 2;
    }
    QCoreApplication Application(argc, argv);
    TComm Comm;
    Comm.SetCommName(argv[2]);
    try {
        Comm.OpenPort();
        std::puts("opened");
        Comm.ClosePort();
    } catch (const ESessionTerminal&) {
        std::puts("refused");
    } catch (const ECommsError& Error) {
        std::printf("failed: %s\n", Error.what());
    }
    return 0;
}
