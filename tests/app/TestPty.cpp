/*
 * Plays a serial device through a pseudo-terminal: Send writes to the master side and Receive
 * reads from it. The master never blocks; waiting for input is left to PumpUntil, which keeps the
 * Qt event loop turning so that the window can work meanwhile.
 */
#include "TestPty.h"

#include <QCoreApplication>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

TTestPty::TTestPty() {
    char Name[256] = {};
    int Master = -1;
    int Slave = -1;
    // On failure FMaster stays -1, and Valid() reports it.
    if (openpty(&Master, &Slave, Name, nullptr, nullptr) != 0)
        return;
    // Raw mode passes bytes unchanged, without echo or line-end translation.
    termios Raw{};
    tcgetattr(Slave, &Raw);
    cfmakeraw(&Raw);
    tcsetattr(Slave, TCSANOW, &Raw);
    fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
    FMaster = Master;
    FSlave = Slave;
    FSlaveName = Name;
}

TTestPty::~TTestPty() {
    if (FSlave >= 0)
        close(FSlave);
    if (FMaster >= 0)
        close(FMaster);
}

void TTestPty::Send(const std::string& Bytes) const {
    size_t Done = 0;
    while (Done < Bytes.size()) {
        const ssize_t Written = write(FMaster, Bytes.data() + Done, Bytes.size() - Done);
        if (Written > 0) {
            Done += static_cast<size_t>(Written);
            continue;
        }
        // A full buffer or an interrupted call is tried again; another error ends the send.
        if (Written < 0 && errno != EAGAIN && errno != EINTR)
            return;
        pollfd Wait{FMaster, POLLOUT, 0};
        poll(&Wait, 1, 100);
    }
}

std::string TTestPty::Receive(size_t Count, std::chrono::milliseconds Limit) const {
    std::string Got;
    PumpUntil(
        [&] {
            char Buffer[4096];
            ssize_t Read;
            while ((Read = read(FMaster, Buffer, sizeof Buffer)) > 0)
                Got.append(Buffer, static_cast<size_t>(Read));
            return Got.size() >= Count;
        },
        Limit);
    return Got;
}

std::string TTestPty::ReceiveWithin(std::chrono::milliseconds Period) const {
    // SIZE_MAX bytes never come, so Receive runs for the whole Period.
    return Receive(SIZE_MAX, Period);
}

bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit) {
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    while (!Done()) {
        // Asks once more, since Done may have come true during the last turn.
        if (std::chrono::steady_clock::now() >= Deadline)
            return Done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        usleep(2000);
    }
    return true;
}

void PumpFor(std::chrono::milliseconds Period) {
    PumpUntil([] { return false; }, Period);
}
