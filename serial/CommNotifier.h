#pragma once
// The channel through which the read and write threads report to the port object: a QObject
// living on the owner thread. Any thread posts a notice; the notices are delivered on the owner
// thread, in posting order, while its event loop runs, each on its own. A notice owns its data
// block, so the block is released whatever happens to the notice (delivered, handler thrown, or
// dropped because the channel went away first).
//
// The notices wait in the channel's own queue, and one event of Qt's wakes the owner thread for
// all the notices that come while it is busy with earlier ones: at high rates, blocks arrive
// faster than the owner handles them, and a wake-up per block would cost the reading thread a
// system call and the owner a turn of its event loop for each. That event is posted whenever
// none is pending, also while a notice is being handled: a handler may run an event loop of its
// own (a message box) that sleeps until an event comes.

#include "CommTimes.h"
#include "CommTrafficTap.h"

#include <QEvent>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TComm;

enum class TNoticeKind : uint8_t {
    ReceiveData,
    ReceiveError,
    RequestHangup,
    ModemStateChange,
    SendDataEmpty,
    DataSent,   // a piece of a block the write thread wrote, for the traffic record
    SendFailed, // a write failed and the write thread ended; Param is the errno
    ModemLines, // the modem lines now (EncodeModemLines)
    // A network port's server sent a com-port reply: Param is its code, with the first byte of
    // its value in bits 8 to 15; code 0 means the server agreed to the com-port option (value 0)
    // or refused it (value 1).
    ComPortReply
};

// When a posted notice wakes the owner thread: at once, or together with the notices right
// behind it (a block that filled the read buffer, with more bytes waiting). A poster that posts
// for later calls WakeOwnerSoon before it waits and comes back when that says, so nothing is
// held back for longer than LaterWait.
enum class TWake : uint8_t { Now, Later };

// Open: the open of the port that the notice belongs to (TThreadLink::Open), so that the port
// object can drop what a thread of an earlier open posted.
class TCommNotice {
public:
    TCommNotice(uint32_t Open, TNoticeKind Kind, uint32_t Param);
    // A received block: Count bytes followed by a zero byte, and the times of its reads.
    TCommNotice(uint32_t Open, std::unique_ptr<uint8_t[]> Block, uint16_t Count,
                std::vector<TReadMark> Marks = {});
    // A network port's com-port reply: Param as for ComPortReply, and the whole value.
    TCommNotice(uint32_t Open, uint8_t Code, std::vector<uint8_t> Value);
    // A piece of a block, written by one write call at When.
    TCommNotice(uint32_t Open, std::vector<uint8_t> Sent, TCommTime When, TSentPiece Piece);

    uint32_t Open() const { return FOpen; }
    TNoticeKind Kind() const { return FKind; }
    bool HasBlock() const { return FBlock != nullptr; }
    std::unique_ptr<uint8_t[]> TakeBlock() { return std::move(FBlock); }
    uint32_t Param() const { return FParam; }
    void SetParam(uint32_t Param) { FParam = Param; }
    const uint8_t* Data() const { return FBlock.get(); }
    uint16_t Count() const { return FCount; }
    const std::vector<TReadMark>& Marks() const { return FMarks; }
    const std::vector<uint8_t>& Sent() const { return FSent; }
    const std::vector<uint8_t>& ReplyValue() const { return FSent; }
    TCommTime When() const { return FWhen; }
    TSentPiece Piece() const { return FPiece; }

private:
    uint32_t FOpen;
    TNoticeKind FKind;
    uint32_t FParam = 0;
    std::unique_ptr<uint8_t[]> FBlock;
    uint16_t FCount = 0;
    std::vector<TReadMark> FMarks;
    std::vector<uint8_t> FSent; // or a com-port reply's value
    TCommTime FWhen;
    TSentPiece FPiece;
};

class TCommNotifier : public QObject {
public:
    explicit TCommNotifier(TComm& Owner);

    // Any thread; never waits for the owner thread. False when the notice cannot be delivered
    // (no application object, so no event loop to run it, or no memory for the block).
    // A block holding a copy of Count bytes and a zero byte after them, and the times of its
    // reads. Open: the open the poster belongs to.
    bool PostData(uint32_t Open, const uint8_t* Data, uint16_t Count, TWake When = TWake::Now,
                  std::vector<TReadMark> Marks = {});
    bool PostSent(uint32_t Open, std::vector<uint8_t> Sent, TCommTime When, TSentPiece Piece);
    bool PostSignal(uint32_t Open, TNoticeKind Kind, uint32_t Param = 0);
    // Any thread: wakes the owner for notices that were posted for later.
    void WakeOwner();
    // Any thread: as WakeOwner, but while a steady stream of full blocks keeps coming the owner
    // is woken at most once every LaterWait, for all of them together: nothing else costs the
    // owner as much per wake-up (a turn of its event loop, a count and a repaint), and five
    // updates a second are as many as anyone reads. Returns how long until the wake is due when
    // it is not yet, so that the poster comes back then.
    std::optional<std::chrono::milliseconds> WakeOwnerSoon();
    static constexpr std::chrono::milliseconds LaterWait{200};

    // The thread that posts blocks, before it reads the next one. While more than
    // MostBlocksWaiting blocks wait for the owner, it waits until the owner is down to
    // FewBlocksWaiting, so that a burst the window cannot keep up with waits in the device's
    // buffers rather than in this program's memory. It never waits longer than RoomWait: an owner
    // that catches up no faster is busy elsewhere, and then the poster reads and posts on without
    // waiting until the owner has caught up, so bytes are never left in the device's buffers for
    // longer than that.
    enum class TRoom : uint8_t { Free, Made, NotMade };
    TRoom WaitForRoom();
    static constexpr size_t MostBlocksWaiting = 256;
    static constexpr size_t FewBlocksWaiting = 128;
    static constexpr std::chrono::milliseconds RoomWait{20};
    // The same for the poster of a socket, where nothing but this program holds the sender back:
    // while more than MostBlocksWaiting blocks or MostNoticesWaiting notices of any kind wait for
    // the owner, it waits, without giving up, until the owner is down to FewBlocksWaiting and
    // FewNoticesWaiting, or StopEvent is signalled (then false). The bytes meanwhile wait in the
    // socket, and TCP's flow control slows the sender: nothing is lost and memory stays bounded.
    bool WaitForOwner(int StopEvent);
    static constexpr size_t MostNoticesWaiting = 1024;
    static constexpr size_t FewNoticesWaiting = 512;
    // A network port's com-port reply, with its whole value.
    bool PostComPortReply(uint32_t Open, uint8_t Code, std::vector<uint8_t> Value);
    // A network port's NOTIFY-MODEMSTATE (a ComPortReply notice): only the newest state matters,
    // so one that follows another still waiting replaces it, keeping the change bits of both.
    bool PostModemState(uint32_t Open, uint32_t Param);

    // Owner thread: delivers at once, in their order, the notices not yet delivered that Wanted
    // picks; the others keep their places and turns.
    void DeliverNow(const std::function<bool(const TCommNotice&)>& Wanted);

protected:
    bool event(QEvent* Event) override;

private:
    // Blocks are used again instead of being freed on the owner thread and made anew on the
    // reading one: each of those takes the lock of the reading thread's heap, which that thread
    // may hold. All delivered blocks go back while a burst lasts; afterwards a few are kept.
    static constexpr size_t SpareBlockSize = 2049;
    static constexpr size_t MostSpareBlocks = 64;
    // Notices posted for later wake the owner once this many wait.
    static constexpr size_t MostNoticesForLater = 16;

    bool Post(TCommNotice Notice, TWake When = TWake::Now);
    bool OwnerCaughtUp() const;
    std::unique_ptr<uint8_t[]> NewBlock(size_t Size);
    bool ClaimWake(bool Wanted);
    void PostWake();
    void DeliverWaiting();
    void Deliver(const TCommNotice& Notice);
    void NoticeTaken(bool Block);
    void WakeIfWaiting();
    void KeepSpare(TCommNotice& Notice);
    void ReturnSpent();

    TComm& FOwner;
    std::mutex FLock; // guards the four below
    std::deque<TCommNotice> FWaiting;
    std::vector<std::unique_ptr<uint8_t[]>> FSpare;
    bool FWakePosted = false; // a wake event is in Qt's queue and has not begun
    std::chrono::steady_clock::time_point FLastWake; // when the last wake event was posted
    // Owner thread only: notices taken from FWaiting and not yet delivered, which come before
    // any still waiting there, and blocks already delivered, to be handed back as spares.
    std::deque<TCommNotice> FTaken;
    std::vector<std::unique_ptr<uint8_t[]>> FSpent;
    // Qt's own queue lock is invisible to ThreadSanitizer; this counter makes the hand-over of a
    // wake event to the owner thread visible to it (release on post, acquire on delivery).
    std::atomic<uint64_t> FWakesPosted{0};
    std::atomic<size_t> FBlocksWaiting{0};  // posted and not yet taken for delivery
    std::atomic<size_t> FNoticesWaiting{0}; // the same, of every kind
    std::atomic<bool> FRoomWanted{false};
    std::condition_variable FRoom;
    bool FPosterGaveUp = false; // the poster's own: waits no more until the owner caught up
};

// Where an exception from an event handler ends; by default it is logged with qWarning.
void SetCommEventExceptionHandler(std::function<void(std::exception_ptr)> Handler);
void ReportCommEventException(std::exception_ptr Error);
