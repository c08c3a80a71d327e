// The control lines of a tty through its ioctls. Only the kernel's termios2 definitions here;
// glibc's <termios.h> must not be included.
//
// The modem-line thread waits in TIOCMIWAIT, which no stop eventfd can end: the kernel sleeps
// there until a line changes, the device goes, or a signal comes. StopModemWatch therefore sets
// the stop flag and sends the thread a signal of its own (a real-time one with an empty handler,
// installed without SA_RESTART, so the ioctl returns EINTR), again every few milliseconds until
// the thread says it has ended: a signal that comes just before the thread enters the ioctl is
// lost, the next one is not. Where the driver has no TIOCMIWAIT the thread polls TIOCMGET 20
// times a second, sleeping in poll on an eventfd that the stop signals too.

#include "CommLineControl.h"

#include <asm/ioctls.h>
#include <asm/termios.h> // termios2 and the modem-line bits
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <linux/serial.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

extern "C" int ioctl(int Fd, unsigned long Request, ...) noexcept;

namespace {

int SystemIoctl(int Fd, unsigned long Request, void* Arg) {
    return ioctl(Fd, Request, Arg);
}

constexpr int PollIntervalMs = 50; // 20 looks a second where TIOCMIWAIT is missing
constexpr std::chrono::milliseconds StopRetry{5};
constexpr unsigned long WatchedLines = TIOCM_CTS | TIOCM_DSR | TIOCM_CD | TIOCM_RNG;

TLineResult ResultOf(int Rc, int Error) {
    if (Rc == 0) {
        return TLineResult::Ok();
    }
    // No such line or mode on this device: pseudo-terminals, USB adapters without it.
    const bool Missing = Error == ENOTTY || Error == EINVAL || Error == EOPNOTSUPP;
    return {Missing ? TLineResult::TKind::Unsupported : TLineResult::TKind::Failed, Error,
            std::strerror(Error)};
}

TLineResult Call(int Fd, unsigned long Request, void* Arg) {
    const int Rc = CommLineIoctl.load()(Fd, Request, Arg);
    return ResultOf(Rc, Rc == 0 ? 0 : errno);
}

int WakeSignal() {
    return SIGRTMIN + 6;
}

void IgnoreWake(int /*Signal*/) {}

// Once per process: the wake signal interrupts a blocking call and does nothing else.
void InstallWakeHandler() {
    static std::once_flag Installed;
    std::call_once(Installed, [] {
        struct sigaction Action {};
        Action.sa_handler = IgnoreWake;
        sigemptyset(&Action.sa_mask);
        Action.sa_flags = 0; // no SA_RESTART: TIOCMIWAIT returns EINTR
        sigaction(WakeSignal(), &Action, nullptr);
    });
}

class TTtyLineControl : public ICommLineControl {
public:
    explicit TTtyLineControl(int Fd) : FFd(Fd), FWake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~TTtyLineControl() override {
        StopModemWatch();
        if (FWake >= 0) {
            close(FWake);
        }
    }

    TLineResult SetDtr(bool Raised) override { return SetModemLine(TIOCM_DTR, Raised); }
    TLineResult SetRts(bool Raised) override { return SetModemLine(TIOCM_RTS, Raised); }
    TLineResult SetBreak(bool On) override { return Call(FFd, On ? TIOCSBRK : TIOCCBRK, nullptr); }
    TLineResult SetFlow(TFlowControl Flow) override;
    TLineResult SetRs485(bool On) override;
    void StartModemWatch(TModemWatcher Watcher) override;
    void StopModemWatch() override;

private:
    TLineResult SetModemLine(int Line, bool Raise) {
        int Bits = Line;
        return Call(FFd, Raise ? TIOCMBIS : TIOCMBIC, &Bits);
    }
    bool ReadLines(TModemLines& Lines) const;
    void Watch(TModemLines Last);
    bool WaitForChange(bool& Polling);
    void Ended();

    const int FFd;
    const int FWake; // eventfd: readable once a stop is asked for
    TModemWatcher FWatcher;
    std::atomic<bool> FStop{false};
    std::mutex FLock; // guards FEnded
    std::condition_variable FEndedChanged;
    bool FEnded = false;
    std::thread FThread;
};

TLineResult TTtyLineControl::SetFlow(TFlowControl Flow) {
    termios2 Line{};
    TLineResult Result = Call(FFd, TCGETS2, &Line);
    if (!Result.Done()) {
        return Result;
    }
    termios2 Wanted = Line;
    Wanted.c_cflag &= ~CRTSCTS;
    Wanted.c_iflag &= ~(IXON | IXOFF);
    if (Flow == TFlowControl::RtsCts) {
        Wanted.c_cflag |= CRTSCTS;
    } else if (Flow == TFlowControl::XonXoff) {
        Wanted.c_iflag |= IXON | IXOFF;
    }
    if (Wanted.c_cflag == Line.c_cflag && Wanted.c_iflag == Line.c_iflag) {
        return Result; // already so: the line settings carried it
    }
    return Call(FFd, TCSETS2, &Wanted);
}

TLineResult TTtyLineControl::SetRs485(bool On) {
    serial_rs485 Mode{};
    if (On) {
        // RTS raised while sending, lowered after; no delays before or after the send.
        Mode.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    }
    return Call(FFd, TIOCSRS485, &Mode);
}

bool TTtyLineControl::ReadLines(TModemLines& Lines) const {
    int Bits = 0;
    if (!Call(FFd, TIOCMGET, &Bits).Done()) {
        return false;
    }
    Lines = {(Bits & TIOCM_CTS) != 0, (Bits & TIOCM_DSR) != 0, (Bits & TIOCM_CD) != 0,
             (Bits & TIOCM_RNG) != 0};
    return true;
}

// The lines are read once here, on the owner thread: a port without TIOCMGET gets no thread.
void TTtyLineControl::StartModemWatch(TModemWatcher Watcher) {
    StopModemWatch();
    TModemLines Now;
    if (!ReadLines(Now) || FWake < 0) {
        Watcher(std::nullopt);
        return;
    }
    Watcher(Now);
    InstallWakeHandler();
    FWatcher = std::move(Watcher);
    FStop = false;
    FEnded = false;
    eventfd_t Drained = 0;
    (void)eventfd_read(FWake, &Drained); // an earlier stop's signal; none is fine too
    FThread = std::thread([this, Now] { Watch(Now); });
}

void TTtyLineControl::StopModemWatch() {
    if (!FThread.joinable()) {
        return;
    }
    FStop = true;
    (void)eventfd_write(FWake, 1); // an eventfd of this object cannot be full
    std::unique_lock<std::mutex> Lock(FLock);
    while (!FEnded) {
        pthread_kill(FThread.native_handle(), WakeSignal());
        FEndedChanged.wait_for(Lock, StopRetry);
    }
    Lock.unlock();
    FThread.join();
    FWatcher = nullptr;
}

// The thread: reports each change of the lines until the stop, or until the device stops
// answering (unplugged: EIO), which is reported once as nullopt and ends the thread quietly.
void TTtyLineControl::Watch(TModemLines Last) {
    sigset_t Wake;
    sigemptyset(&Wake);
    sigaddset(&Wake, WakeSignal());
    pthread_sigmask(SIG_UNBLOCK, &Wake, nullptr);
    bool Polling = false;
    while (WaitForChange(Polling)) {
        TModemLines Now;
        if (!ReadLines(Now)) {
            if (!FStop) {
                FWatcher(std::nullopt);
            }
            break;
        }
        if (Now != Last) {
            FWatcher(Now);
            Last = Now;
        }
    }
    Ended();
}

// False on the stop, and on a device that no longer answers (reported first).
bool TTtyLineControl::WaitForChange(bool& Polling) {
    for (;;) {
        if (FStop) {
            return false;
        }
        if (Polling) {
            pollfd Stop{FWake, POLLIN, 0};
            const int Ready = poll(&Stop, 1, PollIntervalMs);
            if (Ready == 0) {
                return true;
            }
            if (Ready < 0 && errno == EINTR) {
                continue;
            }
            return false; // the stop (or a failed poll, which ends the lamps as well)
        }
        const int Rc = CommLineIoctl.load()(FFd, TIOCMIWAIT, reinterpret_cast<void*>(WatchedLines));
        if (Rc == 0) {
            return true;
        }
        const int Error = errno;
        if (Error == EINTR) {
            continue;
        }
        if (Error == ENOTTY || Error == EINVAL || Error == EOPNOTSUPP) {
            Polling = true; // the driver has TIOCMGET but no TIOCMIWAIT
            continue;
        }
        if (!FStop) {
            FWatcher(std::nullopt); // EIO: the device has gone; the read thread reports it
        }
        return false;
    }
}

void TTtyLineControl::Ended() {
    std::lock_guard<std::mutex> Lock(FLock);
    FEnded = true;
    FEndedChanged.notify_all();
}

std::mutex MakerLock;
TLineControlMaker Maker; // guarded by MakerLock; empty: the tty's own

} // namespace

std::atomic<TLineIoctlCall> CommLineIoctl{SystemIoctl};

std::unique_ptr<ICommLineControl> MakeTtyLineControl(int Fd) {
    return std::make_unique<TTtyLineControl>(Fd);
}

void SetCommLineControlMaker(TLineControlMaker NewMaker) {
    std::lock_guard<std::mutex> Lock(MakerLock);
    Maker = std::move(NewMaker);
}

std::unique_ptr<ICommLineControl> MakeCommLineControl(int Fd) {
    TLineControlMaker Chosen;
    {
        std::lock_guard<std::mutex> Lock(MakerLock);
        Chosen = Maker;
    }
    return Chosen ? Chosen(Fd) : MakeTtyLineControl(Fd);
}
