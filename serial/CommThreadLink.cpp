/*
 * Holds, stops and prioritises the port's threads. A held thread is created first and runs its
 * body only after Release; a Join before that drops the body. The stop event is an eventfd that
 * nothing here reads, so once signalled it stays readable for later polls.
 */
#include "CommThreadLink.h"

#include "CommNotifier.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

std::atomic<TCommFailPoint> CommFailPoint{TCommFailPoint::None};
std::atomic<size_t> CommWriteLimit{0};
std::atomic<uint64_t> CommBytesRead{0};
std::atomic<uint64_t> CommReadCalls{0};
std::atomic<TCommWriteCall> CommWriteCall{&write};
std::atomic<TCommReadPause> CommAfterPost{nullptr};

THeldThread::~THeldThread() {
    Join();
}

void THeldThread::Start(std::function<void()> Body) {
    FThread = std::thread([this, Body = std::move(Body)] {
        if (WaitForRelease()) {
            Body();
        }
    });
}

void THeldThread::Release() {
    {
        std::lock_guard Lock(FLock);
        FState = TState::Released;
    }
    FChanged.notify_all();
}

void THeldThread::Join() {
    {
        std::lock_guard Lock(FLock);
        // Only a thread still held is dropped; after Release the state stays, so the body runs to
        // its end and the join waits for it.
        if (FState == TState::Held) {
            FState = TState::Dropped;
        }
    }
    FChanged.notify_all();
    if (FThread.joinable()) {
        FThread.join();
    }
}

bool THeldThread::WaitForRelease() {
    std::unique_lock Lock(FLock);
    // The predicate catches a Release or Join that came before this wait, whose notification would
    // otherwise be lost.
    FChanged.wait(Lock, [this] { return FState != TState::Held; });
    return FState == TState::Released;
}

int CreateStopEvent() {
    if (CommFailPoint.load() == TCommFailPoint::StopEvent) {
        return -1;
    }
    return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

void SignalStop(int StopEvent) {
    const uint64_t One = 1;
    // Fails only when the counter would overflow, and then it is readable already.
    (void)write(StopEvent, &One, sizeof One);
}

bool IsStopSignalled(int StopEvent) {
    pollfd Stop{StopEvent, POLLIN, 0};
    return poll(&Stop, 1, 0) > 0 && (Stop.revents & POLLIN) != 0;
}

void ReportHangup(const TThreadLink& Link) {
    (void)Link.Notifier->PostSignal(Link.Open, TNoticeKind::RequestHangup);
}

// Positive Steps lower the nice value: from 0, 5 steps give -5.
void RaiseThreadPriority(int Steps) {
    // -1 is also a valid nice value, so only errno tells a failure.
    errno = 0;
    const int Current = getpriority(PRIO_PROCESS, 0); // the calling thread on Linux
    if (Current == -1 && errno != 0) {
        return;
    }
    // Refused without the privilege: the thread then runs at normal priority, on purpose.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), Current - Steps);
}
