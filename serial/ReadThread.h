#pragma once
// The read thread of an open port: reads blocks of up to ReadBufferSize bytes that end on a
// full buffer, on the interval time-out after the last byte, or on the total time-out when one
// is set; posts each block, line errors and modem events to the notification channel, and
// ends on the stop signal (silently) or on a failure (with one hang-up request; none for an
// invalid descriptor).

#include "CommNotifier.h"
#include "CommThreadLink.h"
#include "CommTimes.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "CommTermios.h"
#include "ParityMarks.h"

class TReadThread {
public:
    static constexpr size_t ReadBufferSize = 2048;
    // What one read call may take: several blocks' bytes.
    static constexpr size_t ReadChunkSize = 4 * ReadBufferSize;
    // Reads closer together than this share one time mark: no frame gap is this short.
    static constexpr int64_t MarkMergeNs = 500'000;

    TReadThread(TThreadLink Link, const TReadTimeouts& Timeouts);
    ~TReadThread(); // joins a started thread
    TReadThread(const TReadThread&) = delete;
    TReadThread& operator=(const TReadThread&) = delete;

    // Makes the thread, held before its body; throws std::system_error when it cannot be made.
    void Start();
    void Release(); // lets a started thread run its body
    // Tells a running thread to end at its next look: the stop event wakes it from a wait, and
    // this flag ends it between two reads that follow each other without a wait.
    void RequestStop();
    // Ends the thread and waits for it; one never released ends without running its body.
    void Join();

private:
    using TClock = std::chrono::steady_clock;
    enum class TBlockEnd { Full, TimedOut, Stopped, DeviceGone, InvalidHandle, Failed };

    void Run();
    bool WaitForRoom();
    TBlockEnd ReadBlock(uint8_t* Buffer, size_t& Count);
    TBlockEnd ReadAvailable(uint8_t* Buffer, size_t& Count);
    bool TakeWhatIsThere() const;
    std::optional<std::chrono::milliseconds> HoldBackWake();
    size_t ReadLimit() const;
    bool TapsEachRead() const;
    // HeldAfter: the bytes the thread holds once the block is posted.
    bool PostBlock(const uint8_t* Data, size_t Count, TWake When, std::vector<TReadMark> Marks,
                   size_t HeldAfter);
    int PollTimeout(size_t Count, TClock::time_point Start, TClock::time_point LastByte) const;
    bool BlockTimedOut(size_t Count, TClock::time_point Start, TClock::time_point LastByte) const;
    size_t Unmark(uint8_t* Buffer, size_t& Count);
    bool HearServer(uint8_t* Buffer, size_t& Count);
    void MarkRead(size_t Offset);
    void NoteHeld(size_t Count);
    std::vector<TReadMark> TakeMarks(size_t Taken, size_t BlockSize, size_t Count);
    bool ReportLineEvents(size_t MarkedErrors = 0);

    TThreadLink FLink;
    const TReadTimeouts& FTimeouts;
    bool FWatchLine = false; // the device keeps line-event counters
    TLineCounters FCounters;
    TMarkState FMarks;            // a mark cut off at the end of the last read
    bool FLastBlockFull = false;  // more bytes are likely waiting right behind the block
    bool FLastReadFilled = false; // the last read got all it asked for: the next one reads first
    // When the bytes in the buffer were read, by offset (TReadMark), rising.
    std::vector<TReadMark> FReadTimes;
    std::atomic<bool> FStopRequested{false};
    THeldThread FThread; // last: joined before the members its body uses go
};
