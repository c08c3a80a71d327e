/*
 * Plays the far side of a serial line with a Linux pseudo-terminal, and measures what the tests
 * compare. Plug opens the pair and points the link at its slave side, Send and Drain move bytes
 * through the master side on the caller's thread, and Unplug closes both descriptors. TBusyDevice
 * instead drives a master descriptor it does not own from its own thread, so that descriptor must
 * stay open until it is destroyed.
 */
#include "FaultDevice.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

TPlugDevice::TPlugDevice(std::string LinkPath) : FLinkPath(std::move(LinkPath)) {
    Plug();
}

TPlugDevice::~TPlugDevice() {
    Unplug();
    std::error_code Ignored;
    std::filesystem::remove(FLinkPath, Ignored);
}

void TPlugDevice::Plug() {
    // Lets Plug be called while plugged in: the old pair is closed first, so no descriptor leaks.
    Unplug();
    char Name[256] = {};
    if (openpty(&FMaster, &FSlave, Name, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        FMaster = FSlave = -1;
        return;
    }
    // Without raw mode the line would echo input and translate line ends, and the bytes would no
    // longer match the pattern.
    termios Raw{};
    tcgetattr(FSlave, &Raw);
    cfmakeraw(&Raw);
    tcsetattr(FSlave, TCSANOW, &Raw);
    // Send and Drain rely on this: a full or empty line returns EAGAIN instead of blocking the
    // test's thread.
    fcntl(FMaster, F_SETFL, fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    std::error_code Ignored;
    std::filesystem::remove(FLinkPath, Ignored);
    std::filesystem::create_symlink(Name, FLinkPath);
}

void TPlugDevice::Unplug() {
    if (FSlave >= 0)
        close(FSlave);
    if (FMaster >= 0)
        close(FMaster);
    // With -1 in both, a second Unplug does nothing; Plug and the destructor count on that.
    FSlave = FMaster = -1;
}

bool TPlugDevice::Send(const std::string& Bytes, std::chrono::milliseconds Limit) {
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    size_t Done = 0;
    while (Done < Bytes.size()) {
        const ssize_t Written = write(FMaster, Bytes.data() + Done, Bytes.size() - Done);
        if (Written > 0) {
            Done += static_cast<size_t>(Written);
            continue;
        }
        if (Written < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // Checked only when a write made no progress, so a line that keeps taking bytes may run
        // past Limit.
        if (std::chrono::steady_clock::now() >= Deadline)
            return false;
        // The port reads on its own thread; the window takes the blocks on this one.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd Wait{FMaster, POLLOUT, 0};
        poll(&Wait, 1, 5);
    }
    return true;
}

std::string TPlugDevice::Drain(size_t Limit) {
    std::string Got;
    char Buffer[65536];
    while (Got.size() < Limit) {
        const ssize_t Read = read(FMaster, Buffer, std::min(sizeof Buffer, Limit - Got.size()));
        if (Read <= 0)
            break;
        Got.append(Buffer, static_cast<size_t>(Read));
    }
    return Got;
}

int TPlugDevice::Pending() const {
    int Count = 0;
    return ioctl(FMaster, FIONREAD, &Count) == 0 ? Count : -1;
}

int TPlugDevice::PortPending() const {
    int Count = 0;
    return ioctl(FSlave, FIONREAD, &Count) == 0 ? Count : -1;
}

TBusyDevice::TBusyDevice(int Master, std::string Chunk)
    : FThread([this, Master, Chunk = std::move(Chunk)] { Run(Master, Chunk); }) {}

TBusyDevice::~TBusyDevice() {
    // Run sees the flag after at most one short poll and sleep; the join must finish before the
    // members it uses go.
    FStop = true;
    FThread.join();
}

void TBusyDevice::Run(int Master, const std::string& Chunk) {
    char Sink[4096];
    while (!FStop.load()) {
        pollfd Fd{Master, POLLIN | POLLOUT, 0};
        if (poll(&Fd, 1, 5) <= 0)
            continue;
        if ((Fd.revents & POLLIN) != 0) {
            const ssize_t Got = read(Master, Sink, sizeof Sink);
            if (Got > 0)
                FBytesRead += static_cast<uint64_t>(Got);
        }
        if ((Fd.revents & POLLOUT) != 0)
            (void)write(Master, Chunk.data(), Chunk.size()); // a full line just drops this one
        // Traffic, not a flood: the window formats every block on the test's thread.
        std::this_thread::sleep_for(2ms);
    }
}

namespace {

int CountEntries(const char* Dir) {
    // For /proc/self/fd the iterator's own descriptor is counted too, equally in every call, so
    // differences between two counts stay exact.
    int Count = 0;
    for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator(Dir))
        ++Count;
    return Count;
}

} // namespace

int CountThreads() {
    return CountEntries("/proc/self/task");
}

int CountDescriptors() {
    return CountEntries("/proc/self/fd");
}

std::string Pattern(size_t Count) {
    // Position-dependent and not a period of 256, so a lost or repeated block shows.
    std::string Bytes(Count, '\0');
    // I / 251 shifts the sequence: byte 0 is 0, but byte 256 is (1792 + 1) & 0xFF = 1.
    for (size_t I = 0; I < Count; ++I)
        Bytes[I] = static_cast<char>((I * 7 + I / 251) & 0xFF);
    return Bytes;
}
