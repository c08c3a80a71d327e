#pragma once
// Takes the bytes the read threads read, through a receive tap of its own, and feeds them to
// the console's terminal with the times of their reads, as soon as the owner thread runs: the
// console does not wait for the received blocks. Owner thread only.

#include "CommReceiveTap.h"
#include "TermEmulatorUnit.h"

#include <QObject>

#include <functional>

class QTimer;

class TTermFeed : public QObject {
    Q_OBJECT
public:
    // While bytes keep coming the feed looks for more this often by itself, instead of being
    // woken for every read.
    static constexpr int LookMs = 5;

    // Term must outlive the feed. The feed listens from the start.
    explicit TTermFeed(TTermEmulator& Term, QObject* Parent = nullptr);
    ~TTermFeed() override;

    // While held, the bytes read are dropped, not shown: another user of the port (a file
    // transfer) takes them meanwhile.
    void SetHeld(bool Held);
    bool Held() const { return FHeld; }
    // Bytes the tap's bound dropped because the owner thread did not take them in time.
    uint64_t DroppedBytes() const { return FDropped; }
    // Feeds what the tap holds now (also done by itself when bytes arrive).
    void Drain();
    // The timer's look: takes what came, and keeps looking while something comes.
    void Look();

    // Raised after bytes were fed.
    std::function<void()> OnFed;

private:
    void Feed(const TTapBatch& Batch);

    TTermEmulator& FTerm;
    QTimer* tmrLook;
    TCommReceiveTap FTap;
    bool FHeld = false;
    uint64_t FDropped = 0;
};
