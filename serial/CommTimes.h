#pragma once
// Times of the bytes a port moves, taken in the thread that reads or writes them: the wall clock
// (CLOCK_REALTIME) to show, the monotonic clock (CLOCK_MONOTONIC) to measure intervals with.

#include <cstdint>
#include <ctime>

struct TCommTime {
    int64_t RealNs = 0;
    int64_t MonoNs = 0;

    static TCommTime Now() {
        timespec Real{};
        timespec Mono{};
        clock_gettime(CLOCK_REALTIME, &Real);
        clock_gettime(CLOCK_MONOTONIC, &Mono);
        return {ToNs(Real), ToNs(Mono)};
    }
    static int64_t MonoNow() {
        timespec Mono{};
        clock_gettime(CLOCK_MONOTONIC, &Mono);
        return ToNs(Mono);
    }

private:
    static int64_t ToNs(const timespec& T) { return int64_t{T.tv_sec} * 1'000'000'000 + T.tv_nsec; }
};

// The bytes of a received block from Offset on came in reads between First and LastMonoNs, no
// two of them further apart than the read thread's merge distance (TReadThread::MarkMergeNs):
// a gap between two marks is a quiet time of the line as closely as the reads can tell it.
struct TReadMark {
    uint32_t Offset = 0;
    TCommTime First;
    int64_t LastMonoNs = 0;
};
