// The send list's answer watch over the traffic record: the first received frame that starts
// after Arm is the answer; earlier frames, sent frames and frames after the answer are not.

#include "AnswerWatchUnit.h"
#include "TrafficRecorderUnit.h"

#include <gtest/gtest.h>

namespace {

class TrafficAnswerWatchTest : public testing::Test {
protected:
    void SetUp() override {
        Watch.OnAnswer = [this] { ++Answers; };
    }
    // A received frame, ended by the line's quiet time as the traffic window ends it.
    void ReceiveFrame(std::string_view Bytes) {
        Recorder.Received(Bytes, nullptr, 0);
        ASSERT_TRUE(Recorder.EndQuietFrame(TCommTime::MonoNow() + 1'000'000'000));
    }

    TTrafficRecorder Recorder;
    TTrafficAnswerWatch Watch{&Recorder, nullptr};
    int Answers = 0;
};

TEST_F(TrafficAnswerWatchTest, TheFirstFrameReceivedAfterArmIsTheAnswer) {
    ReceiveFrame("\x01\x02");
    EXPECT_EQ(Answers, 0) << "not armed";
    Watch.Arm();
    Recorder.Sent("\x01\x03", TCommTime::Now());
    EXPECT_EQ(Answers, 0) << "a send is no answer";
    ReceiveFrame("\x01\x03\x02");
    EXPECT_EQ(Answers, 1);
    EXPECT_FALSE(Watch.Armed());
    ReceiveFrame("\x04");
    EXPECT_EQ(Answers, 1) << "one answer per Arm";
}

TEST_F(TrafficAnswerWatchTest, AFrameThatStartedBeforeArmIsNoAnswer) {
    Recorder.Received("\x05", nullptr, 0); // still open when the request goes
    Watch.Arm();
    ASSERT_TRUE(Recorder.EndQuietFrame(TCommTime::MonoNow() + 1'000'000'000));
    EXPECT_EQ(Answers, 0);
    EXPECT_TRUE(Watch.Armed());
    Watch.Disarm();
    ReceiveFrame("\x06");
    EXPECT_EQ(Answers, 0) << "disarmed";
}

} // namespace
