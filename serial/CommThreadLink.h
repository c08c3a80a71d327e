#pragma once
// What the read and write threads share with the port object for one open: copies of the
// descriptor and the stop eventfd, the notification channel, the read time-outs (atomics, so
// that a new value written on the owner thread reaches a running read) and the flag that makes
// a lost device one hang-up, whichever thread notices it first.

#include <atomic>
#include <cstdint>

class TCommNotifier;

struct TReadTimeouts {
    std::atomic<uint32_t> Interval{100};
    std::atomic<uint32_t> TotalMultiplier{0};
    std::atomic<uint32_t> TotalConstant{0};
};

struct TThreadLink {
    int Port = -1;
    int StopEvent = -1;
    TCommNotifier* Notifier = nullptr;
    std::atomic<bool>* DeviceGoneReported = nullptr;
    // The line marks bytes in error (the parity check is on): the read thread unmarks them.
    const std::atomic<bool>* InputMarked = nullptr;
};

// An eventfd that, once signalled, stays readable until it is closed.
int CreateStopEvent();
void SignalStop(int StopEvent);
bool IsStopSignalled(int StopEvent);

// Posts a hang-up request; a refused post is not acted on.
void ReportHangup(const TThreadLink& Link);
// The device has gone (read of 0 bytes, EIO, POLLHUP): one hang-up per open.
void ReportDeviceGone(const TThreadLink& Link);

// Raises the calling thread's priority by Steps nice levels where the process may (it needs
// CAP_SYS_NICE); without the privilege the thread keeps the normal priority.
void RaiseThreadPriority(int Steps);

// Test seam: makes one step of OpenPort fail as if the system had refused it.
enum class TCommFailPoint : uint8_t { None, StopEvent, ReadThread, WriteThread };
extern std::atomic<TCommFailPoint> CommFailPoint;
