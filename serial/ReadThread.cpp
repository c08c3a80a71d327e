#include "ReadThread.h"

#include "CommNotifier.h"
#include "CommReceiveTap.h"
#include "CommUnit.h"
#include "WriteThread.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace {

using TClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often the line-event counters are looked at while no byte arrives (only on devices that
// keep them): carrier and ring cannot wake a poll.
constexpr milliseconds LineEventTick{100};
// Caps a total time-out far beyond any use, so that deadlines cannot overflow.
constexpr uint64_t LongestTotalMs = uint64_t{1} << 40;

constexpr uint32_t NoInterval = std::numeric_limits<uint32_t>::max();

std::optional<TClock::time_point> Earliest(std::optional<TClock::time_point> A,
                                           std::optional<TClock::time_point> B) {
    if (!A) {
        return B;
    }
    if (!B) {
        return A;
    }
    return std::min(*A, *B);
}

// A poll time-out (-1: none) cut short to Limit when there is one.
int Sooner(int Timeout, std::optional<milliseconds> Limit) {
    if (!Limit) {
        return Timeout;
    }
    const int LimitMs = static_cast<int>(std::min<int64_t>(Limit->count(), INT32_MAX));
    return Timeout < 0 ? LimitMs : std::min(Timeout, LimitMs);
}

} // namespace

TReadThread::TReadThread(TThreadLink Link, const TReadTimeouts& Timeouts)
    : FLink(Link), FTimeouts(Timeouts) {}

TReadThread::~TReadThread() {
    Join();
}

void TReadThread::Start() {
    FThread.Start([this] { Run(); });
}

void TReadThread::Release() {
    FThread.Release();
}

void TReadThread::RequestStop() {
    FStopRequested.store(true);
}

void TReadThread::Join() {
    RequestStop();
    FThread.Join();
}

void TReadThread::Run() {
    RaiseThreadPriority(2);
    FWatchLine = ReadLineCounters(FLink.Port, FCounters) == TCounterResult::Ok;
    uint8_t Buffer[ReadChunkSize];
    size_t Count = 0; // bytes at the start of Buffer: the next block's, carried over
    for (;;) {
        if (!WaitForRoom()) {
            break; // stopped while the owner or the server was behind
        }
        const TBlockEnd End = ReadBlock(Buffer, Count);
        if (End == TBlockEnd::Stopped || End == TBlockEnd::InvalidHandle) {
            break; // the stop wins over bytes read; an invalid descriptor is not reported
        }
        const size_t Taken = std::min(Count, ReadBufferSize);
        size_t BlockSize = Taken;
        const size_t MarkedErrors = Unmark(Buffer, BlockSize);
        const bool Heard = HearServer(Buffer, BlockSize);
        if (!TapsEachRead() && CommReceiveTapped()) // the block's data bytes, once known
            CommReceiveTapFeed(FLink.Owner, Buffer, BlockSize, TCommTime::Now());
        // A full block has more bytes right behind it: the window is woken for several at once.
        const TWake When = FLastBlockFull ? TWake::Later : TWake::Now;
        std::vector<TReadMark> Marks = TakeMarks(Taken, BlockSize, Count);
        const bool Posted = PostBlock(Buffer, BlockSize, When, std::move(Marks), Count - Taken);
        if (TCommReadPause Pause = CommAfterPost.load()) {
            Pause();
        }
        // What a read took beyond the block starts the next one. A block that ends on the
        // device's loss or a failure was short of full, so nothing is carried then.
        Count -= Taken;
        std::memmove(Buffer, Buffer + Taken, Count);
        // The device has gone (read of 0 bytes, EIO, POLLHUP), or the read failed: the bytes
        // read before are delivered ahead of the hang-up.
        if (!Posted || !Heard || End == TBlockEnd::DeviceGone || End == TBlockEnd::Failed ||
            !ReportLineEvents(MarkedErrors)) {
            ReportHangup(FLink);
            break;
        }
    }
    FLink.Notifier->WakeOwner(); // for blocks posted for later before the end
    FlushInput(FLink.Port);
}

// A tty's sender is held back by its own buffers once the program stops reading for a while, so
// the wait there gives up soon (WaitForRoom). On a socket nothing but this program holds the
// sender back, so the thread stops reading until the owner has caught up and the server has taken
// the answers it was sent: TCP then slows the server, and no byte is lost. False on the stop.
bool TReadThread::WaitForRoom() {
    if (FLink.Net == nullptr) {
        FLink.Notifier->WaitForRoom();
        return true;
    }
    if (!FLink.Notifier->WaitForOwner(FLink.StopEvent)) {
        return false;
    }
    TWriteThread* Writer = FLink.Net->Writer.load();
    return Writer == nullptr || Writer->WaitForControlRoom(FLink.StopEvent);
}

// The owner may handle the block before this thread runs again: by then the block counts as
// posted and its bytes no longer as held, or the owner would take a receive for still under way
// that has ended, and wait for a block that never comes.
bool TReadThread::PostBlock(const uint8_t* Data, size_t Count, TWake When,
                            std::vector<TReadMark> Marks, size_t HeldAfter) {
    if (Count == 0) {
        NoteHeld(HeldAfter);
        return true;
    }
    if (FLink.Progress != nullptr) {
        FLink.Progress->PostedBlocks.fetch_add(1); // before the owner can have it
    }
    NoteHeld(HeldAfter);
    if (FLink.Notifier->PostData(FLink.Open, Data, static_cast<uint16_t>(Count), When,
                                 std::move(Marks))) {
        return true;
    }
    if (FLink.Progress != nullptr) {
        FLink.Progress->PostedBlocks.fetch_sub(1);
    }
    return false;
}

void TReadThread::NoteHeld(size_t Count) {
    if (FLink.Progress != nullptr) {
        FLink.Progress->HeldBytes.store(Count);
    }
}

// A read brought bytes to Buffer from Offset on: they carry its time. A read that follows the
// last one closely only moves that mark's end.
void TReadThread::MarkRead(size_t Offset) {
    const TCommTime Now = TCommTime::Now();
    if (FLink.Progress != nullptr) {
        FLink.Progress->LatestReadMonoNs.store(Now.MonoNs);
    }
    if (!FReadTimes.empty() && Now.MonoNs - FReadTimes.back().LastMonoNs < MarkMergeNs) {
        FReadTimes.back().LastMonoNs = Now.MonoNs;
        return;
    }
    FReadTimes.push_back(TReadMark{static_cast<uint32_t>(Offset), Now, Now.MonoNs});
}

// The marks of the block of the first Taken of Count bytes (BlockSize of them once unmarked); the
// marks of the bytes carried over stay, moved to the start of the buffer.
std::vector<TReadMark> TReadThread::TakeMarks(size_t Taken, size_t BlockSize, size_t Count) {
    std::vector<TReadMark> Block;
    size_t Kept = 0;
    while (Kept < FReadTimes.size() && FReadTimes[Kept].Offset < Taken) {
        ++Kept;
    }
    Block.assign(FReadTimes.begin(), FReadTimes.begin() + static_cast<std::ptrdiff_t>(Kept));
    // Unmarking shortens the block: a mark past its end goes with its last byte.
    for (TReadMark& Mark : Block) {
        Mark.Offset = std::min(Mark.Offset, static_cast<uint32_t>(BlockSize));
    }
    std::vector<TReadMark> Rest;
    const bool CarriedOver = Count > Taken;
    if (CarriedOver && Kept > 0 && (Kept == FReadTimes.size() || FReadTimes[Kept].Offset > Taken)) {
        Rest.push_back(FReadTimes[Kept - 1]); // the read that brought both blocks' bytes
        Rest.back().Offset = 0;
    }
    for (size_t Index = Kept; Index < FReadTimes.size(); ++Index) {
        Rest.push_back(FReadTimes[Index]);
        Rest.back().Offset -= static_cast<uint32_t>(Taken);
    }
    FReadTimes.swap(Rest);
    return Block;
}

// With the parity check on, the block comes back without the marks; returns how many of its
// bytes were received with an error.
size_t TReadThread::Unmark(uint8_t* Buffer, size_t& Count) {
    if (FLink.InputMarked == nullptr || !FLink.InputMarked->load()) {
        FMarks = TMarkState{};
        return 0;
    }
    const TUnmarked Unmarked = RemoveParityMarks(FMarks, Buffer, Count);
    Count = Unmarked.Count;
    return Unmarked.Errors;
}

// A network port speaking Telnet: the block keeps its data bytes only. The answers the server's
// requests ask for go out through the write thread; its com-port replies go to the owner, and so
// does the moment it agrees to the com-port option, for the line settings to be sent. False when a
// notice could not be posted.
bool TReadThread::HearServer(uint8_t* Buffer, size_t& Count) {
    if (FLink.Net == nullptr || !FLink.Net->Telnet) {
        return true;
    }
    TTelnetState& State = FLink.Net->Decoder;
    using TSide = TTelnetState::TSide;
    const TSide Before = State.Us[Telnet::OptComPort];
    TTelnetDecoded Decoded = TelnetDecode(State, Buffer, Count);
    Count = Decoded.Count;
    if (!Decoded.Answer.empty()) {
        if (TWriteThread* Writer = FLink.Net->Writer.load()) {
            (void)Writer->PostControl(std::move(Decoded.Answer)); // refused once it has ended
        }
    }
    bool Posted = true;
    const TSide Now = State.Us[Telnet::OptComPort];
    if (Before != TSide::Yes && Now == TSide::Yes) {
        Posted = FLink.Notifier->PostSignal(FLink.Open, TNoticeKind::ComPortReply, 0);
    } else if (Before == TSide::Asked && Now == TSide::No) {
        Posted = FLink.Notifier->PostSignal(FLink.Open, TNoticeKind::ComPortReply, 1 << 8);
    }
    for (const TComPortReply& Reply : Decoded.Replies) {
        const uint32_t First = Reply.Value.empty() ? 0 : Reply.Value.front();
        const uint32_t Param = Reply.Code | (First << 8);
        if (Reply.Code == Telnet::ServerOffset + Telnet::NotifyModemState) {
            Posted = Posted && FLink.Notifier->PostModemState(FLink.Open, Param);
            continue;
        }
        Posted = Posted && FLink.Notifier->PostComPortReply(FLink.Open, Reply.Code, Reply.Value);
    }
    return Posted;
}

// One read as the time-outs define it. A block that ends on the total time-out may be empty;
// the caller then simply reads again. Count bytes carried over from the last read start the
// block, as if a read had just returned them; the block is the first ReadBufferSize bytes, and
// the reads may bring more, which the caller carries over to the next block.
TReadThread::TBlockEnd TReadThread::ReadBlock(uint8_t* Buffer, size_t& Count) {
    const TClock::time_point Start = TClock::now();
    TClock::time_point LastByte = Start;
    // After a read that got all it asked for, read again before polling: at high rates the
    // bytes are there, and the poll would only cost a system call. After a shorter one the
    // device's buffer was empty, and a read again would only fail with EAGAIN.
    FLastBlockFull = false;
    bool MoreMayBeWaiting = FLastReadFilled;
    if (Count >= ReadBufferSize || (Count > 0 && TakeWhatIsThere())) {
        FLastBlockFull = Count >= ReadBufferSize;
        return TBlockEnd::Full;
    }
    while (Count < ReadBufferSize) {
        if (MoreMayBeWaiting && FStopRequested.load()) {
            return TBlockEnd::Stopped;
        }
        if (!MoreMayBeWaiting) {
            const std::optional<milliseconds> WakeDue = HoldBackWake();
            pollfd Fds[2] = {{FLink.StopEvent, POLLIN, 0}, {FLink.Port, POLLIN, 0}};
            const int Ready = poll(Fds, 2, Sooner(PollTimeout(Count, Start, LastByte), WakeDue));
            if (Ready < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return TBlockEnd::Failed;
            }
            if (Fds[0].revents != 0) {
                return TBlockEnd::Stopped;
            }
            if (Ready == 0) {
                if (WakeDue) {
                    FLink.Notifier->WakeOwner(); // the line paused, or the wake is due
                }
                if (BlockTimedOut(Count, Start, LastByte)) {
                    return TBlockEnd::TimedOut;
                }
                if (!ReportLineEvents()) {
                    return TBlockEnd::Failed;
                }
                continue;
            }
            if ((Fds[1].revents & POLLNVAL) != 0) {
                return TBlockEnd::InvalidHandle;
            }
        }
        const size_t Before = Count;
        const size_t Asked = ReadLimit() - Count;
        const TBlockEnd End = ReadAvailable(Buffer, Count);
        if (End != TBlockEnd::Full) {
            return End;
        }
        FLastReadFilled = Count - Before == Asked;
        MoreMayBeWaiting = FLastReadFilled;
        if (Count > Before) {
            LastByte = TClock::now();
            if (TakeWhatIsThere()) {
                break;
            }
        }
    }
    FLastBlockFull = Count >= ReadBufferSize;
    return TBlockEnd::Full;
}

// Before the thread waits for bytes. While they keep coming, the blocks posted for later wait
// for the notifier's pace, which wakes the window for several at once; once the line has been
// quiet for the read interval, as long as ends a short block, they go at once. Returns how long
// the thread may wait before it wakes the window itself, or nothing when that is done.
std::optional<milliseconds> TReadThread::HoldBackWake() {
    std::optional<milliseconds> Due = FLink.Notifier->WakeOwnerSoon();
    const uint32_t Interval = FTimeouts.Interval.load();
    if (!Due) {
        return std::nullopt;
    }
    if (Interval == 0 || Interval == NoInterval) {
        FLink.Notifier->WakeOwner();
        return std::nullopt;
    }
    return std::min(*Due, milliseconds(Interval));
}

// The time-outs ask for the bytes already there, without waiting for more.
bool TReadThread::TakeWhatIsThere() const {
    return FTimeouts.Interval.load() == NoInterval && FTimeouts.TotalMultiplier.load() == 0 &&
           FTimeouts.TotalConstant.load() == 0;
}

// A read may take more than one block's bytes: at high rates the tty holds several blocks, and
// one system call for them is cheaper than one each. With the parity check on, the marks make
// the bytes longer than the block, so then a read takes at most one block's bytes.
size_t TReadThread::ReadLimit() const {
    const bool Marked = FLink.InputMarked != nullptr && FLink.InputMarked->load();
    return Marked ? ReadBufferSize : ReadChunkSize;
}

// The receive tap hears each read as it comes, unless the bytes read are not yet the data: a
// marked line's and a Telnet server's become data only block by block.
bool TReadThread::TapsEachRead() const {
    const bool Marked = FLink.InputMarked != nullptr && FLink.InputMarked->load();
    return !Marked && (FLink.Net == nullptr || !FLink.Net->Telnet);
}

// One read call after poll reported the port; Full here means "go on reading".
TReadThread::TBlockEnd TReadThread::ReadAvailable(uint8_t* Buffer, size_t& Count) {
    const ssize_t Got = read(FLink.Port, Buffer + Count, ReadLimit() - Count);
    if (Got > 0) {
        MarkRead(Count);
        if (CommReceiveTapped() && TapsEachRead())
            CommReceiveTapFeed(FLink.Owner, Buffer + Count, static_cast<size_t>(Got),
                               TCommTime::Now());
        Count += static_cast<size_t>(Got);
        NoteHeld(Count);
        CommBytesRead.fetch_add(static_cast<uint64_t>(Got), std::memory_order_relaxed);
        CommReadCalls.fetch_add(1, std::memory_order_relaxed);
        return TBlockEnd::Full;
    }
    if (Got == 0) {
        return TBlockEnd::DeviceGone; // with VMIN 1 only a hung-up tty reads 0 bytes
    }
    switch (errno) {
    case EAGAIN:
    case EINTR:
        return TBlockEnd::Full;
    case EIO:
        return TBlockEnd::DeviceGone;
    case EBADF:
        return TBlockEnd::InvalidHandle;
    default:
        return TBlockEnd::Failed;
    }
}

// Milliseconds until the next reason to look up from poll, or -1 to wait for bytes only.
int TReadThread::PollTimeout(size_t Count, TClock::time_point Start,
                             TClock::time_point LastByte) const {
    std::optional<TClock::time_point> Deadline;
    const uint64_t TotalMs = uint64_t{FTimeouts.TotalMultiplier.load()} * ReadBufferSize +
                             FTimeouts.TotalConstant.load();
    if (TotalMs != 0) {
        Deadline = Start + milliseconds(std::min(TotalMs, LongestTotalMs));
    }
    const uint32_t Interval = FTimeouts.Interval.load();
    if (Count > 0 && Interval != 0 && Interval != NoInterval) {
        Deadline = Earliest(Deadline, LastByte + milliseconds(Interval));
    }
    if (FWatchLine) {
        Deadline = Earliest(Deadline, TClock::now() + LineEventTick);
    }
    if (!Deadline) {
        return -1;
    }
    const auto Left = std::chrono::ceil<milliseconds>(*Deadline - TClock::now()).count();
    return static_cast<int>(std::clamp<int64_t>(Left, 0, std::numeric_limits<int>::max()));
}

bool TReadThread::BlockTimedOut(size_t Count, TClock::time_point Start,
                                TClock::time_point LastByte) const {
    const TClock::time_point Now = TClock::now();
    const uint64_t TotalMs = uint64_t{FTimeouts.TotalMultiplier.load()} * ReadBufferSize +
                             FTimeouts.TotalConstant.load();
    if (TotalMs != 0 && Now >= Start + milliseconds(std::min(TotalMs, LongestTotalMs))) {
        return true;
    }
    const uint32_t Interval = FTimeouts.Interval.load();
    return Count > 0 && Interval != 0 && Interval != NoInterval &&
           Now >= LastByte + milliseconds(Interval);
}

// Line errors and modem events since the last look, and the bytes the line marked as received
// with an error. The device's counters tell parity, framing and break apart where it keeps them;
// a marked byte that they do not account for is reported as a parity error. False when a notice
// could not be posted: the thread then ends with a hang-up request.
bool TReadThread::ReportLineEvents(size_t MarkedErrors) {
    TLineCounters Now;
    if (FWatchLine && ReadLineCounters(FLink.Port, Now) != TCounterResult::Ok) {
        FWatchLine = false; // a failing device shows itself on the next read
    }
    uint32_t Errors = 0;
    uint32_t Modem = 0;
    if (FWatchLine) {
        Errors = LineErrorFlags(FCounters, Now);
        Modem = ModemEventBits(FCounters, Now);
        FCounters = Now;
    }
    if (MarkedErrors > 0 && (Errors & (CE_RXPARITY | CE_FRAME | CE_BREAK)) == 0) {
        Errors |= CE_RXPARITY;
    }
    bool Posted = true;
    if (Errors != 0) {
        Posted = FLink.Notifier->PostSignal(FLink.Open, TNoticeKind::ReceiveError, Errors);
    }
    if (Posted && Modem != 0) {
        Posted = FLink.Notifier->PostSignal(FLink.Open, TNoticeKind::ModemStateChange, Modem);
    }
    return Posted;
}
