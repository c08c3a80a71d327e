#include "WriteThread.h"

#include "CommNotifier.h"
#include "CommTermios.h"
#include "CommTrafficTap.h"
#include "TelnetCodec.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

TWriteThread::TWriteThread(TThreadLink Link) : FLink(Link) {
    FWakeEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FWakeEvent < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
}

TWriteThread::~TWriteThread() {
    Join();
    close(FWakeEvent);
}

void TWriteThread::Start() {
    FThread.Start([this] { Run(); });
}

void TWriteThread::Release() {
    FThread.Release();
}

void TWriteThread::Join() {
    FThread.Join();
}

bool TWriteThread::Post(TBlock Block) {
    return Queue(TQueued{std::move(Block), false});
}

bool TWriteThread::PostControl(TBlock Block) {
    return Queue(TQueued{std::move(Block), true});
}

bool TWriteThread::Queue(TQueued Item) {
    {
        std::lock_guard Lock(FLock);
        if (FEnded) {
            return false;
        }
        if (Item.Control) {
            if (FControlBytes + Item.Bytes.size() > 4 * MostControlBytes) {
                return false;
            }
            FControlBytes += Item.Bytes.size();
        } else {
            if (FQueuedBytes.load() + Item.Bytes.size() > MostQueuedBytes) {
                return false;
            }
            FQueuedBytes.fetch_add(Item.Bytes.size());
        }
        FQueue.push_back(std::move(Item));
    }
    const uint64_t One = 1;
    // Fails only when the counter would overflow, and then the thread is awake already.
    (void)write(FWakeEvent, &One, sizeof One);
    return true;
}

void TWriteThread::Run() {
    RaiseThreadPriority(1);
    bool NotifyEmpty = true; // once after the start, then after blocks have been written
    for (;;) {
        std::optional<TQueued> Block = Take();
        TEnd End = TEnd::Done;
        if (!Block) {
            if (NotifyEmpty &&
                !FLink.Notifier->PostSignal(FLink.Open, TNoticeKind::SendDataEmpty)) {
                ReportHangup(FLink);
                break;
            }
            NotifyEmpty = false;
            End = WaitForWork();
        } else if (IsStopSignalled(FLink.StopEvent)) {
            End = TEnd::Stopped;
        } else {
            End = WriteQueued(*Block);
            if (!Block->Control) {
                if (End == TEnd::Done) {
                    FWrittenBytes.fetch_add(Block->Bytes.size());
                }
                FQueuedBytes.fetch_sub(Block->Bytes.size());
            }
            if (Block->Awaited && End == TEnd::Done) {
                std::lock_guard Lock(FLock);
                FAwaitedWritten = true;
                FControlRoom.notify_all();
            }
            // Protocol bytes are no send of the owner's: they alone make no empty notice.
            NotifyEmpty = NotifyEmpty || !Block->Control;
            if (End != TEnd::Done && End != TEnd::Stopped) {
                ReportFailedSend();
            }
        }
        // No hang-up is reported from here: it could overtake a block the read thread still
        // holds, and the owner may close the port on it. A lost device shows to the read thread
        // too; on a device that is still there, the failed send and the sends refused from now
        // on tell the failure.
        if (End != TEnd::Done && End != TEnd::Work) {
            break;
        }
    }
    Finish();
}

// A network port speaking Telnet sends each data byte 0xFF doubled; the traffic record gets
// the bytes as the owner gave them. Protocol bytes go as they are, unrecorded.
TWriteThread::TEnd TWriteThread::WriteQueued(const TQueued& Block) {
    if (Block.Control) {
        return WriteBlock(Block.Bytes, nullptr);
    }
    if (FLink.Net != nullptr && FLink.Net->Telnet) {
        return WriteBlock(TelnetEscape(Block.Bytes.data(), Block.Bytes.size()), &Block.Bytes);
    }
    return WriteBlock(Block.Bytes, &Block.Bytes);
}

std::optional<TWriteThread::TQueued> TWriteThread::Take() {
    std::lock_guard Lock(FLock);
    if (FQueue.empty()) {
        return std::nullopt;
    }
    TQueued Block = std::move(FQueue.front());
    FQueue.pop_front();
    if (Block.Control) {
        FControlBytes -= Block.Bytes.size();
        if (FControlBytes <= MostControlBytes / 2) {
            FControlRoom.notify_all();
        }
    }
    return Block;
}

bool TWriteThread::WriteControlNow(TBlock Block, std::chrono::milliseconds Limit) {
    std::unique_lock Lock(FLock);
    if (FEnded) {
        return false;
    }
    FAwaitedWritten = false;
    FControlBytes += Block.size();
    FQueue.push_front(TQueued{std::move(Block), true, true});
    const uint64_t One = 1;
    (void)write(FWakeEvent, &One, sizeof One);
    return FControlRoom.wait_for(Lock, Limit, [this] { return FAwaitedWritten || FEnded; }) &&
           FAwaitedWritten;
}

// The stop is an eventfd, which a condition variable cannot wait on: it is looked at between
// short waits, and only while the queue is over its bound.
bool TWriteThread::WaitForControlRoom(int StopEvent) {
    std::unique_lock Lock(FLock);
    if (FControlBytes <= MostControlBytes) {
        return true;
    }
    for (;;) {
        if (FEnded || FControlBytes <= MostControlBytes / 2) {
            return true;
        }
        if (IsStopSignalled(StopEvent)) {
            return false;
        }
        FControlRoom.wait_for(Lock, std::chrono::milliseconds(20));
    }
}

// Sleeps until the stop, a post, or the device going away. The port is polled with no events:
// poll still reports a hang-up, so a lost device ends the thread without waiting for a send.
TWriteThread::TEnd TWriteThread::WaitForWork() {
    for (;;) {
        pollfd Fds[3] = {{FLink.StopEvent, POLLIN, 0}, {FWakeEvent, POLLIN, 0}, {FLink.Port, 0, 0}};
        if (poll(Fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return TEnd::Failed;
        }
        if (Fds[0].revents != 0) {
            return TEnd::Stopped;
        }
        if ((Fds[2].revents & POLLNVAL) != 0) {
            return TEnd::InvalidHandle;
        }
        if ((Fds[2].revents & (POLLHUP | POLLERR)) != 0) {
            return TEnd::DeviceGone;
        }
        uint64_t Posts = 0;
        // Resets the counter; the queue is looked at next, so no post is missed.
        (void)read(FWakeEvent, &Posts, sizeof Posts);
        return TEnd::Work;
    }
}

// A socket is written with send: a peer gone would otherwise raise SIGPIPE and end the program.
ssize_t TWriteThread::WriteCall(const uint8_t* Data, size_t Length) {
    if (FLink.Net != nullptr) {
        return send(FLink.Port, Data, Length, MSG_NOSIGNAL);
    }
    return CommWriteCall.load()(FLink.Port, Data, Length);
}

// A block cut off by a failure or a stop after some of its bytes went ends its row with them.
TWriteThread::TEnd TWriteThread::WriteBlock(const TBlock& Block, const TBlock* Tapped) {
    TTapProgress Tap{Tapped};
    size_t Offset = 0;
    const TEnd End = WritePieces(Block, Offset, Tap);
    if (End != TEnd::Done && Tap.Reported) {
        ReportSent(*Tap.Tapped, Tap.Reached, 0, TCommTime::Now(), TSentPiece{false, true});
    }
    return End;
}

// The record gets the bytes of Tapped that the block's first Written bytes carried whole; half of
// a doubled 0xFF waits for the write that takes its other half.
void TWriteThread::ReportPiece(const TBlock& Block, size_t Written, TCommTime When,
                               TTapProgress& Tap) {
    if (Tap.Tapped == nullptr) {
        return;
    }
    const TBlock& Tapped = *Tap.Tapped;
    const bool Escaped = Tapped.size() != Block.size();
    const size_t From = Tap.Reached;
    if (!Escaped) {
        Tap.Reached = std::min(Written, Tapped.size());
        Tap.BlockAt = Tap.Reached;
    }
    while (Tap.Reached < Tapped.size()) {
        const size_t Width = Escaped && Tapped[Tap.Reached] == 0xFF ? 2 : 1;
        if (Tap.BlockAt + Width > Written) {
            break;
        }
        Tap.BlockAt += Width;
        ++Tap.Reached;
    }
    if (Tap.Reached == From) {
        return;
    }
    ReportSent(Tapped, From, Tap.Reached - From, When,
               TSentPiece{!Tap.Reported, Tap.Reached == Tapped.size()});
    Tap.Reported = true;
}

// The stop is looked at before every write call, not only when the device makes us wait: on a
// device that drains as fast as we write, a close still cuts the block off within one write.
// Offset: how far the block has been written.
TWriteThread::TEnd TWriteThread::WritePieces(const TBlock& Block, size_t& Offset,
                                             TTapProgress& Tap) {
    while (Offset < Block.size()) {
        if (Offset > 0 && IsStopSignalled(FLink.StopEvent)) {
            return TEnd::Stopped;
        }
        const size_t Limit = CommWriteLimit.load();
        const size_t Length =
            Limit == 0 ? Block.size() - Offset : std::min(Limit, Block.size() - Offset);
        const TCommTime Start = TCommTime::Now();
        const ssize_t Written = WriteCall(Block.data() + Offset, Length);
        if (Written > 0) {
            const size_t Taken = static_cast<size_t>(Written);
            Offset += Taken; // the rest goes from the new offset
            ReportPiece(Block, Offset, Start, Tap);
            continue;
        }
        if (Written < 0 && errno == EINTR) {
            continue;
        }
        if (Written == 0 || errno == EAGAIN) {
            const TEnd Wait = WaitWritable();
            if (Wait != TEnd::Work) {
                return Wait;
            }
            continue;
        }
        FWriteError = errno;
        if (errno == EIO) {
            return TEnd::DeviceGone;
        }
        return errno == EBADF ? TEnd::InvalidHandle : TEnd::Failed;
    }
    return TEnd::Done;
}

// Tells the owner that the block was not written and that nothing more will be, so that one
// waiting for the queue to run empty is not left waiting. It closes nothing: the port stays
// open, and only the read thread reports a lost device. A refused post costs only this notice.
void TWriteThread::ReportFailedSend() {
    (void)FLink.Notifier->PostSignal(FLink.Open, TNoticeKind::SendFailed,
                                     static_cast<uint32_t>(FWriteError));
}

// The traffic record gets each piece of a block as soon as a write call has taken it: an answer
// to those bytes can only come later, so it is recorded behind them, and the record holds only
// the bytes that were written. A piece's time is that of its write call. A refused post costs
// the record this piece and nothing else.
void TWriteThread::ReportSent(const TBlock& Block, size_t From, size_t Count, TCommTime When,
                              TSentPiece Piece) {
    if (!CommTrafficTapped()) {
        return;
    }
    try {
        const auto Begin = Block.begin() + static_cast<std::ptrdiff_t>(From);
        (void)FLink.Notifier->PostSent(
            FLink.Open, TBlock(Begin, Begin + static_cast<std::ptrdiff_t>(Count)), When, Piece);
    } catch (const std::bad_alloc&) {
    }
}

// Waits for room in the output; the stop wins and cuts the block off.
TWriteThread::TEnd TWriteThread::WaitWritable() {
    for (;;) {
        pollfd Fds[2] = {{FLink.StopEvent, POLLIN, 0}, {FLink.Port, POLLOUT, 0}};
        if (poll(Fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            FWriteError = errno;
            return TEnd::Failed;
        }
        if (Fds[0].revents != 0) {
            return TEnd::Stopped;
        }
        if ((Fds[1].revents & POLLNVAL) != 0) {
            FWriteError = EBADF;
            return TEnd::InvalidHandle;
        }
        if ((Fds[1].revents & (POLLHUP | POLLERR)) != 0) {
            FWriteError = EIO;
            return TEnd::DeviceGone;
        }
        return TEnd::Work;
    }
}

// Unwritten output is dropped and later posts are refused; queued blocks go with the queue.
void TWriteThread::Finish() {
    FlushOutput(FLink.Port);
    std::lock_guard Lock(FLock);
    FEnded = true;
    FQueue.clear();
    FControlBytes = 0;
    FQueuedBytes.store(0);
    FControlRoom.notify_all();
}
