#include "CommNotifier.h"

#include "CommThreadLink.h"
#include "CommUnit.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtGlobal>

#include <cstring>
#include <mutex>
#include <new>

namespace {

std::mutex ExceptionHandlerLock;

// Orders the wake events of all port threads. Qt's own queue lock is a futex that
// ThreadSanitizer cannot see, so without this two threads appending to the owner's event queue
// look like a race. Held only around postEvent, which never blocks.
std::mutex PostLock;
std::function<void(std::exception_ptr)> ExceptionHandler;

void LogEventException(std::exception_ptr Error) {
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& E) {
        qWarning("%s", E.what());
    } catch (...) {
        qWarning("unknown exception in a serial port event handler");
    }
}

QEvent::Type WakeEventType() {
    static const QEvent::Type Type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return Type;
}

} // namespace

TCommNotice::TCommNotice(uint32_t Open, TNoticeKind Kind, uint32_t Param)
    : FOpen(Open), FKind(Kind), FParam(Param) {}

TCommNotice::TCommNotice(uint32_t Open, std::unique_ptr<uint8_t[]> Block, uint16_t Count,
                         std::vector<TReadMark> Marks)
    : FOpen(Open), FKind(TNoticeKind::ReceiveData), FBlock(std::move(Block)), FCount(Count),
      FMarks(std::move(Marks)) {}

TCommNotice::TCommNotice(uint32_t Open, uint8_t Code, std::vector<uint8_t> Value)
    : FOpen(Open), FKind(TNoticeKind::ComPortReply),
      FParam(Code | (Value.empty() ? 0u : uint32_t{Value.front()} << 8)), FSent(std::move(Value)) {}

TCommNotice::TCommNotice(uint32_t Open, std::vector<uint8_t> Sent, TCommTime When, TSentPiece Piece)
    : FOpen(Open), FKind(TNoticeKind::DataSent), FSent(std::move(Sent)), FWhen(When),
      FPiece(Piece) {}

TCommNotifier::TCommNotifier(TComm& Owner) : FOwner(Owner) {}

bool TCommNotifier::Post(TCommNotice Notice, TWake When) {
    if (QCoreApplication::instance() == nullptr) {
        return false;
    }
    bool Wake = false;
    {
        std::lock_guard Lock(FLock);
        FNoticesWaiting.fetch_add(1);
        FWaiting.push_back(std::move(Notice));
        // Also while the owner thread delivers: a handler may run an event loop of its own (a
        // message box), and only a wake event brings the notices behind it there.
        Wake = ClaimWake(When == TWake::Now || FWaiting.size() >= MostNoticesForLater);
    }
    if (Wake) {
        PostWake();
    }
    return true;
}

TCommNotifier::TRoom TCommNotifier::WaitForRoom() {
    const size_t Waiting = FBlocksWaiting.load();
    if (Waiting <= FewBlocksWaiting) {
        FPosterGaveUp = false;
    }
    if (Waiting <= MostBlocksWaiting || FPosterGaveUp) {
        return TRoom::Free;
    }
    std::unique_lock Lock(FLock);
    FRoomWanted = true; // before the count is looked at again, as BlockTaken does the reverse
    const bool Made = FRoom.wait_for(Lock, RoomWait,
                                     [this] { return FBlocksWaiting.load() <= FewBlocksWaiting; });
    FRoomWanted = false;
    FPosterGaveUp = !Made;
    return Made ? TRoom::Made : TRoom::NotMade;
}

bool TCommNotifier::WaitForOwner(int StopEvent) {
    if (OwnerCaughtUp() || (FBlocksWaiting.load() <= MostBlocksWaiting &&
                            FNoticesWaiting.load() <= MostNoticesWaiting)) {
        return true;
    }
    WakeOwner(); // for notices posted for later: the owner must come to take them
    std::unique_lock Lock(FLock);
    FRoomWanted = true; // before the counts are looked at again, as NoticeTaken does the reverse
    // The stop is an eventfd, which a condition variable cannot wait on: it is looked at between
    // short waits, and only while the owner is behind.
    while (!OwnerCaughtUp()) {
        if (IsStopSignalled(StopEvent)) {
            FRoomWanted = false;
            return false;
        }
        FRoom.wait_for(Lock, RoomWait);
    }
    FRoomWanted = false;
    return true;
}

bool TCommNotifier::OwnerCaughtUp() const {
    return FBlocksWaiting.load() <= FewBlocksWaiting && FNoticesWaiting.load() <= FewNoticesWaiting;
}

void TCommNotifier::NoticeTaken(bool Block) {
    FNoticesWaiting.fetch_sub(1);
    const bool Crossed = Block && FBlocksWaiting.fetch_sub(1) - 1 == FewBlocksWaiting;
    if ((Crossed || OwnerCaughtUp()) && FRoomWanted.load()) {
        std::lock_guard Lock(FLock);
        FRoom.notify_all();
    }
}

void TCommNotifier::WakeOwner() {
    bool Wake = false;
    {
        std::lock_guard Lock(FLock);
        Wake = ClaimWake(!FWaiting.empty());
    }
    if (Wake) {
        PostWake();
    }
}

std::optional<std::chrono::milliseconds> TCommNotifier::WakeOwnerSoon() {
    const auto Now = std::chrono::steady_clock::now();
    bool Wake = false;
    {
        std::lock_guard Lock(FLock);
        if (FWaiting.empty() || FWakePosted) {
            return std::nullopt;
        }
        const auto Due = FLastWake + LaterWait;
        if (Now < Due) {
            return std::chrono::ceil<std::chrono::milliseconds>(Due - Now);
        }
        Wake = ClaimWake(true);
    }
    if (Wake) {
        PostWake();
    }
    return std::nullopt;
}

// FLock held. Whether the caller is to post a wake event: it is wanted, and none is in Qt's
// queue already.
bool TCommNotifier::ClaimWake(bool Wanted) {
    if (!Wanted || FWakePosted) {
        return false;
    }
    FWakePosted = true;
    FLastWake = std::chrono::steady_clock::now();
    return true;
}

std::unique_ptr<uint8_t[]> TCommNotifier::NewBlock(size_t Size) {
    if (Size <= SpareBlockSize) {
        {
            std::lock_guard Lock(FLock);
            if (!FSpare.empty()) {
                std::unique_ptr<uint8_t[]> Block = std::move(FSpare.back());
                FSpare.pop_back();
                return Block;
            }
        }
        Size = SpareBlockSize;
    }
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[Size]);
}

bool TCommNotifier::PostData(uint32_t Open, const uint8_t* Data, uint16_t Count, TWake When,
                             std::vector<TReadMark> Marks) {
    std::unique_ptr<uint8_t[]> Block = NewBlock(size_t{Count} + 1);
    if (!Block) {
        return false;
    }
    std::memcpy(Block.get(), Data, Count);
    Block[Count] = 0;            // lets a text block be read as a zero-terminated string
    FBlocksWaiting.fetch_add(1); // before the owner can take it
    if (!Post(TCommNotice(Open, std::move(Block), Count, std::move(Marks)), When)) {
        FBlocksWaiting.fetch_sub(1);
        return false;
    }
    return true;
}

bool TCommNotifier::PostSent(uint32_t Open, std::vector<uint8_t> Sent, TCommTime When,
                             TSentPiece Piece) {
    return Post(TCommNotice(Open, std::move(Sent), When, Piece));
}

bool TCommNotifier::PostSignal(uint32_t Open, TNoticeKind Kind, uint32_t Param) {
    return Post(TCommNotice(Open, Kind, Param));
}

bool TCommNotifier::PostComPortReply(uint32_t Open, uint8_t Code, std::vector<uint8_t> Value) {
    return Post(TCommNotice(Open, Code, std::move(Value)));
}

bool TCommNotifier::PostModemState(uint32_t Open, uint32_t Param) {
    constexpr uint32_t Changes = 0x0F00; // the change bits of the state, in bits 8 to 15
    {
        std::lock_guard Lock(FLock);
        if (!FWaiting.empty()) {
            TCommNotice& Last = FWaiting.back();
            if (Last.Open() == Open && Last.Kind() == TNoticeKind::ComPortReply &&
                (Last.Param() & 0xFF) == (Param & 0xFF)) {
                Last.SetParam(Param | (Last.Param() & Changes));
                return true; // the wake for the one replaced is claimed already
            }
        }
    }
    return PostSignal(Open, TNoticeKind::ComPortReply, Param);
}

void TCommNotifier::PostWake() {
    auto* Wake = new QEvent(WakeEventType());
    std::lock_guard Lock(PostLock);
    FWakesPosted.fetch_add(1, std::memory_order_release); // after the event is made
    QCoreApplication::postEvent(this, Wake);              // Qt owns the event from here
}

bool TCommNotifier::event(QEvent* Event) {
    (void)FWakesPosted.load(std::memory_order_acquire); // pairs with the add in PostWake
    if (Event->type() != WakeEventType()) {
        return QObject::event(Event);
    }
    {
        std::lock_guard Lock(FLock);
        FWakePosted = false;
    }
    DeliverWaiting();
    return true;
}

// Delivers the notices that were waiting when it began, one by one. Those that come meanwhile
// get a wake event of their own, handled in a later turn of the event loop, so that a steady
// stream of blocks cannot keep it from painting, timers and the user's input. A handler that
// runs an event loop of its own (a message box) gets this called again from inside it: that
// call goes on with the notices taken here, in order.
void TCommNotifier::DeliverWaiting() {
    {
        std::lock_guard Lock(FLock);
        if (FTaken.empty()) {
            FTaken.swap(FWaiting);
        }
    }
    const QPointer<TCommNotifier> Alive(this);
    for (size_t Budget = FTaken.size(); Budget > 0 && !FTaken.empty(); --Budget) {
        TCommNotice Notice = std::move(FTaken.front());
        FTaken.pop_front();
        NoticeTaken(Notice.HasBlock());
        if (!FTaken.empty()) {
            WakeIfWaiting(); // for the rest, should this handler run an event loop of its own
        }
        Deliver(Notice);
        if (!Alive) {
            return; // a handler destroyed the port object, and this channel with it
        }
        KeepSpare(Notice);
    }
    ReturnSpent();
    WakeIfWaiting();
}

// A handler may run while DeliverWaiting is under way (a close from inside one): the notices it
// took and has not delivered yet come first.
void TCommNotifier::DeliverNow(const std::function<bool(const TCommNotice&)>& Wanted) {
    std::deque<TCommNotice> Now;
    const auto Pick = [&](std::deque<TCommNotice>& From) {
        std::deque<TCommNotice> Kept;
        for (TCommNotice& Notice : From) {
            (Wanted(Notice) ? Now : Kept).push_back(std::move(Notice));
        }
        From.swap(Kept);
    };
    Pick(FTaken);
    {
        std::lock_guard Lock(FLock);
        Pick(FWaiting);
    }
    const QPointer<TCommNotifier> Alive(this);
    for (TCommNotice& Notice : Now) {
        NoticeTaken(Notice.HasBlock());
        Deliver(Notice);
        if (!Alive) {
            return; // a handler destroyed the port object, and this channel with it
        }
        KeepSpare(Notice);
    }
    ReturnSpent();
}

// The blocks delivered go back as spares; once the reader has caught up, only a few are kept.
void TCommNotifier::ReturnSpent() {
    std::vector<std::unique_ptr<uint8_t[]>> Extra;
    {
        std::lock_guard Lock(FLock);
        for (auto& Block : FSpent) {
            FSpare.push_back(std::move(Block));
        }
        // Once the reader has caught up, the spares a burst needed are more than it needs now.
        if (FWaiting.empty() && FTaken.empty() && FSpare.size() > MostSpareBlocks) {
            Extra.assign(std::make_move_iterator(FSpare.begin() + MostSpareBlocks),
                         std::make_move_iterator(FSpare.end()));
            FSpare.resize(MostSpareBlocks);
        }
    }
    FSpent.clear();
    Extra.clear(); // freed outside the lock
}

void TCommNotifier::Deliver(const TCommNotice& Notice) {
    try {
        FOwner.HandleNotice(Notice);
    } catch (...) {
        // Nothing may cross Qt's event loop.
        ReportCommEventException(std::current_exception());
    }
}

void TCommNotifier::KeepSpare(TCommNotice& Notice) {
    if (Notice.HasBlock()) {
        FSpent.push_back(Notice.TakeBlock());
    }
}

void TCommNotifier::WakeIfWaiting() {
    bool Wake = false;
    {
        std::lock_guard Lock(FLock);
        Wake = ClaimWake(!FTaken.empty() || !FWaiting.empty());
    }
    if (Wake) {
        PostWake();
    }
}

void SetCommEventExceptionHandler(std::function<void(std::exception_ptr)> Handler) {
    std::lock_guard Lock(ExceptionHandlerLock);
    ExceptionHandler = std::move(Handler);
}

void ReportCommEventException(std::exception_ptr Error) {
    std::function<void(std::exception_ptr)> Handler;
    {
        std::lock_guard Lock(ExceptionHandlerLock);
        Handler = ExceptionHandler;
    }
    if (!Handler) {
        LogEventException(Error);
        return;
    }
    try {
        Handler(Error);
    } catch (...) {
        LogEventException(std::current_exception());
    }
}
