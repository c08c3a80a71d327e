/*
 * Forks a child that takes a terminal as its controlling terminal and keeps it until told to go.
 * The constructor blocks until the child has answered 'y' or 'n' over the Ready pipe. After a 'y'
 * the child waits on the Release pipe, whose other end the destructor closes before it reaps the
 * child.
 */
#include "SessionChild.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In the child of a threaded process: async-signal-safe calls only.
[[noreturn]] void HoldAsSession(const char* Path, int Ready, int Release, int ReleaseEnd) {
    close(ReleaseEnd); // else the child holds the end whose close is to end it
    char Answer = 'n';
    if (setsid() >= 0) {
        const int Fd = open(Path, O_RDWR | O_NOCTTY);
        if (Fd >= 0 && ioctl(Fd, TIOCSCTTY, 0) == 0)
            Answer = 'y';
    }
    (void)write(Ready, &Answer, 1);
    char Byte = 0;
    // Closing the parent's end makes read return 0, which ends the loop; an error such as EINTR
    // repeats it.
    while (Answer == 'y' && read(Release, &Byte, 1) < 0) {
    }
    _exit(0);
}

} // namespace

TSessionChild::TSessionChild(const std::string& TerminalPath) {
    int Ready[2];
    int Release[2];
    if (pipe2(Ready, O_CLOEXEC) != 0)
        return;
    if (pipe2(Release, O_CLOEXEC) != 0) {
        close(Ready[0]);
        close(Ready[1]);
        return;
    }
    FChild = fork();
    if (FChild == 0)
        HoldAsSession(TerminalPath.c_str(), Ready[1], Release[0], Release[1]);
    // If the parent kept this end, a child that died without answering would leave the read below
    // waiting forever.
    close(Ready[1]);
    close(Release[0]);
    FRelease = Release[1];
    char Answer = 'n';
    if (FChild > 0 && read(Ready[0], &Answer, 1) == 1)
        FHolds = Answer == 'y';
    close(Ready[0]);
}

TSessionChild::~TSessionChild() {
    if (FRelease >= 0)
        close(FRelease);
    if (FChild > 0) {
        int Status = 0;
        (void)waitpid(FChild, &Status, 0);
    }
}
