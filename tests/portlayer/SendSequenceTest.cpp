// The send list's sequence runner without a port or a clock: the test plays the owner, sees
// each send and timer, and reports time-outs and answers.

#include "SendSequenceUnit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

class SendSequenceTest : public testing::Test {
protected:
    void SetUp() override {
        Sequence.OnSend = [this](const TSequenceStep& Step) {
            Log.push_back("send " + std::to_string(Step.Row));
            if (DuringSend)
                DuringSend();
        };
        Sequence.OnStartTimer = [this](uint32_t Ms) {
            TimerRunning = true;
            Log.push_back("wait " + std::to_string(Ms));
        };
        Sequence.OnStopTimer = [this] { TimerRunning = false; };
    }

    // Rows 2, 5 and 7 of a list, with pauses 10, 20 and 30 ms.
    static std::vector<TSequenceStep> Steps() {
        return {{2, {0x01}, 10}, {5, {0x02}, 20}, {7, {}, 30}};
    }
    // Lets the timer run out, as the owner's timer would.
    void Elapse() {
        ASSERT_TRUE(TimerRunning) << "no timer to run out";
        TimerRunning = false;
        Sequence.TimerElapsed();
    }
    // Pops what happened so far.
    std::vector<std::string> Taken() { return std::exchange(Log, {}); }

    TSendSequence Sequence;
    std::vector<std::string> Log;
    bool TimerRunning = false;
    std::function<void()> DuringSend;
};

using Lines = std::vector<std::string>;

TEST_F(SendSequenceTest, OneRoundSendsEachStepInOrderWithItsPause) {
    Sequence.Start(Steps(), {});
    EXPECT_TRUE(Sequence.Running());
    EXPECT_EQ(Taken(), (Lines{"send 2", "wait 10"}));
    Elapse();
    EXPECT_EQ(Taken(), (Lines{"send 5", "wait 20"}));
    EXPECT_EQ(Sequence.CurrentRow(), 5u);
    Elapse();
    // Nothing follows the last step of the last round, so its pause is not waited for.
    EXPECT_EQ(Taken(), (Lines{"send 7"}));
    EXPECT_FALSE(Sequence.Running());
    EXPECT_FALSE(TimerRunning);
    EXPECT_EQ(Sequence.End(), TSequenceEnd::Finished);
    EXPECT_EQ(Sequence.Round(), 1);
}

TEST_F(SendSequenceTest, LoopStopsAfterItsRounds) {
    Sequence.Start(Steps(), {.Loop = true, .Rounds = 2});
    for (int Tick = 0; Tick < 5; ++Tick)
        Elapse();
    EXPECT_EQ(Taken(), (Lines{"send 2", "wait 10", "send 5", "wait 20", "send 7", "wait 30",
                              "send 2", "wait 10", "send 5", "wait 20", "send 7"}));
    EXPECT_EQ(Sequence.End(), TSequenceEnd::Finished);
    EXPECT_EQ(Sequence.Round(), 2);
}

TEST_F(SendSequenceTest, LoopWithoutRoundsGoesOnUntilStopped) {
    Sequence.Start({{4, {0x01}, 0}}, {.Loop = true, .Rounds = 0});
    for (int Tick = 0; Tick < 100; ++Tick)
        Elapse();
    EXPECT_TRUE(Sequence.Running());
    EXPECT_EQ(Sequence.Round(), 101);
    EXPECT_EQ(Taken().size(), 202u);
    Sequence.Stop(TSequenceEnd::Stopped);
    EXPECT_FALSE(Sequence.Running());
    EXPECT_FALSE(TimerRunning);
    EXPECT_EQ(Sequence.End(), TSequenceEnd::Stopped);
    // A late tick or answer after the end does nothing.
    Sequence.TimerElapsed();
    Sequence.AnswerReceived();
    EXPECT_TRUE(Taken().empty());
}

TEST_F(SendSequenceTest, WaitingForAnswersPacesByThemAndCountsTimeouts) {
    Sequence.Start(Steps(), {.WaitForAnswer = true});
    EXPECT_TRUE(Sequence.AwaitingAnswer());
    Sequence.AnswerReceived(); // the next step goes at once
    EXPECT_EQ(Sequence.CurrentRow(), 5u);
    Elapse(); // the second step gets no answer
    Sequence.AnswerReceived();
    EXPECT_EQ(Taken(), (Lines{"send 2", "wait 10", "send 5", "wait 20", "send 7", "wait 30"}));
    EXPECT_EQ(Sequence.Answers(), 2u);
    EXPECT_EQ(Sequence.Timeouts(), 1u);
    EXPECT_EQ(Sequence.LastTimeoutRow(), 5u);
    EXPECT_EQ(Sequence.End(), TSequenceEnd::Finished);
}

TEST_F(SendSequenceTest, TheLastStepsTimeoutIsCountedToo) {
    Sequence.Start({{0, {0x01}, 50}}, {.WaitForAnswer = true});
    Elapse();
    EXPECT_EQ(Sequence.Timeouts(), 1u);
    EXPECT_EQ(Sequence.End(), TSequenceEnd::Finished);
}

TEST_F(SendSequenceTest, AnswersCountOnlyWhileOneIsAwaited) {
    Sequence.Start(Steps(), {.Loop = true});
    Sequence.AnswerReceived(); // without waiting for answers, one changes nothing
    EXPECT_TRUE(TimerRunning);
    EXPECT_EQ(Sequence.Answers(), 0u);
    EXPECT_EQ(Taken(), (Lines{"send 2", "wait 10"}));
    // An answer that comes while a step is being sent is not the answer to it.
    DuringSend = [this] { Sequence.AnswerReceived(); };
    Sequence.Start(Steps(), {.WaitForAnswer = true});
    EXPECT_EQ(Sequence.Answers(), 0u);
    EXPECT_TRUE(Sequence.AwaitingAnswer());
}

TEST_F(SendSequenceTest, StoppedOrRestartedInsideASend) {
    // The owner's send ran the event loop, in which the port was closed.
    DuringSend = [this] { Sequence.Stop(TSequenceEnd::PortClosed); };
    Sequence.Start(Steps(), {.Loop = true});
    EXPECT_EQ(Taken(), (Lines{"send 2"}));
    EXPECT_FALSE(TimerRunning);
    EXPECT_EQ(Sequence.End(), TSequenceEnd::PortClosed);

    // ... or in which the user started it again.
    bool Once = true;
    DuringSend = [&] {
        if (std::exchange(Once, false))
            Sequence.Start({{9, {0x09}, 90}}, {.Loop = true, .Rounds = 2});
    };
    Sequence.Start(Steps(), {});
    EXPECT_EQ(Taken(), (Lines{"send 2", "send 9", "wait 90"}));
    Elapse();
    EXPECT_EQ(Taken(), (Lines{"send 9"})) << "the first run's steps do not go on";
    EXPECT_FALSE(Sequence.Running());
}

TEST_F(SendSequenceTest, AFailedSendEndsItAndGoesOn) {
    DuringSend = [] { throw std::runtime_error("COM9打开串口出错"); };
    EXPECT_THROW(Sequence.Start(Steps(), {.Loop = true}), std::runtime_error);
    EXPECT_FALSE(Sequence.Running());
    EXPECT_FALSE(TimerRunning);
    EXPECT_EQ(Sequence.End(), TSequenceEnd::SendFailed);
    EXPECT_EQ(Sequence.FailureText(), "COM9打开串口出错");
}

TEST_F(SendSequenceTest, AnEmptyListDoesNothing) {
    Sequence.Start({}, {.Loop = true});
    EXPECT_FALSE(Sequence.Running());
    EXPECT_TRUE(Taken().empty());
}

TEST_F(SendSequenceTest, ChangesAreReportedForEachStepAndTheEnd) {
    std::vector<size_t> Rows;
    Sequence.OnChange = [&] {
        Rows.push_back(Sequence.Running() ? Sequence.CurrentRow() : SIZE_MAX);
    };
    Sequence.Start(Steps(), {});
    Elapse();
    Elapse();
    EXPECT_EQ(Rows, (std::vector<size_t>{2, 5, 7, SIZE_MAX}));
}

} // namespace
