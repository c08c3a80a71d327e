/*
 * Gives the serial tests a device they can script: a pseudo-terminal whose slave path a port can
 * open while the test writes and reads the master. The master is non-blocking, so the transfer
 * helpers wait with poll when there is no room or no data. The other helpers run Qt's event loop
 * against a steady-clock deadline, build byte patterns, and count entries under /proc/self.
 */
#include "PtyDevice.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Returns -1 when the directory cannot be opened. For /proc/self/fd the count includes the
// descriptor that opendir itself holds, so compare two counts instead of reading one as absolute.
int CountEntries(const char* Dir) {
    DIR* Listing = opendir(Dir);
    if (Listing == nullptr) {
        return -1;
    }
    int Count = 0;
    while (const dirent* Entry = readdir(Listing)) {
        if (Entry->d_name[0] != '.') {
            ++Count;
        }
    }
    closedir(Listing);
    return Count;
}

} // namespace

TPtyDevice::TPtyDevice() {
    char Name[256] = {};
    if (openpty(&FMaster, &FSlave, Name, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return;
    }
    FSlavePath = Name;
    // Raw mode turns off echo and line-ending translation; with echo on, bytes written to the
    // master would come back to ReadExactly as if the port had sent them.
    termios Raw{};
    tcgetattr(FMaster, &Raw);
    cfmakeraw(&Raw);
    tcsetattr(FMaster, TCSANOW, &Raw);
    fcntl(FMaster, F_SETFL, fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    fcntl(FMaster, F_SETFD, FD_CLOEXEC);
    fcntl(FSlave, F_SETFD, FD_CLOEXEC);
}

TPtyDevice::~TPtyDevice() {
    CloseMaster();
    if (FSlave >= 0) {
        close(FSlave);
    }
}

bool TPtyDevice::WriteAll(const std::vector<uint8_t>& Data) {
    size_t Offset = 0;
    while (Offset < Data.size()) {
        const ssize_t Written = write(FMaster, Data.data() + Offset, Data.size() - Offset);
        if (Written > 0) {
            Offset += static_cast<size_t>(Written);
        } else if (errno == EAGAIN) {
            pollfd Room{FMaster, POLLOUT, 0};
            poll(&Room, 1, 100);
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> TPtyDevice::ReadExactly(size_t Count, std::chrono::milliseconds Limit) {
    std::vector<uint8_t> Got;
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    uint8_t Buffer[4096];
    while (Got.size() < Count && std::chrono::steady_clock::now() < Deadline) {
        pollfd Data{FMaster, POLLIN, 0};
        if (poll(&Data, 1, 20) <= 0) {
            continue;
        }
        // Asks for no more than is still missing, so later bytes stay queued for the next call:
        // with 5000 wanted and 4096 received, the next read asks for 904.
        const ssize_t Read = read(FMaster, Buffer, std::min(sizeof Buffer, Count - Got.size()));
        if (Read > 0) {
            Got.insert(Got.end(), Buffer, Buffer + Read);
        }
    }
    return Got;
}

void TPtyDevice::CloseMaster() {
    if (FMaster >= 0) {
        close(FMaster);
        // Makes a second call, such as the destructor's, do nothing.
        FMaster = -1;
    }
}

bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit) {
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    for (;;) {
        QCoreApplication::processEvents();
        if (Done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= Deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
}

void PumpFor(std::chrono::milliseconds Span) {
    PumpUntil([] { return false; }, Span);
}

std::vector<uint8_t> Pattern(size_t Count, uint8_t Seed) {
    std::vector<uint8_t> Data(Count);
    for (size_t I = 0; I < Count; ++I) {
        // I * 7 alone repeats every 256 bytes; I / 251 breaks that, so with Seed 0 byte 0 is 0 but
        // byte 256 is 1, and a lost block of 256 shows.
        Data[I] = static_cast<uint8_t>((I * 7 + Seed + I / 251) & 0xFF);
    }
    return Data;
}

int CountThreads() {
    return CountEntries("/proc/self/task");
}
int CountDescriptors() {
    return CountEntries("/proc/self/fd");
}
