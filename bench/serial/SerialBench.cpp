// Measures, on one pseudo-terminal in one run:
// 1. bytes per second delivered through OnReceiveData, against a plain poll/read loop on the
//    same tty, and their ratio;
// 2. the CPU time (getrusage) an open, idle port costs over ten seconds;
// 3. the same with the modem-line lamps watched: a pseudo-terminal has no modem lines, so the
//    line control's ioctls are played by a driver that has them and sleeps in TIOCMIWAIT as the
//    kernel does (then one without TIOCMIWAIT, which is asked 20 times a second).
// The master side plays a device that sends as fast as the kernel takes it.
#include "BenchPty.h"
#include "CommLineControl.h"
#include "CommUnit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr size_t TransferBytes = 64u << 20;
constexpr int Rounds = 5;

// Plays the device: writes Count bytes into the master as fast as it takes them.
std::thread StartSender(int Master, size_t Count) {
    return std::thread([Master, Count] {
        std::vector<uint8_t> Chunk(16384);
        for (size_t I = 0; I < Chunk.size(); ++I) {
            Chunk[I] = static_cast<uint8_t>(I);
        }
        size_t Sent = 0;
        while (Sent < Count) {
            const ssize_t Written =
                write(Master, Chunk.data(), std::min(Chunk.size(), Count - Sent));
            if (Written > 0) {
                Sent += static_cast<size_t>(Written);
            } else if (errno != EINTR && errno != EAGAIN) {
                std::perror("write");
                return;
            }
        }
    });
}

double MegabytesPerSecond(size_t Bytes, TClock::duration Took) {
    return Bytes / 1e6 / std::chrono::duration<double>(Took).count();
}

double ThroughComm(TPty& Pty) {
    TComm Comm;
    Comm.SetCommName(Pty.Path);
    Comm.SetOutx_XonXoffFlow(false);
    Comm.SetInx_XonXoffFlow(false);
    Comm.SetReadIntervalTimeout(15);
    size_t Received = 0;
    Comm.OnReceiveData = [&](TComm*, const uint8_t*, uint16_t Length) { Received += Length; };
    Comm.OpenPort();
    const TClock::time_point Start = TClock::now();
    std::thread Sender = StartSender(Pty.Master, TransferBytes);
    while (Received < TransferBytes) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const TClock::duration Took = TClock::now() - Start;
    Sender.join();
    Comm.ClosePort();
    return MegabytesPerSecond(TransferBytes, Took);
}

double ThroughPlainReads(TPty& Pty) {
    termios Raw{};
    tcgetattr(Pty.Slave, &Raw);
    cfmakeraw(&Raw);
    tcsetattr(Pty.Slave, TCSANOW, &Raw);
    uint8_t Buffer[2048];
    size_t Received = 0;
    const TClock::time_point Start = TClock::now();
    std::thread Sender = StartSender(Pty.Master, TransferBytes);
    while (Received < TransferBytes) {
        pollfd Data{Pty.Slave, POLLIN, 0};
        if (poll(&Data, 1, -1) <= 0) {
            continue;
        }
        const ssize_t Got = read(Pty.Slave, Buffer, sizeof Buffer);
        if (Got > 0) {
            Received += static_cast<size_t>(Got);
        }
    }
    const TClock::duration Took = TClock::now() - Start;
    Sender.join();
    return MegabytesPerSecond(TransferBytes, Took);
}

double CpuSeconds() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    auto Seconds = [](const timeval& T) { return T.tv_sec + T.tv_usec / 1e6; };
    return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

// CPU of the whole process while the owner thread idles in its event loop for Span.
double IdleCpuSeconds(std::chrono::milliseconds Span) {
    const double Before = CpuSeconds();
    QEventLoop Loop;
    QTimer::singleShot(Span, &Loop, &QEventLoop::quit);
    Loop.exec();
    return CpuSeconds() - Before;
}

// A driver with modem lines whose lines never change: TIOCMIWAIT sleeps until a signal.
std::atomic<bool> PlayedHasWait{true};
int PlayedLineIoctl(int /*Fd*/, unsigned long Request, void* Arg) {
    if (Request == TIOCMGET) {
        *static_cast<int*>(Arg) = TIOCM_DSR | TIOCM_CTS;
        return 0;
    }
    if (Request == TIOCMIWAIT && PlayedHasWait) {
        return poll(nullptr, 0, -1); // EINTR on the stop's signal, as the kernel's wait
    }
    errno = ENOTTY;
    return -1;
}

double IdleWithLamps(const std::string& Path, bool HasWait) {
    PlayedHasWait = HasWait;
    const TLineIoctlCall Saved = CommLineIoctl.load();
    CommLineIoctl = PlayedLineIoctl;
    TComm Port;
    Port.SetCommName(Path);
    Port.SetReadIntervalTimeout(15);
    Port.OpenPort();
    const double Cpu = IdleCpuSeconds(10s);
    Port.ClosePort();
    CommLineIoctl = Saved;
    return Cpu;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    TPty Pty;

    double BestComm = 0;
    double BestPlain = 0;
    for (int Round = 0; Round < Rounds; ++Round) {
        const double Comm = ThroughComm(Pty);
        const double Plain = ThroughPlainReads(Pty);
        std::printf("round %d: OnReceiveData %.1f MB/s, plain read loop %.1f MB/s\n", Round + 1,
                    Comm, Plain);
        BestComm = std::max(BestComm, Comm);
        BestPlain = std::max(BestPlain, Plain);
    }
    std::printf("receive, best of %d x %zu MiB: OnReceiveData %.1f MB/s, plain read loop %.1f "
                "MB/s, ratio %.2f\n",
                Rounds, TransferBytes >> 20, BestComm, BestPlain, BestComm / BestPlain);

    TComm Idle;
    Idle.SetCommName(Pty.Path);
    Idle.SetReadIntervalTimeout(15);
    Idle.OpenPort();
    const double Cpu = IdleCpuSeconds(10s);
    Idle.ClosePort();
    std::printf("idle open port, 10 s: %.1f ms CPU (user + system, whole process)\n", Cpu * 1e3);
    std::printf("idle lamps TIOCMIWAIT, 10 s: %.1f ms CPU (user + system, whole process)\n",
                IdleWithLamps(Pty.Path, true) * 1e3);
    std::printf("idle lamps TIOCMGET 20 Hz, 10 s: %.1f ms CPU (user + system, whole process)\n",
                IdleWithLamps(Pty.Path, false) * 1e3);
    return 0;
}
