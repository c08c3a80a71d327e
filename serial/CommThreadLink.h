#pragma once
// What the read and write threads share with the port object for one open: copies of the
// descriptor and the stop eventfd, the notification channel and the read time-outs (atomics, so
// that a new value written on the owner thread reaches a running read). A lost device is
// reported by the read thread alone, behind the last block it read, so it is one hang-up. Every
// notice carries the number of its open, so that one handled after a close and a new open is
// dropped instead of acting on the new open.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <sys/types.h>
#include <thread>

#include "TelnetCodec.h"

class TCommNotifier;
class TWriteThread;

// What the threads of a network port share: whether it speaks Telnet, the decoder's state (the
// read thread's once the threads run) and the write thread, through which the read thread sends
// the answers the server's option requests ask for.
struct TNetLink {
    bool Telnet = false;
    TTelnetState Decoder;
    std::atomic<TWriteThread*> Writer{nullptr};
};

struct TReadTimeouts {
    std::atomic<uint32_t> Interval{100};
    std::atomic<uint32_t> TotalMultiplier{0};
    std::atomic<uint32_t> TotalConstant{0};
};

struct TThreadLink {
    int Port = -1;
    int StopEvent = -1;
    TCommNotifier* Notifier = nullptr;
    // The line marks bytes in error (the parity check is on): the read thread unmarks them.
    const std::atomic<bool>* InputMarked = nullptr;
    uint32_t Open = 0; // which open of the port object this is
    // What the read thread has read and not yet delivered; none when null.
    struct TReadProgress* Progress = nullptr;
    // A network port's (a socket rather than a tty); null for a tty.
    TNetLink* Net = nullptr;
    const class TComm* Owner = nullptr; // the port object, as the receive tap names it
};

// Bytes the read thread has read and the owner has not had yet: a frame being received may still
// grow. The read thread writes; the owner reads.
struct TReadProgress {
    std::atomic<int64_t> LatestReadMonoNs{0}; // CLOCK_MONOTONIC of the newest read with bytes
    std::atomic<size_t> HeldBytes{0};         // read and not yet posted
    std::atomic<uint64_t> PostedBlocks{0};    // posted over the port object's life
};

// An eventfd that, once signalled, stays readable until it is closed.
int CreateStopEvent();
void SignalStop(int StopEvent);
bool IsStopSignalled(int StopEvent);

// Posts a hang-up request; a refused post is not acted on.
void ReportHangup(const TThreadLink& Link);

// Raises the calling thread's priority by Steps nice levels where the process may (it needs
// CAP_SYS_NICE); without the privilege the thread keeps the normal priority.
void RaiseThreadPriority(int Steps);

// A thread held before its body until the open has made both of a port's threads: Release lets
// it run; Join ends it, and one never released ends without running its body at all.
class THeldThread {
public:
    THeldThread() = default;
    ~THeldThread(); // joins
    THeldThread(const THeldThread&) = delete;
    THeldThread& operator=(const THeldThread&) = delete;

    // Makes the thread; throws std::system_error when it cannot be made.
    void Start(std::function<void()> Body);
    void Release();
    void Join();

private:
    enum class TState : uint8_t { Held, Released, Dropped };
    bool WaitForRelease(); // the thread: true to run the body
    std::mutex FLock;
    std::condition_variable FChanged;
    TState FState = TState::Held;
    std::thread FThread;
};

// Test seam: makes one step of OpenPort fail as if the system had refused it.
enum class TCommFailPoint : uint8_t { None, StopEvent, ReadThread, WriteThread };
extern std::atomic<TCommFailPoint> CommFailPoint;
// Test seam: the most bytes one write call hands to the port (0: all that is left), as a driver
// that takes a block a piece at a time.
extern std::atomic<size_t> CommWriteLimit;
// Test seam: the bytes all read threads have taken from their ports, so that a test knows when
// bytes it sent have left the kernel (a pseudo-terminal passes them on through a work queue).
extern std::atomic<uint64_t> CommBytesRead;
// Bench seam: the read calls that brought bytes, over all read threads (bytes per read).
extern std::atomic<uint64_t> CommReadCalls;
// Test seam: the call that writes to the port (write(2) unless a test fails it on purpose, as a
// driver does whose device is going away).
using TCommWriteCall = ssize_t (*)(int Fd, const void* Data, size_t Length);
extern std::atomic<TCommWriteCall> CommWriteCall;
// Test seam: called by every read thread right after it has posted a block (none: nothing), so
// that a test can hold the thread there, as a busy machine does that gives the core to the
// window's thread the post woke.
using TCommReadPause = void (*)();
extern std::atomic<TCommReadPause> CommAfterPost;
