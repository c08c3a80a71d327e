#pragma once
// The channel through which the read and write threads report to the port object: a QObject
// living on the owner thread. Any thread posts a notice; Qt delivers the notices on the owner
// thread, in posting order, while its event loop runs. A notice owns its data block, so the
// block is released whatever happens to the notice (delivered, handler thrown, or dropped
// because the channel went away first).

#include <QEvent>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

class TComm;

enum class TNoticeKind : uint8_t {
    ReceiveData,
    ReceiveError,
    RequestHangup,
    ModemStateChange,
    SendDataEmpty
};

class TCommNotice : public QEvent {
public:
    static QEvent::Type EventType();

    TCommNotice(TNoticeKind Kind, uint32_t Param);
    // A received block: Count bytes followed by a zero byte.
    TCommNotice(std::unique_ptr<uint8_t[]> Block, uint16_t Count);

    TNoticeKind Kind() const { return FKind; }
    uint32_t Param() const { return FParam; }
    const uint8_t* Data() const { return FBlock.get(); }
    uint16_t Count() const { return FCount; }

private:
    TNoticeKind FKind;
    uint32_t FParam = 0;
    std::unique_ptr<uint8_t[]> FBlock;
    uint16_t FCount = 0;
};

class TCommNotifier : public QObject {
public:
    explicit TCommNotifier(TComm& Owner);

    // Any thread; never blocks. False when the notice cannot be delivered (no application
    // object, so no event loop to run it); the notice is released then.
    bool Post(std::unique_ptr<TCommNotice> Notice);
    // Any thread. A fresh block holding a copy of Count bytes and a zero byte after them.
    bool PostData(const uint8_t* Data, uint16_t Count);
    bool PostSignal(TNoticeKind Kind, uint32_t Param = 0);

protected:
    bool event(QEvent* Event) override;

private:
    TComm& FOwner;
    // Qt's own queue lock is invisible to ThreadSanitizer; this counter makes the hand-over of
    // each notice to the owner thread visible to it (release on post, acquire on delivery).
    std::atomic<uint64_t> FPosted{0};
};

// Where an exception from an event handler ends; by default it is logged with qWarning.
void SetCommEventExceptionHandler(std::function<void(std::exception_ptr)> Handler);
void ReportCommEventException(std::exception_ptr Error);
