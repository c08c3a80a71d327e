// The virtual device's pseudo-terminal and its event loop.

#include "VirtualDeviceUnit.h"

#include "WaveSourceUnit.h"

#include "DeviceSignalsUnit.h"
#include "LineShapeUnit.h"
#include "PortLinkUnit.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// Output held back for a reader that does not read: echo stops taking input beyond it, the
// stream drops lines beyond it. The picture is queued whole.
constexpr size_t PendingLimit = 64 * 1024;

// How long the picture waits after an open for the opener's purge. Serial programs purge right
// after they open the port; a picture written before that purge, and read after it, would come
// twice in part. A program that does not purge gets the picture after this wait.
constexpr std::chrono::milliseconds PurgeWait{100};

[[noreturn]] void Fail(const std::string& What, int Error = errno) {
    throw std::runtime_error(What + ": " + std::strerror(Error));
}

sigset_t StopSignals() {
    sigset_t Set;
    sigemptyset(&Set);
    sigaddset(&Set, SIGINT);
    sigaddset(&Set, SIGTERM);
    sigaddset(&Set, SIGHUP);
    return Set;
}

// One read of a non-blocking descriptor: nullopt when nothing is there yet.
std::optional<size_t> ReadSome(int Fd, void* Buffer, size_t Size, const char* WhatFails) {
    for (;;) {
        const ssize_t Count = read(Fd, Buffer, Size);
        if (Count >= 0)
            return static_cast<size_t>(Count);
        if (errno == EAGAIN)
            return std::nullopt;
        if (errno != EINTR)
            Fail(WhatFails);
    }
}

void SetCloseOnExec(int Fd) {
    const int Flags = fcntl(Fd, F_GETFD);
    if (Flags >= 0)
        (void)fcntl(Fd, F_SETFD, Flags | FD_CLOEXEC); // only matters if we ever start a program
}

timespec AsTimespec(std::chrono::nanoseconds Span) {
    if (Span.count() < 0)
        Span = std::chrono::nanoseconds(0);
    const auto Seconds = std::chrono::duration_cast<std::chrono::seconds>(Span);
    return {static_cast<time_t>(Seconds.count()), static_cast<long>((Span - Seconds).count())};
}

std::string Hex(const TBytes& Bytes) {
    std::string Text;
    char Pair[4];
    for (const uint8_t Byte : Bytes) {
        std::snprintf(Pair, sizeof Pair, "%02X ", Byte);
        Text += Pair;
    }
    if (!Text.empty())
        Text.pop_back();
    return Text;
}

} // namespace

TVirtualDevice::TVirtualDevice(TDeviceOptions Options) : FOptions(std::move(Options)) {}

TVirtualDevice::~TVirtualDevice() {
    RemoveLink();
    if (FWatchFd >= 0)
        close(FWatchFd);
    if (FSignalFd >= 0)
        close(FSignalFd);
    if (FSlave >= 0)
        close(FSlave);
    if (FMaster >= 0)
        close(FMaster);
    // The stop signals stay blocked: a second Ctrl-C during the clean-up must not cut it short.
}

void TVirtualDevice::Open() {
    // The stop signals arrive through a descriptor, so that ppoll sees them like data.
    const sigset_t Set = StopSignals();
    if (sigprocmask(SIG_BLOCK, &Set, nullptr) != 0)
        Fail("cannot block the stop signals");
    FSignalFd = signalfd(-1, &Set, SFD_CLOEXEC);
    if (FSignalFd < 0)
        Fail("cannot make a signal descriptor");

    if (openpty(&FMaster, &FSlave, nullptr, nullptr, nullptr) != 0)
        Fail("cannot make a pseudo-terminal");
    SetCloseOnExec(FMaster);
    SetCloseOnExec(FSlave);
    char Name[PATH_MAX];
    if (ttyname_r(FSlave, Name, sizeof Name) != 0)
        Fail("cannot name the pseudo-terminal");
    FPortPath = Name;

    // Raw from the start: no echo of what the device writes back to itself, no line editing.
    termios Raw{};
    if (tcgetattr(FSlave, &Raw) != 0)
        Fail("cannot read the port's settings");
    cfmakeraw(&Raw);
    Raw.c_cflag |= CLOCAL | CREAD;
    if (tcsetattr(FSlave, TCSANOW, &Raw) != 0)
        Fail("cannot make the port raw");

    const int Flags = fcntl(FMaster, F_GETFL);
    if (Flags < 0 || fcntl(FMaster, F_SETFL, Flags | O_NONBLOCK) != 0)
        Fail("cannot make the pseudo-terminal non-blocking");
    int On = 1;
    if (ioctl(FMaster, TIOCPKT, &On) != 0)
        Fail("cannot put the pseudo-terminal into packet mode");

    WatchPort(); // before anyone learns the port's name: no open goes uncounted
    if (!FOptions.LinkPath.empty())
        MakeLink();
}

void TVirtualDevice::WatchPort() {
    FWatchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FWatchFd < 0 || inotify_add_watch(FWatchFd, FPortPath.c_str(), IN_OPEN | IN_CLOSE) < 0)
        Fail("cannot watch the port for programs opening it");
}

// A link that a killed device left behind is replaced; anything else in the way stays.
void TVirtualDevice::MakeLink() {
    const std::string& Link = FOptions.LinkPath;
    if (symlink(FPortPath.c_str(), Link.c_str()) != 0) {
        if (errno != EEXIST)
            Fail("cannot make the link " + Link);
        const std::string Reason = LinkInTheWay(Link, FPortPath);
        if (!Reason.empty())
            throw std::runtime_error("cannot make the link " + Link + ": " + Reason);
        if (unlink(Link.c_str()) != 0 && errno != ENOENT)
            Fail("cannot replace the stale link " + Link);
        if (symlink(FPortPath.c_str(), Link.c_str()) != 0)
            Fail("cannot make the link " + Link);
        std::fprintf(stderr, "velmora-device: replaced the stale link %s\n", Link.c_str());
    }
    FLinkMade = true;
}

// The link goes only while it still leads to our port: someone may have replaced it.
void TVirtualDevice::RemoveLink() {
    if (!FLinkMade)
        return;
    FLinkMade = false;
    char Target[PATH_MAX];
    const ssize_t Length = readlink(FOptions.LinkPath.c_str(), Target, sizeof Target - 1);
    if (Length >= 0 && std::string(Target, static_cast<size_t>(Length)) == FPortPath)
        (void)unlink(FOptions.LinkPath.c_str()); // nothing more to do at exit if it fails
}

void TVirtualDevice::Run() {
    FNextLineAt = TClock::now() + std::chrono::milliseconds(FOptions.IntervalMs);
    for (;;) {
        short Events = 0;
        if (!InputPaused())
            Events |= POLLIN;
        if (Pending())
            Events |= POLLOUT;
        pollfd Fds[3] = {{FSignalFd, POLLIN, 0}, {FWatchFd, POLLIN, 0}, {FMaster, Events, 0}};
        const std::optional<TClock::time_point> Deadline = NextDeadline();
        timespec Wait{};
        if (Deadline)
            Wait = AsTimespec(*Deadline - TClock::now());
        if (ppoll(Fds, 3, Deadline ? &Wait : nullptr, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            Fail("cannot wait for the port");
        }
        if (Fds[0].revents & POLLIN) {
            // Taken, so that it is not delivered later; a failed read changes nothing: we stop.
            signalfd_siginfo Stop{};
            [[maybe_unused]] const ssize_t Taken = read(FSignalFd, &Stop, sizeof Stop);
            return; // the destructor cleans up
        }
        // Opens and closes first: an opener's notice is queued before its first bytes. Then
        // the port, whose purges restart the picture; writes last, so that nothing is written
        // for a reader that has already thrown its input away.
        if (Fds[1].revents & POLLIN)
            TakeWatchEvents();
        // A hang-up or an error cannot come while we hold the port open; if one does, the read
        // reports it rather than ppoll returning at once for ever.
        if (Fds[2].revents & (POLLIN | POLLPRI | POLLHUP | POLLERR))
            ReadPort();
        if (Fds[2].revents & POLLNVAL)
            throw std::runtime_error("the pseudo-terminal went away");
        DeadlinesDue(TClock::now());
        if (Pending())
            WritePending();
    }
}

void TVirtualDevice::TakeWatchEvents() {
    alignas(inotify_event) char Buffer[4096];
    for (;;) {
        const std::optional<size_t> Count =
            ReadSome(FWatchFd, Buffer, sizeof Buffer, "cannot read the port's open notices");
        if (!Count || *Count == 0)
            return;
        for (size_t At = 0; At + sizeof(inotify_event) <= *Count;) {
            inotify_event Event;
            std::memcpy(&Event, Buffer + At, sizeof Event);
            At += sizeof Event + Event.len;
            if (Event.mask & (IN_Q_OVERFLOW | IN_IGNORED)) {
                if (!FOpenersUnknown)
                    std::fputs("velmora-device: lost count of the programs on the port; "
                               "queued output is no longer dropped at their close\n",
                               stderr);
                FOpenersUnknown = true;
            }
            if (Event.mask & IN_OPEN)
                ProgramOpened();
            if (Event.mask & IN_CLOSE)
                ProgramClosed();
        }
    }
}

void TVirtualDevice::ProgramOpened() {
    ++FOpeners;
    if (FOptions.Mode == TDeviceMode::Pixels) {
        DropOutput();
        FPictureDue = TClock::now() + PurgeWait;
    }
}

// When the last program has closed the port, nothing that was meant for it may reach the next
// one: neither what is queued here, nor what the kernel still holds unread, nor half a frame.
void TVirtualDevice::ProgramClosed() {
    if (FOpeners > 0)
        --FOpeners;
    if (PortHeld())
        return;
    DropOutput();
    FPictureDue.reset();
    FFrame.clear();
    FFrameOverflow = false;
    if (tcflush(FSlave, TCIFLUSH) != 0)
        Fail("cannot flush the port");
    // A program's TIOCEXCL ends with the tty's last close, which never comes while the device
    // holds the port: cleared here, or a killed program would keep every ordinary user out.
    if (ioctl(FSlave, TIOCNXCL) != 0)
        Fail("cannot release the port");
    // The flush leaves a status byte for the master. It is taken now, before the next open is
    // counted, so that it is not taken for that program's purge later.
    uint8_t Status = 0;
    while (read(FMaster, &Status, 1) < 0 && errno == EINTR) {
    }
}

// Echo stops reading while the reader does not take its echo, so nothing is lost and nothing
// grows without bound.
bool TVirtualDevice::InputPaused() const {
    return FOptions.Mode == TDeviceMode::Echo && FPending.size() - FPendingStart >= PendingLimit;
}

// In packet mode each read brings either data after a zero byte, or a status byte alone.
void TVirtualDevice::ReadPort() {
    uint8_t Buffer[4097];
    while (!InputPaused()) {
        const std::optional<size_t> Count =
            ReadSome(FMaster, Buffer, sizeof Buffer, "cannot read the port");
        if (!Count)
            return;
        if (*Count == 0)
            throw std::runtime_error("the port hung up");
        if (Buffer[0] != TIOCPKT_DATA)
            PortFlushed(Buffer[0]);
        else if (PortHeldNow())
            Received(Buffer + 1, *Count - 1);
        // else left by a program that has closed the port: dropped
    }
}

// An opener's notice may have come since the last look at them.
bool TVirtualDevice::PortHeldNow() {
    if (!PortHeld())
        TakeWatchEvents();
    return PortHeld();
}

void TVirtualDevice::PortFlushed(int Status) {
    if (Status & TIOCPKT_FLUSHREAD) {
        // The reader threw away its input: what we still hold for it goes too. The picture
        // starts again whole (serial programs purge right after they open the port).
        DropOutput();
        if (FOptions.Mode == TDeviceMode::Pixels && PortHeld())
            QueuePicture();
    }
    if (Status & (TIOCPKT_FLUSHREAD | TIOCPKT_FLUSHWRITE)) {
        FFrame.clear();
        FFrameOverflow = false;
    }
}

void TVirtualDevice::Received(const uint8_t* Data, size_t Length) {
    switch (FOptions.Mode) {
    case TDeviceMode::Echo:
        Queue(TBytes(Data, Data + Length));
        break;
    case TDeviceMode::Wave:
        if (!ModbusSlave())
            break; // text and float only talk
        [[fallthrough]];
    case TDeviceMode::Modbus: {
        const TClock::time_point Now = TClock::now();
        // The loop may have come late: a frame whose silence had already passed ends first.
        if (FrameInProgress() && Now - FLastByteAt >= CurrentFrameSilence())
            EndFrame();
        if (FFrameOverflow || FFrame.size() + Length > ModbusMaxFrame)
            FFrameOverflow = true; // no answer; the frame still ends on silence
        else
            FFrame.insert(FFrame.end(), Data, Data + Length);
        FLastByteAt = Now;
        break;
    }
    case TDeviceMode::Stream:
    case TDeviceMode::Pixels:
        break; // these instruments only talk
    }
}

void TVirtualDevice::DropOutput() {
    FPending.clear();
    FPendingStart = 0;
}

void TVirtualDevice::QueuePicture() {
    DropOutput();
    FPictureDue.reset();
    if (FPicture.empty())
        FPicture = TestPicture(FOptions.Width, FOptions.Height);
    Queue(FPicture);
}

// Written at the end of the loop's turn.
void TVirtualDevice::Queue(const TBytes& Data) {
    if (!PortHeld())
        return; // nobody to send it to
    // Drop what has been written, so that a reader that never quite catches up does not make
    // the buffer grow for ever.
    if (FPendingStart >= PendingLimit) {
        FPending.erase(FPending.begin(), FPending.begin() + static_cast<ptrdiff_t>(FPendingStart));
        FPendingStart = 0;
    }
    FPending.insert(FPending.end(), Data.begin(), Data.end());
}

void TVirtualDevice::WritePending() {
    while (Pending()) {
        const ssize_t Written =
            write(FMaster, FPending.data() + FPendingStart, FPending.size() - FPendingStart);
        if (Written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                return; // the reader is behind: ppoll waits for room
            Fail("cannot write to the port");
        }
        FPendingStart += static_cast<size_t>(Written);
    }
    DropOutput();
}

std::optional<std::chrono::steady_clock::time_point> TVirtualDevice::NextDeadline() const {
    if (ModbusSlave() && FrameInProgress())
        return FLastByteAt + CurrentFrameSilence();
    if (FOptions.Mode == TDeviceMode::Stream)
        return FNextLineAt;
    if (FOptions.Mode == TDeviceMode::Wave && !ModbusSlave())
        return FNextSetAt;
    return FPictureDue; // none but in pixels mode
}

void TVirtualDevice::DeadlinesDue(TClock::time_point Now) {
    if (FPictureDue && Now >= *FPictureDue)
        QueuePicture(); // no purge came
    if (ModbusSlave() && FrameInProgress() && Now - FLastByteAt >= CurrentFrameSilence())
        EndFrame();
    if (FOptions.Mode == TDeviceMode::Wave && !ModbusSlave() && Now >= FNextSetAt)
        SendWaveSets(Now);
    if (FOptions.Mode == TDeviceMode::Stream && Now >= FNextLineAt) {
        ++FLineCounter;
        // A reader that does not read loses lines, as on a real line; the count goes on.
        if (FPending.size() - FPendingStart < PendingLimit) {
            const std::string Line = StreamLine(FLineCounter, Now.time_since_epoch());
            Queue(TBytes(Line.begin(), Line.end()));
        }
        FNextLineAt += std::chrono::milliseconds(FOptions.IntervalMs);
        if (FNextLineAt <= Now) // far behind (the machine was suspended): no burst of lines
            FNextLineAt = Now + std::chrono::milliseconds(FOptions.IntervalMs);
    }
}

// The silence at the line's current settings, as the program set them on the port.
std::chrono::microseconds TVirtualDevice::CurrentFrameSilence() const {
    TLineShape Shape;
    if (!ReadLineShape(FSlave, Shape))
        return FrameSilence(0, 0);
    return FrameSilence(Shape.BaudRate, Shape.BitsPerCharacter);
}

void TVirtualDevice::EndFrame() {
    TBytes Frame;
    Frame.swap(FFrame);
    const bool Overflow = FFrameOverflow;
    FFrameOverflow = false;
    if (Overflow) {
        std::fprintf(stderr, "frame longer than %zu bytes: no answer\n", ModbusMaxFrame);
        return;
    }
    if (FOptions.Mode == TDeviceMode::Wave)
        WaveRegisters(FRegisters, FOptions.Channels,
                      std::chrono::duration<double>(TClock::now() - FWaveStart).count());
    const std::optional<TBytes> Answer = ModbusAnswer(Frame, FOptions.Address, FRegisters);
    std::fprintf(stderr, "%s -> %s\n", Hex(Frame).c_str(),
                 Answer ? Hex(*Answer).c_str() : "no answer");
    if (Answer)
        Queue(*Answer);
}

bool TVirtualDevice::ModbusSlave() const {
    return FOptions.Mode == TDeviceMode::Modbus ||
           (FOptions.Mode == TDeviceMode::Wave && FOptions.WaveFormat == TWaveKind::Modbus);
}

// Every set due by Now, each at its own time on the curves; a reader that does not read loses
// sets, as on a real line.
void TVirtualDevice::SendWaveSets(TClock::time_point Now) {
    const auto Step = std::chrono::duration_cast<TClock::duration>(
        std::chrono::duration<double>(1.0 / FOptions.RateHz));
    if (Now - FNextSetAt > std::chrono::seconds(1))
        FNextSetAt = Now; // far behind (the machine was suspended): no burst of sets
    TBytes Sets;
    for (; FNextSetAt <= Now; FNextSetAt += Step) {
        const double Seconds = std::chrono::duration<double>(FNextSetAt - FWaveStart).count();
        if (FOptions.WaveFormat == TWaveKind::Text) {
            const std::string Line = WaveTextLine(FOptions.Channels, Seconds);
            Sets.insert(Sets.end(), Line.begin(), Line.end());
        } else {
            const TBytes Frame = WaveFloatFrame(FOptions.Channels, Seconds);
            Sets.insert(Sets.end(), Frame.begin(), Frame.end());
        }
    }
    if (FPending.size() - FPendingStart < PendingLimit)
        Queue(Sets);
}
