/*
 * Turns the owner's reports into sends. Start and Advance both go through SendCurrent, which hands
 * over one step and then arms the timer. TimerElapsed or AnswerReceived leads back to Advance,
 * which picks the next step or calls Finish.
 */
#include "SendSequenceUnit.h"

#include <exception>
#include <utility>

void TSendSequence::Start(std::vector<TSequenceStep> Steps, const TSequenceOptions& Options) {
    // Runs before the empty check, so an empty list still ends a running sequence; the old steps
    // and counts then stay.
    Stop(TSequenceEnd::Stopped);
    if (Steps.empty())
        return;
    FSteps = std::move(Steps);
    FOptions = Options;
    FRunning = true;
    FAwaiting = false;
    ++FGeneration;
    FRound = 1;
    FStep = 0;
    FAnswers = 0;
    FTimeouts = 0;
    FLastTimeoutRow = 0;
    FEnd = TSequenceEnd::None;
    FFailureText.clear();
    SendCurrent();
}

size_t TSendSequence::CurrentRow() const {
    return FStep < FSteps.size() ? FSteps[FStep].Row : 0;
}

void TSendSequence::SendCurrent() {
    const uint64_t Generation = FGeneration;
    FAwaiting = false;
    Changed();
    try {
        if (OnSend)
            OnSend(FSteps[FStep]);
    } catch (const std::exception& Error) {
        // A run already ended inside OnSend keeps its own end reason; the error is rethrown either
        // way.
        if (Generation == FGeneration) {
            FFailureText = Error.what();
            Finish(TSequenceEnd::SendFailed);
        }
        throw;
    } catch (...) {
        if (Generation == FGeneration)
            Finish(TSequenceEnd::SendFailed);
        throw;
    }
    // The send may have run the event loop, in which the sequence was stopped or started anew.
    if (Generation != FGeneration)
        return;
    // Set only after OnSend returns, so an answer reported during the send is not counted.
    if (FOptions.WaitForAnswer) {
        FAwaiting = true;
    } else if (LastStepOfLastRound()) {
        // Without waiting, the last step's Delay is not used.
        Finish(TSequenceEnd::Finished);
        return;
    }
    if (OnStartTimer)
        OnStartTimer(FSteps[FStep].Delay);
}

void TSendSequence::TimerElapsed() {
    if (!FRunning)
        return;
    if (FAwaiting) {
        ++FTimeouts;
        FLastTimeoutRow = CurrentRow();
    }
    Advance();
}

void TSendSequence::AnswerReceived() {
    if (!AwaitingAnswer())
        return;
    ++FAnswers;
    if (OnStopTimer)
        OnStopTimer();
    Advance();
}

void TSendSequence::Stop(TSequenceEnd Reason) {
    if (FRunning)
        Finish(Reason);
}

void TSendSequence::Fail(const std::string& Text) {
    if (!FRunning)
        return;
    FFailureText = Text;
    Finish(TSequenceEnd::SendFailed);
}

// The current step is done (its pause is over, or its answer came or did not).
void TSendSequence::Advance() {
    FAwaiting = false;
    if (LastStepOfLastRound()) {
        Finish(TSequenceEnd::Finished);
        return;
    }
    if (++FStep == FSteps.size()) {
        FStep = 0;
        ++FRound;
    }
    SendCurrent();
}

// With Loop, Rounds 2 and three steps, first true at FRound 2, FStep 2. Without Loop, Rounds is
// ignored.
bool TSendSequence::LastStepOfLastRound() const {
    const bool LastRound = !FOptions.Loop || (FOptions.Rounds > 0 && FRound >= FOptions.Rounds);
    return LastRound && FStep + 1 == FSteps.size();
}

// State changes before the callbacks, so a Stop called from one finds nothing running.
void TSendSequence::Finish(TSequenceEnd Reason) {
    FRunning = false;
    FAwaiting = false;
    ++FGeneration;
    FEnd = Reason;
    if (OnStopTimer)
        OnStopTimer();
    Changed();
}

void TSendSequence::Changed() {
    if (OnChange)
        OnChange();
}
