#pragma once
// The reply rules at work: every received frame of the traffic record, as the record cuts it, is
// tried against the ticked rules in table order, and the first rule that matches acts, after its
// delay. A rule with a number of times stops acting once it has acted that often; its count
// stays until the rules change or the counts are zeroed.
//
// The engine decides and counts; the owner acts (OnAction), so that the engine needs no port and
// no window. Actions never run inside the record's notice: they run from the event loop, in the
// order their frames came, a rule's delay after its frame ended. Owner (main) thread only.

#include "ReplyRuleUnit.h"
#include "TrafficRecorderUnit.h"

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QTimer;

class TReplyEngine : public QObject, private ITrafficListener {
public:
    // Listens to Recorder, which must outlive the engine, from the start.
    explicit TReplyEngine(TTrafficRecorder& Recorder, QObject* Owner = nullptr);
    ~TReplyEngine() override;

    // Replaces the rules. A rule that stays as it was at its place keeps its count; actions still
    // waiting for their delay are dropped.
    void SetRules(std::vector<TReplyRule> Rules);
    const std::vector<TReplyRule>& Rules() const { return FRules; }
    // Why a rule cannot act (GBK): its match or its data is malformed; empty when it can.
    const std::string& RuleError(size_t Index) const { return FReady[Index].Error; }
    // Makes the rules' errors again, in the language now in force; counts and waiting actions
    // stay.
    void RetranslateErrors();
    // How often a rule has acted.
    uint32_t Hits(size_t Index) const { return FHits[Index]; }
    void ZeroHits();

    // While held, no rule acts and nothing is counted: something else has the line for itself
    // (a file transfer). Holding drops the actions waiting for their delay.
    void SetHeld(bool Held);
    bool Held() const { return FHeld; }

    // Carries out a rule's action: Reply is what a send rule sends. An exception is kept as
    // LastFailure() and ends nothing else.
    std::function<void(const TReplyRule& Rule, const TBytes& Reply)> OnAction;
    // A count, the failure or the rules changed: what the rule window shows.
    std::function<void()> OnChange;
    const std::string& LastFailure() const { return FLastFailure; } // GBK

    // Whether some ticked rule can act.
    bool AnyRuleActs() const;

    // The rule the frame calls for: the first ticked rule that can act and matches; -1 for none.
    int RuleFor(const TTrafficFrame& Frame) const;

private:
    struct TPending {
        int64_t DueMonoNs;
        size_t Rule;
    };
    void FrameClosed(const TTrafficFrame& Frame) override;
    void Prepare();
    void RunDue();
    void ArmTimer();
    void DropPending();
    void Changed();

    TTrafficRecorder& FRecorder;
    std::vector<TReplyRule> FRules;
    std::vector<TReadyRule> FReady;
    std::vector<uint32_t> FHits;
    std::deque<TPending> FPending; // in the order the frames came
    QTimer* FTimer;
    bool FHeld = false;
    std::string FLastFailure;
};
