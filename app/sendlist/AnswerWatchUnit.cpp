/*
 * Two watches tell the owner of an answer, each by listening only while armed. Arm first disarms,
 * then registers with its source; the first fitting event disarms again and only then calls
 * OnAnswer, so the handler may call Arm for the next send. Both destructors disarm, since a source
 * must not keep a pointer to a freed watch.
 */
#include "AnswerWatchUnit.h"

#include "ErrorBoxUnit.h"
#include "MeterUnit.h"

#include <QTimer>

TGapAnswerWatch::TGapAnswerWatch(std::function<TMeter*()> Meter, QObject* Owner)
    : TAnswerWatch(Owner), FMeterOf(std::move(Meter)), FGap(new QTimer(this)) {
    FGap->setSingleShot(true);
    FGap->setInterval(DefaultGap);
    connect(FGap, &QTimer::timeout, this, [this] { RunGuarded([this] { GapTimeout(); }); });
}

TGapAnswerWatch::~TGapAnswerWatch() {
    Disarm();
}

void TGapAnswerWatch::SetGap(int Milliseconds) {
    FGap->setInterval(Milliseconds);
}

void TGapAnswerWatch::Arm() {
    Disarm();
    // The meter is asked for at each Arm; with none, the watch stays unarmed and OnAnswer is not
    // called.
    FMeter = FMeterOf ? FMeterOf() : nullptr;
    if (FMeter != nullptr)
        FMeter->AddObserver(this);
}

void TGapAnswerWatch::Disarm() {
    FGap->stop();
    if (FMeter != nullptr)
        FMeter->RemoveObserver(this);
    FMeter = nullptr;
}

// Each block restarts the gap: the frame is over once the line has been quiet that long.
void TGapAnswerWatch::DataNotify(QObject* /*Sender*/, uint16_t Length, const TBytes& /*Data*/,
                                 const std::string& /*Kind*/) {
    if (FMeter != nullptr && Length > 0)
        FGap->start();
}

void TGapAnswerWatch::GapTimeout() {
    if (FMeter == nullptr)
        return;
    Disarm();
    if (OnAnswer)
        OnAnswer();
}

TTrafficAnswerWatch::TTrafficAnswerWatch(TTrafficRecorder* Recorder, QObject* Owner)
    : TAnswerWatch(Owner), FRecorder(Recorder) {}

TTrafficAnswerWatch::~TTrafficAnswerWatch() {
    Disarm();
}

void TTrafficAnswerWatch::Arm() {
    Disarm();
    // Taken before listening starts: a frame already under way has an earlier start and
    // FrameClosed drops it, even though it closes after Arm.
    FArmedMonoNs = TCommTime::MonoNow();
    FRecorder->AddListener(this);
    FArmed = true;
}

void TTrafficAnswerWatch::Disarm() {
    if (FArmed)
        FRecorder->RemoveListener(this);
    FArmed = false;
}

void TTrafficAnswerWatch::FrameClosed(const TTrafficFrame& Frame) {
    if (!FArmed || Frame.Direction != TTrafficDirection::Received ||
        Frame.StartMonoNs < FArmedMonoNs)
        return;
    Disarm();
    if (OnAnswer)
        OnAnswer();
}

TAnswerWatch* MakeAnswerWatch(std::function<TMeter*()> Meter, QObject* Owner) {
    if (TrafficRecorder != nullptr)
        return new TTrafficAnswerWatch(TrafficRecorder, Owner);
    return new TGapAnswerWatch(std::move(Meter), Owner);
}
