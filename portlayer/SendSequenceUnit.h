#pragma once
// The send list's sequence runner: sends prepared steps one after another, each followed by its
// pause, once or round after round. With WaitForAnswer a step's pause is instead the longest wait
// for the device's answer: the next step goes as soon as an answer has come, or when the time
// is up, which counts as a time-out.
//
// It keeps no clock and no port: the owner sends each step (OnSend), runs one timer
// (OnStartTimer/OnStopTimer) and reports back what happened (TimerElapsed, AnswerReceived,
// Stop). Everything runs on the owner's thread. OnSend may run the event loop (a send that first
// opens the port waits for it), so any report, Stop included, may arrive inside it.

#include "SysUtilsUnit.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TSequenceStep {
    size_t Row = 0;     // where the item stands in the list
    TBytes Bytes;       // checksum included; empty for a step that only pauses
    uint32_t Delay = 0; // milliseconds
};

struct TSequenceOptions {
    bool Loop = false;  // repeat from the top
    int32_t Rounds = 0; // with Loop: stop after this many rounds; 0 for no end
    bool WaitForAnswer = false;
};

enum class TSequenceEnd {
    None,       // still running, or never started
    Finished,   // all rounds sent
    Stopped,    // the user stopped it
    PortClosed, // the port was closed
    PortLost,   // the port's device went away
    SendFailed, // a send raised an error (FailureText)
};

class TSendSequence {
public:
    // Hands the step's bytes to the port. An exception ends the sequence (SendFailed) and goes
    // on to the caller.
    std::function<void(const TSequenceStep& Step)> OnSend;
    // One timer: started after each send, stopped by an answer or the end.
    std::function<void(uint32_t Milliseconds)> OnStartTimer;
    std::function<void()> OnStopTimer;
    // Something the owner shows has changed: running or not, the step, a count.
    std::function<void()> OnChange;

    // Starts with the first step; nothing happens for an empty list. A running sequence is
    // stopped first.
    void Start(std::vector<TSequenceStep> Steps, const TSequenceOptions& Options);
    // The timer has run out: the pause is over, or the answer did not come.
    void TimerElapsed();
    // An answer has come (only counted while one is awaited).
    void AnswerReceived();
    // Ends a running sequence for Reason; nothing when it is not running.
    void Stop(TSequenceEnd Reason);
    // Ends a running sequence as SendFailed, with Text as its reason; nothing when it is not
    // running. For a failure the port tells later than the send that handed it the bytes.
    void Fail(const std::string& Text);

    bool Running() const { return FRunning; }
    // Waiting for an answer to the current step.
    bool AwaitingAnswer() const { return FRunning && FAwaiting; }
    int32_t Round() const { return FRound; } // from 1
    size_t Step() const { return FStep; }    // index into the steps
    size_t CurrentRow() const;               // the row of the current step
    const TSequenceOptions& Options() const { return FOptions; }
    uint32_t Answers() const { return FAnswers; }
    uint32_t Timeouts() const { return FTimeouts; }
    size_t LastTimeoutRow() const { return FLastTimeoutRow; } // valid once Timeouts() > 0
    TSequenceEnd End() const { return FEnd; }
    const std::string& FailureText() const { return FFailureText; }

private:
    void SendCurrent();
    void Advance();
    bool LastStepOfLastRound() const;
    void Finish(TSequenceEnd Reason);
    void Changed();

    std::vector<TSequenceStep> FSteps;
    TSequenceOptions FOptions;
    bool FRunning = false;
    bool FAwaiting = false;
    // Counts the starts and ends, so that a send can tell whether the sequence it belongs to
    // is still the one running after the event loop ran inside it.
    uint64_t FGeneration = 0;
    int32_t FRound = 0;
    size_t FStep = 0;
    uint32_t FAnswers = 0;
    uint32_t FTimeouts = 0;
    size_t FLastTimeoutRow = 0;
    TSequenceEnd FEnd = TSequenceEnd::None;
    std::string FFailureText;
};
