#include "CommNotifier.h"

#include "CommUnit.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cstring>
#include <mutex>
#include <new>

namespace {

std::mutex ExceptionHandlerLock;

// Orders the posts of all port threads. Qt's own queue lock is a futex that ThreadSanitizer
// cannot see, so without this two threads appending to the owner's event queue look like a
// race. Held only around postEvent, which never blocks.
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

} // namespace

QEvent::Type TCommNotice::EventType() {
    static const QEvent::Type Type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return Type;
}

TCommNotice::TCommNotice(TNoticeKind Kind, uint32_t Param)
    : QEvent(EventType()), FKind(Kind), FParam(Param) {}

TCommNotice::TCommNotice(std::unique_ptr<uint8_t[]> Block, uint16_t Count)
    : QEvent(EventType()), FKind(TNoticeKind::ReceiveData), FBlock(std::move(Block)),
      FCount(Count) {}

TCommNotifier::TCommNotifier(TComm& Owner) : FOwner(Owner) {}

bool TCommNotifier::Post(std::unique_ptr<TCommNotice> Notice) {
    if (QCoreApplication::instance() == nullptr) {
        return false;
    }
    std::lock_guard Lock(PostLock);
    FPosted.fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(this, Notice.release()); // Qt owns the notice from here
    return true;
}

bool TCommNotifier::PostData(const uint8_t* Data, uint16_t Count) {
    std::unique_ptr<uint8_t[]> Block(new (std::nothrow) uint8_t[Count + 1]);
    if (!Block) {
        return false;
    }
    std::memcpy(Block.get(), Data, Count);
    Block[Count] = 0; // lets a text block be read as a zero-terminated string
    return Post(std::make_unique<TCommNotice>(std::move(Block), Count));
}

bool TCommNotifier::PostSignal(TNoticeKind Kind, uint32_t Param) {
    return Post(std::make_unique<TCommNotice>(Kind, Param));
}

bool TCommNotifier::event(QEvent* Event) {
    (void)FPosted.load(std::memory_order_acquire); // pairs with the add in Post
    if (Event->type() != TCommNotice::EventType()) {
        return QObject::event(Event);
    }
    try {
        FOwner.HandleNotice(static_cast<const TCommNotice&>(*Event));
    } catch (...) {
        // Nothing may cross Qt's event loop.
        ReportCommEventException(std::current_exception());
    }
    return true;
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
