/*
 * Plays serial devices over pseudo-terminals and pumps the Qt event loop while it waits for the
 * port under test. Open makes a raw pair with a non-blocking master, and the rest builds on that:
 * Send retries what the line refused, Drain reads until nothing is left, and Receive repeats Drain
 * through PumpUntil. TPlugDevice closes and reopens the pair behind a link whose path stays the
 * same. TBusyDevice borrows a master descriptor, which must stay open until its thread has been
 * joined.
 */
#include "PtyDevice.h"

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

TPtyDevice::TPtyDevice() {
    Open();
}

TPtyDevice::~TPtyDevice() {
    Close();
}

void TPtyDevice::Open() {
    // A second Open, as from Plug, must first let go of the earlier pair or its descriptors would
    // leak.
    Close();
    char Name[256] = {};
    if (openpty(&FMaster, &FSlave, Name, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        FMaster = FSlave = -1;
        return;
    }
    FSlavePath = Name;
    termios Raw{};
    tcgetattr(FSlave, &Raw);
    // Without raw mode the terminal would echo, translate line ends and hold input back until a
    // newline.
    cfmakeraw(&Raw);
    tcsetattr(FSlave, TCSANOW, &Raw);
    // Send and Drain rely on this: a full or empty line gives EAGAIN instead of blocking the
    // thread that pumps events.
    fcntl(FMaster, F_SETFL, fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    // Programs the tests start must not inherit the device.
    fcntl(FMaster, F_SETFD, FD_CLOEXEC);
    fcntl(FSlave, F_SETFD, FD_CLOEXEC);
}

// Each descriptor becomes -1 once closed, so a repeated call, or one after CloseMaster, closes
// nothing twice.
void TPtyDevice::Close() {
    if (FSlave >= 0)
        close(FSlave);
    CloseMaster();
    FSlave = -1;
}

void TPtyDevice::CloseMaster() {
    if (FMaster >= 0)
        close(FMaster);
    FMaster = -1;
}

bool TPtyDevice::Send(std::string_view Bytes, std::chrono::milliseconds Limit) {
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    size_t Done = 0;
    while (Done < Bytes.size()) {
        // A write may take only a part: with 10 bytes to send and 6 taken, Done is 6 and the next
        // round offers the last 4.
        const ssize_t Written = write(FMaster, Bytes.data() + Done, Bytes.size() - Done);
        if (Written > 0) {
            Done += static_cast<size_t>(Written);
            continue;
        }
        // EAGAIN and EINTR are retried until the deadline, other errors end the loop at once. The
        // clock is read only after a write that took nothing, so steady progress may run past
        // Limit.
        if ((Written < 0 && errno != EAGAIN && errno != EINTR) ||
            std::chrono::steady_clock::now() >= Deadline)
            break;
        // The port reads on its own thread but may hand its blocks to this one.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd Wait{FMaster, POLLOUT, 0};
        poll(&Wait, 1, 5);
    }
    if (Done < Bytes.size())
        ADD_FAILURE() << "the device sent " << Done << " of " << Bytes.size() << " bytes";
    return Done == Bytes.size();
}

bool TPtyDevice::Send(const TBytes& Bytes, std::chrono::milliseconds Limit) {
    return Send(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()), Limit);
}

std::string TPtyDevice::Receive(size_t Count, std::chrono::milliseconds Limit) {
    std::string Got;
    PumpUntil(
        [&] {
            Got += Drain();
            return Got.size() >= Count;
        },
        Limit);
    return Got;
}

std::string TPtyDevice::ReceiveWithin(std::chrono::milliseconds Period) {
    // No port can send SIZE_MAX bytes, so Receive runs for the whole Period.
    return Receive(SIZE_MAX, Period);
}

std::string TPtyDevice::Drain(size_t Limit) {
    std::string Got;
    char Buffer[65536];
    while (Got.size() < Limit) {
        // The last read asks only for what Limit still allows: with Limit 70000 and 65536 bytes
        // read, that is 4464.
        const ssize_t Read = read(FMaster, Buffer, std::min(sizeof Buffer, Limit - Got.size()));
        if (Read <= 0)
            break;
        Got.append(Buffer, static_cast<size_t>(Read));
    }
    return Got;
}

int TPtyDevice::Pending() const {
    int Count = 0;
    return ioctl(FMaster, FIONREAD, &Count) == 0 ? Count : -1;
}

int TPtyDevice::PortPending() const {
    int Count = 0;
    // The port opened the same slave, so both handles share one input queue and this one can be
    // asked about it.
    return ioctl(FSlave, FIONREAD, &Count) == 0 ? Count : -1;
}

TPlugDevice::TPlugDevice(std::string LinkPath) : FLinkPath(std::move(LinkPath)) {
    Link();
}

TPlugDevice::~TPlugDevice() {
    std::error_code Ignored;
    std::filesystem::remove(FLinkPath, Ignored);
}

void TPlugDevice::Plug() {
    Open();
    Link();
}

void TPlugDevice::Unplug() {
    Close();
    std::error_code Ignored;
    std::filesystem::remove(FLinkPath, Ignored);
}

void TPlugDevice::Link() {
    // When Open fails, FSlavePath still holds its old value, and no link may be made from that.
    if (!Plugged())
        return;
    std::error_code Ignored;
    // create_symlink fails on a path that exists, so an old link has to go first.
    std::filesystem::remove(FLinkPath, Ignored);
    std::filesystem::create_symlink(SlavePath(), FLinkPath);
}

// The thread starts here; FThread is declared last, so FStop and FBytesRead are initialised before
// Run uses them.
TBusyDevice::TBusyDevice(int Master, std::string Chunk, std::chrono::milliseconds Pause)
    : FThread([this, Master, Chunk = std::move(Chunk), Pause] { Run(Master, Chunk, Pause); }) {}

TBusyDevice::~TBusyDevice() {
    FStop = true;
    FThread.join();
}

void TBusyDevice::Run(int Master, const std::string& Chunk, std::chrono::milliseconds Pause) {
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
            (void)write(Master, Chunk.data(), Chunk.size());
        if (Pause > 0ms)
            std::this_thread::sleep_for(Pause);
    }
}

bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit) {
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Done is asked before the clock, so a condition that came true in the last round counts
        // even if Limit has passed.
        if (Done())
            return true;
        if (std::chrono::steady_clock::now() >= Deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
}

void PumpFor(std::chrono::milliseconds Period) {
    PumpUntil([] { return false; }, Period);
}

namespace {

int CountEntries(const char* Dir) {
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
    // The open directory being listed counts itself, so compare two counts rather than reading one
    // as exact.
    return CountEntries("/proc/self/fd");
}

std::string Pattern(size_t Count, uint8_t Seed) {
    std::string Bytes(Count, '\0');
    // I / 251 breaks the period of 256: with Seed 0, byte 0 is 0, but byte 256 is (1792 + 0 + 1) &
    // 0xFF = 1.
    for (size_t I = 0; I < Count; ++I)
        Bytes[I] = static_cast<char>((I * 7 + Seed + I / 251) & 0xFF);
    return Bytes;
}

TBytes BytesOf(std::string_view Bytes) {
    return TBytes(Bytes.begin(), Bytes.end());
}
