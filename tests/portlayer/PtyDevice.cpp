/*
 * Plays the far end of a serial line through a pseudo-terminal pair: the port under test opens the
 * slave by its path, while Send and Receive work on the master. Both wait with poll under a
 * steady-clock deadline, so a silent line cannot hang a test. Neither runs the Qt event loop;
 * PumpUntil and PumpFor do that for the calling thread.
 */
#include "PtyDevice.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <unistd.h>

// The slave descriptor stays open for the object's lifetime. On Linux the master would otherwise
// report a hang-up once the port under test closes its side.
TPtyDevice::TPtyDevice() {
    char Name[PATH_MAX] = {};
    if (openpty(&FMaster, &FSlave, Name, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty failed, errno " << errno;
        return;
    }
    FSlaveName = Name;
    // Non-blocking, so a full buffer gives EAGAIN and Send can keep its deadline instead of
    // hanging in write.
    fcntl(FMaster, F_SETFL, fcntl(FMaster, F_GETFL) | O_NONBLOCK);
}

TPtyDevice::~TPtyDevice() {
    if (FSlave >= 0) {
        close(FSlave);
    }
    if (FMaster >= 0) {
        close(FMaster);
    }
}

void TPtyDevice::Send(const TBytes& Data) const {
    size_t Done = 0;
    const auto Deadline = std::chrono::steady_clock::now() + 5s;
    while (Done < Data.size() && std::chrono::steady_clock::now() < Deadline) {
        const ssize_t Written = write(FMaster, Data.data() + Done, Data.size() - Done);
        if (Written > 0) {
            // A write may take only part of the data; the next one goes on from Done.
            Done += static_cast<size_t>(Written);
        } else if (Written < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        } else {
            pollfd Wait{FMaster, POLLOUT, 0};
            poll(&Wait, 1, 50);
        }
    }
    ASSERT_EQ(Done, Data.size()) << "the device could not send its bytes";
}

void TPtyDevice::Send(const std::string& Text) const {
    Send(BytesOf(Text));
}

TBytes TPtyDevice::Receive(size_t Count, std::chrono::milliseconds Limit) const {
    TBytes Got;
    uint8_t Chunk[4096];
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    while (Got.size() < Count) {
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
            Deadline - std::chrono::steady_clock::now());
        if (Left.count() <= 0) {
            break;
        }
        pollfd Wait{FMaster, POLLIN, 0};
        // Waits in slices of at most 100 ms: a limit of 250 ms on a silent line gives about 100,
        // 100 and 50. A timeout or an interrupted poll returns to the deadline check.
        if (poll(&Wait, 1, static_cast<int>(std::min<long long>(Left.count(), 100))) <= 0) {
            continue;
        }
        const ssize_t Read = read(FMaster, Chunk, sizeof Chunk);
        if (Read > 0) {
            // The whole chunk is kept, so the result can be longer than Count.
            Got.insert(Got.end(), Chunk, Chunk + Read);
        }
    }
    return Got;
}

TBytes TPtyDevice::ReceiveWithin(std::chrono::milliseconds Quiet) const {
    // SIZE_MAX bytes never arrive, so this collects for the full period even after data has come.
    return Receive(SIZE_MAX, Quiet);
}

bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit) {
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    // Done is tested before the deadline, so a condition met during the last round still returns
    // true.
    while (!Done()) {
        if (std::chrono::steady_clock::now() >= Deadline) {
            return false;
        }
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

void PumpFor(std::chrono::milliseconds Period) {
    PumpUntil([] { return false; }, Period);
}

TBytes BytesOf(const std::string& Text) {
    return TBytes(Text.begin(), Text.end());
}
