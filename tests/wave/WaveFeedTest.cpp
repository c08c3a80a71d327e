// The feed takes what the traffic record hears: received blocks with their reads' times, and
// for Modbus the received frames and the program's own requests.

#include "WaveFeedUnit.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(WaveFeed, TextFromReceivedBlocksAtTheirReadTimes) {
    TTrafficRecorder Recorder;
    TWaveFeed Feed(Recorder);
    // Each mark begins with the offset of its read in the block: the second covers byte 4 onwards,
    // so the line "3,4" takes 2'500'000 as its time.
    const TReadMark Marks[] = {{0, {0, 1'000'000}, 1'500'000}, {4, {0, 2'000'000}, 2'500'000}};
    Recorder.Received("1,2\n3,4\n", Marks, 2);
    ASSERT_EQ(Feed.Store().Size(), 2u);
    EXPECT_EQ(Feed.Store().TimeNs(0), 1'500'000);
    EXPECT_EQ(Feed.Store().TimeNs(1), 2'500'000);
    EXPECT_EQ(Feed.Store().Value(1, 1), 4);
    // A port event drops the line begun.
    Recorder.Received("5,", nullptr, 0);
    // Were "5," kept, the next block would complete it as 5,6. Instead the 6 stands alone in
    // channel 0, and channel 1 is NaN.
    Recorder.Event("closed");
    Recorder.Received("6\n", nullptr, 0);
    EXPECT_EQ(Feed.Store().Newest(0), 6);
    EXPECT_TRUE(std::isnan(Feed.Store().Newest(1)));
}

TEST(WaveFeed, ModbusAnswersNamedByTheProgramsRequest) {
    TTrafficRecorder Recorder;
    TWaveFeed Feed(Recorder);
    Feed.SetFormat(TWaveFormat::Modbus);
    // The request asks for 2 registers from 0x0010, so the second channel is register 17. It must
    // be heard before the answer, which carries no register address itself.
    Recorder.Sent(std::string("\x01\x03\x00\x10\x00\x02\xC5\xCE", 8), TCommTime::Now());
    const TReadMark Mark{0, {0, 5'000}, 9'000};
    Recorder.Received(std::string("\x01\x03\x04\x00\x0A\xFF\xF6\x1B\x87", 9), &Mark, 1);
    EXPECT_EQ(Feed.Store().Size(), 0u) << "the frame is still open";
    Recorder.EndOpenFrame();
    ASSERT_EQ(Feed.Store().Size(), 1u);
    EXPECT_EQ(Feed.Store().TimeNs(0), 9'000);
    EXPECT_EQ(Feed.Store().Name(1), "寄存器 17");
    EXPECT_EQ(Feed.Store().Value(1, 0), 65526);
}

TEST(WaveFeed, AnotherFormatStartsAfresh) {
    TTrafficRecorder Recorder;
    TWaveFeed Feed(Recorder);
    Recorder.Received("1\n", nullptr, 0);
    Feed.SetFormat(TWaveFormat::Float);
    EXPECT_EQ(Feed.Store().Size(), 0u);
    // In the float format these two bytes give no set, as no frame tail has come.
    Recorder.Received("1\n", nullptr, 0);
    EXPECT_EQ(Feed.Store().Size(), 0u);
}
