#include "ReplyEngineUnit.h"

#include "CommTimes.h"

#include <QTimer>

#include <algorithm>
#include <exception>

TReplyEngine::TReplyEngine(TTrafficRecorder& Recorder, QObject* Owner)
    : QObject(Owner), FRecorder(Recorder), FTimer(new QTimer(this)) {
    FTimer->setSingleShot(true);
    // A reply is due a few milliseconds after its frame: a coarse timer would add up to 5 %.
    FTimer->setTimerType(Qt::PreciseTimer);
    connect(FTimer, &QTimer::timeout, this, [this] { RunDue(); });
    FRecorder.AddListener(this);
}

TReplyEngine::~TReplyEngine() {
    FRecorder.RemoveListener(this);
}

void TReplyEngine::SetRules(std::vector<TReplyRule> Rules) {
    std::vector<uint32_t> Hits(Rules.size(), 0);
    for (size_t Index = 0; Index < Rules.size() && Index < FRules.size(); ++Index) {
        if (Rules[Index] == FRules[Index])
            Hits[Index] = FHits[Index];
    }
    DropPending();
    FRules = std::move(Rules);
    FHits = std::move(Hits);
    Prepare();
    Changed();
}

void TReplyEngine::RetranslateErrors() {
    Prepare();
    Changed();
}

void TReplyEngine::Prepare() {
    FReady.clear();
    FReady.reserve(FRules.size());
    for (size_t Index = 0; Index < FRules.size(); ++Index)
        FReady.emplace_back(FRules[Index], Index + 1);
}

void TReplyEngine::ZeroHits() {
    std::fill(FHits.begin(), FHits.end(), 0);
    FLastFailure.clear();
    Changed();
}

void TReplyEngine::SetHeld(bool Held) {
    FHeld = Held;
    if (Held)
        DropPending();
}

bool TReplyEngine::AnyRuleActs() const {
    for (size_t Index = 0; Index < FRules.size(); ++Index) {
        if (FRules[Index].Selected && FReady[Index].Error.empty())
            return true;
    }
    return false;
}

int TReplyEngine::RuleFor(const TTrafficFrame& Frame) const {
    if (Frame.Direction != TTrafficDirection::Received)
        return -1;
    for (size_t Index = 0; Index < FRules.size(); ++Index) {
        const TReplyRule& Rule = FRules[Index];
        if (!Rule.Selected || !FReady[Index].Error.empty())
            continue;
        if (Rule.Times > 0 && FHits[Index] >= static_cast<uint32_t>(Rule.Times))
            continue; // done: the rules below it may take the frame
        if (FReady[Index].Matcher.Matches(Frame.Bytes))
            return static_cast<int>(Index);
    }
    return -1;
}

void TReplyEngine::FrameClosed(const TTrafficFrame& Frame) {
    if (FHeld)
        return;
    const int Rule = RuleFor(Frame);
    if (Rule < 0)
        return;
    const size_t Index = static_cast<size_t>(Rule);
    ++FHits[Index];
    // The delay counts from the frame's end: the gap that ended it has passed already.
    const int64_t Due = TCommTime::MonoNow() + int64_t{FRules[Index].Delay} * 1'000'000;
    FPending.push_back({Due, Index});
    ArmTimer();
    Changed();
}

void TReplyEngine::ArmTimer() {
    if (FPending.empty()) {
        FTimer->stop();
        return;
    }
    const int64_t Wait = FPending.front().DueMonoNs - TCommTime::MonoNow();
    FTimer->start(Wait <= 0 ? 0 : static_cast<int>((Wait + 999'999) / 1'000'000));
}

// Actions run in the order of their frames: a long delay holds back the replies behind it, so
// that a device never sees its answers out of order.
void TReplyEngine::RunDue() {
    while (!FPending.empty() && !FHeld && FPending.front().DueMonoNs <= TCommTime::MonoNow()) {
        const size_t Index = FPending.front().Rule;
        FPending.pop_front();
        // Copies: the action may run the event loop, and the rules may change meanwhile.
        const TReplyRule Rule = FRules[Index];
        const TBytes Reply = FReady[Index].Reply;
        try {
            if (OnAction)
                OnAction(Rule, Reply);
        } catch (const std::exception& Error) {
            FLastFailure = Error.what();
            Changed();
        }
    }
    ArmTimer();
}

void TReplyEngine::DropPending() {
    FPending.clear();
    FTimer->stop();
}

void TReplyEngine::Changed() {
    if (OnChange)
        OnChange();
}
