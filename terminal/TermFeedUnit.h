#pragma once
// Takes the bytes the read threads read, through a receive tap of its own, and feeds them to
// the console's terminal with the times of their reads, as soon as the owner thread runs: the
// console does not wait for the received blocks. Owner thread only.

#include "CommReceiveTap.h"
#include "TermEmulatorUnit.h"

#include <QObject>

#include <functional>

class TTermFeed : public QObject {
    Q_OBJECT
public:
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

    // Raised after bytes were fed.
    std::function<void()> OnFed;

private:
    TTermEmulator& FTerm;
    TCommReceiveTap FTap;
    bool FHeld = false;
    uint64_t FDropped = 0;
};
