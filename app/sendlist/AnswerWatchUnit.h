#pragma once
// Tells the send list when the device has answered: the first frame received after a send.
//
// TAnswerWatch is what the send list relies on. TTrafficAnswerWatch takes the received frames of
// the program's traffic record (cut there by the line's quiet time, as the read thread timed the
// bytes); where the program keeps no record, TGapAnswerWatch cuts the meter's received blocks
// itself: an answer is bytes received after Arm, then the line quiet for 20 ms.
// MakeAnswerWatch picks the one to use.

#include "MeterObserverUnit.h"
#include "TrafficRecorderUnit.h"

#include <QObject>

#include <cstdint>
#include <functional>

class QTimer;
class TMeter;

class TAnswerWatch : public QObject {
public:
    using QObject::QObject;
    // From now on, the next whole frame is an answer; what came before does not count.
    virtual void Arm() = 0;
    // No answer is awaited any more.
    virtual void Disarm() = 0;
    virtual bool Armed() const = 0;

    // Raised once per Arm, on the owner's thread; the watch is disarmed by then.
    std::function<void()> OnAnswer;
};

class TGapAnswerWatch : public TAnswerWatch, private IMeterObserver {
public:
    static constexpr int DefaultGap = 20; // milliseconds

    // Meter gives the window's meter at each Arm (it is made by the first open); the watch is
    // its observer only while armed. Disarm, or free the watch, before the meter goes.
    TGapAnswerWatch(std::function<TMeter*()> Meter, QObject* Owner);
    ~TGapAnswerWatch() override;

    void Arm() override;
    void Disarm() override;
    bool Armed() const override { return FMeter != nullptr; }
    void SetGap(int Milliseconds);

private:
    void DataNotify(QObject* Sender, uint16_t Length, const TBytes& Data,
                    const std::string& Kind) override;
    void GapTimeout();

    std::function<TMeter*()> FMeterOf;
    TMeter* FMeter = nullptr; // observed while armed
    QTimer* FGap;
};

class TTrafficAnswerWatch : public TAnswerWatch, private ITrafficListener {
public:
    // Recorder must outlive the watch.
    TTrafficAnswerWatch(TTrafficRecorder* Recorder, QObject* Owner);
    ~TTrafficAnswerWatch() override;

    void Arm() override;
    void Disarm() override;
    bool Armed() const override { return FArmed; }

private:
    void FrameClosed(const TTrafficFrame& Frame) override;

    TTrafficRecorder* FRecorder;
    bool FArmed = false;
    int64_t FArmedMonoNs = 0; // frames that started before this are no answer
};

// The traffic record's frames where the program keeps one (TrafficRecorder), else the meter's
// blocks.
TAnswerWatch* MakeAnswerWatch(std::function<TMeter*()> Meter, QObject* Owner);
