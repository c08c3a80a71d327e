// The feed takes what the traffic record hears: received blocks with their reads' times, and
// for Modbus the received frames and the program's own requests.

#include "WaveFeedUnit.h"
#include "WaveReduceUnit.h"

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

// Reading that starts inside a line skips the rest of it: a feed made, cleared or switched to
// text while a stream runs; a port event starts a new stream, and breaks the curves.
TEST(WaveFeed, ReadingStartedInsideALineSkipsItsRest) {
    TTrafficRecorder Recorder;
    Recorder.Received("1,2,3\n4,", nullptr, 0);
    TWaveFeed Feed(Recorder);
    Recorder.Received("5,6\n7,8,9\n", nullptr, 0);
    ASSERT_EQ(Feed.Store().Size(), 1u) << "made inside a line";
    EXPECT_EQ(Feed.Store().Value(0, 0), 7);
    EXPECT_EQ(Feed.Store().Counts().Skipped, 1u);

    Recorder.Received("10,1", nullptr, 0);
    Feed.Clear();
    Recorder.Received("1,12\n13,14,15\n", nullptr, 0);
    ASSERT_EQ(Feed.Store().Size(), 1u) << "cleared inside a line";
    EXPECT_EQ(Feed.Store().Value(0, 0), 13);

    Feed.SetFormat(TWaveFormat::Float);
    Recorder.Received("16,1", nullptr, 0);
    Feed.SetFormat(TWaveFormat::Text);
    Recorder.Received("7,18\n19,20,21\n", nullptr, 0);
    ASSERT_EQ(Feed.Store().Size(), 1u) << "switched inside a line";
    EXPECT_EQ(Feed.Store().Value(0, 0), 19);

    // Cleared at a line's end, the next line is whole.
    Feed.Clear();
    Recorder.Received("22,23,24\n", nullptr, 0);
    ASSERT_EQ(Feed.Store().Size(), 1u);
    EXPECT_EQ(Feed.Store().Value(0, 0), 22);
    EXPECT_EQ(Feed.Store().Counts().Skipped, 0u);
}

TEST(WaveFeed, APortEventBreaksTheCurves) {
    TTrafficRecorder Recorder;
    TWaveFeed Feed(Recorder);
    Recorder.Received("1\n2\n", nullptr, 0);
    Recorder.Event("COM1 串口已断开");
    Recorder.Event("COM1 串口已恢复");
    Recorder.Received("3\n4\n", nullptr, 0);
    const TWaveStore& Store = Feed.Store();
    ASSERT_EQ(Store.Size(), 4u);
    EXPECT_FALSE(Store.BreakBefore(1));
    EXPECT_TRUE(Store.BreakBefore(2));
    EXPECT_FALSE(Store.BreakBefore(3));
    std::vector<TWavePoint> Points;
    ReduceMinMax(Store, 0, TWaveAxis::Number, 0, 3, 100, Points);
    ASSERT_EQ(Points.size(), 5u);
    EXPECT_TRUE(std::isnan(Points[2].Y)) << "a gap between the streams";
    EXPECT_EQ(Points[3].Y, 3);
}

// Clearing keeps the channels' names; a change of format forgets them.
TEST(WaveFeed, ClearKeepsTheHeadersNames) {
    TTrafficRecorder Recorder;
    TWaveFeed Feed(Recorder);
    Recorder.Received("温度,湿度\n1,2\n", nullptr, 0);
    Feed.Clear();
    Recorder.Received("3,4\n", nullptr, 0);
    EXPECT_EQ(Feed.Store().Name(0), "温度");
    EXPECT_EQ(Feed.Store().Name(1), "湿度");
    Feed.SetFormat(TWaveFormat::Float);
    Feed.SetFormat(TWaveFormat::Text);
    Recorder.Received("3,4\n", nullptr, 0);
    EXPECT_EQ(Feed.Store().Name(0), "通道 1");
}

// A change of "signed" reads the kept registers again, as the new ones are read.
TEST(WaveFeed, SignedReadsTheKeptRegistersAgain) {
    TTrafficRecorder Recorder;
    TWaveFeed Feed(Recorder);
    Feed.SetFormat(TWaveFormat::Modbus);
    Recorder.Received(std::string("\x01\x03\x04\x00\x0A\xFF\xF6\x1B\x87", 9), nullptr, 0);
    Recorder.EndOpenFrame();
    ASSERT_EQ(Feed.Store().Value(1, 0), 65526);
    Feed.SetSigned(true);
    EXPECT_EQ(Feed.Store().Value(0, 0), 10);
    EXPECT_EQ(Feed.Store().Value(1, 0), -10);
    Feed.SetSigned(false);
    EXPECT_EQ(Feed.Store().Value(1, 0), 65526);
}

// At a port's open the first line may be the rest of one the device was sending: it counts
// only when the next line has as many values.
TEST(WaveFeed, TheFirstLineAfterAnOpenCountsOnlyWhenTheNextMatchesIt) {
    struct TCase {
        const char* Input;
        std::vector<double> First; // channel 0 of each set
        uint64_t Skipped;
    } Cases[] = {
        {"0,30\n10,20,30\n11,21,31\n", {10, 11}, 1},
        {"1,2\n3,4\n5,6\n", {1, 3, 5}, 0},
        {"x,y\n1,2\n", {1}, 0},
        {"7\n", {}, 0}, // waits for the next line
        {"e:1,b:2\nsine:3,b:4\nsine:5,b:6\n", {3, 5}, 1},
        {"a:1,b:2\na:3,b:4\n", {1, 3}, 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Input);
        TTrafficRecorder Recorder;
        TWaveFeed Feed(Recorder);
        Recorder.Event("COM1 串口已打开", TCommTime::Now(), true);
        Recorder.Received(Case.Input, nullptr, 0);
        const TWaveStore& Store = Feed.Store();
        ASSERT_EQ(Store.Size(), Case.First.size());
        for (size_t Index = 0; Index < Case.First.size(); ++Index)
            EXPECT_EQ(Store.Value(0, Index), Case.First[Index]);
        EXPECT_EQ(Store.Counts().Skipped, Case.Skipped);
    }
}
