#pragma once
// The write thread of an open port: owns a queue of blocks that SendBytes fills from the owner
// thread, writes them in order, each completely (a partial write goes on from the new offset),
// reports an empty queue once after the start and once each time it runs empty after writing,
// and ends silently on the stop signal, on a lost device and on a failed write, whatever its
// error: a USB serial driver fails a write with ENODEV before the tty hangs up, so a write error
// cannot tell a lost device from a failure, and only the read thread reports a loss, behind the
// bytes it still holds. After the end the port refuses further sends (SendBytes is false). While
// idle it sleeps in poll on the stop and wake-up eventfds.

#include "CommThreadLink.h"
#include "CommTimes.h"
#include "CommTrafficTap.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

class TWriteThread {
public:
    using TBlock = std::vector<uint8_t>;

    explicit TWriteThread(TThreadLink Link); // throws std::system_error without a wake-up eventfd
    ~TWriteThread();                         // joins a started thread
    TWriteThread(const TWriteThread&) = delete;
    TWriteThread& operator=(const TWriteThread&) = delete;

    // Makes the thread, held before its body; throws std::system_error when it cannot be made.
    void Start();
    void Release(); // lets a started thread run its body
    // Waits for the end of the thread; one never released ends without running its body.
    void Join();

    // Owner thread. Queues the block behind the others; false once the thread has ended, and
    // when the blocks not yet written would hold more than MostQueuedBytes (a port that takes
    // nothing cannot make the queue grow without bound).
    bool Post(TBlock Block);
    static constexpr size_t MostQueuedBytes = 16 * 1024 * 1024;
    // Any thread: the owner's bytes posted and not yet written (the block being written
    // included), and those written in full since the start.
    size_t QueuedBytes() const { return FQueuedBytes.load(); }
    uint64_t WrittenBytes() const { return FWrittenBytes.load(); }
    // Any thread. Queues bytes of the network protocol (already framed): they are written as they
    // are, ahead of nothing and behind the blocks queued before, and are neither recorded nor
    // reported as sent.
    bool PostControl(TBlock Block);
    // The read thread of a network port, before it reads on: while more protocol bytes than
    // MostControlBytes wait to be written (a server that asks and never reads our answers), it
    // waits until they are down to half of that, the thread has ended or StopEvent is signalled,
    // so that the server is held back by TCP instead of filling this program's memory. False on
    // the stop. PostControl refuses bytes beyond four times the bound, which only a poster that
    // does not wait reaches.
    bool WaitForControlRoom(int StopEvent);
    static constexpr size_t MostControlBytes = 64 * 1024;
    // Owner thread, before a close: writes protocol bytes ahead of every queued block (behind the
    // one being written) and waits until they are written, the thread has ended or Limit has
    // passed. True when they were written.
    bool WriteControlNow(TBlock Block, std::chrono::milliseconds Limit);

private:
    enum class TEnd { Done, Work, Stopped, DeviceGone, InvalidHandle, Failed };

    void Run();
    struct TQueued {
        TBlock Bytes;
        bool Control = false;
        bool Awaited = false; // WriteControlNow waits for it
    };
    bool Queue(TQueued Item);
    std::optional<TQueued> Take();
    TEnd WriteQueued(const TQueued& Block);
    ssize_t WriteCall(const uint8_t* Data, size_t Length);
    TEnd WaitForWork();
    // Tapped: the bytes the traffic record gets for the block (none for protocol bytes): the
    // block itself, or the block before Telnet doubled its 0xFF bytes.
    struct TTapProgress {
        const TBlock* Tapped = nullptr;
        size_t Reached = 0;    // bytes of Tapped that the writes so far carried whole
        size_t BlockAt = 0;    // where in the written block they end
        bool Reported = false; // a piece of the row went to the record
    };
    TEnd WriteBlock(const TBlock& Block, const TBlock* Tapped);
    TEnd WritePieces(const TBlock& Block, size_t& Offset, TTapProgress& Tap);
    void ReportPiece(const TBlock& Block, size_t Written, TCommTime When, TTapProgress& Tap);
    TEnd WaitWritable();
    void ReportSent(const TBlock& Block, size_t From, size_t Count, TCommTime When,
                    TSentPiece Piece);
    void ReportFailedSend();
    void Finish();

    TThreadLink FLink;
    int FWakeEvent = -1; // counts posts; wakes the idle thread
    std::mutex FLock;    // guards FQueue, FControlBytes and FEnded
    std::deque<TQueued> FQueue;
    size_t FControlBytes = 0; // protocol bytes in FQueue
    bool FAwaitedWritten = false;
    std::atomic<size_t> FQueuedBytes{0};
    std::atomic<uint64_t> FWrittenBytes{0};
    std::condition_variable FControlRoom;
    bool FEnded = false;
    int FWriteError = 0; // the thread's own: the errno of the block that failed
    THeldThread FThread; // last: joined before the members its body uses go
};
