// The record fed by a real port object on a pseudo-terminal: frames cut by pauses of the device
// shorter and longer than the frame gap and than the read thread's 15 ms, sends in order with
// the answers, times from the port's threads, and the port's events as rows.

#include "CommUnit.h"
#include "PtyDevice.h"
#include "TrafficRecorderUnit.h"
#include "TrafficTapUnit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

int64_t WallNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class TrafficTap : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Device.Valid());
        Comm.SetCommName(Device.SlavePath());
        Comm.SetOutx_XonXoffFlow(false);
        Comm.SetInx_XonXoffFlow(false);
        Comm.SetReadIntervalTimeout(15); // as the window sets it
        Comm.OpenPort();
    }
    void TearDown() override { Comm.ClosePort(); }

    // The device sends the pieces with the pauses between them, in one go on this thread, so
    // that the event loop's turns cannot stretch a pause.
    void
    SendWithPauses(const std::vector<std::pair<std::string, std::chrono::milliseconds>>& Pieces) {
        for (const auto& [Bytes, Pause] : Pieces) {
            ASSERT_TRUE(Device.Send(Bytes));
            std::this_thread::sleep_for(Pause);
        }
    }

    std::vector<std::string> Rows(TTrafficDirection Direction) const {
        std::vector<std::string> Out;
        for (size_t Index = 0; Index < Recorder.Ring().Size(); ++Index) {
            if (Recorder.Ring().At(Index).Direction == Direction)
                Out.push_back(Recorder.Ring().At(Index).Bytes);
        }
        return Out;
    }

    bool WaitForRows(TTrafficDirection Direction, size_t Count) {
        return PumpUntil([&] { return Rows(Direction).size() >= Count; });
    }

    TTrafficRecorder Recorder;
    TTrafficTap Tap{Recorder};
    TPtyDevice Device;
    TComm Comm;
};

TEST_F(TrafficTap, PausesLongerThanTheGapCutFramesInsideAndAcrossBlocks) {
    // The read thread's block ends 100 ms after its last byte here, so that a pause that keeps
    // to one block can still be far longer than the gap on a busy machine.
    Comm.SetReadIntervalTimeout(100);
    Recorder.SetFrameGapMs(20);
    // After "cd" 250 ms: a new block and a new frame; after "ef" 50 ms: the same block of the
    // read thread, a new frame.
    SendWithPauses({{"ab", 0ms}, {"cd", 250ms}, {"ef", 50ms}, {"gh", 0ms}});
    ASSERT_TRUE(WaitForRows(TTrafficDirection::Received, 3));
    PumpFor(50ms);
    EXPECT_EQ(Rows(TTrafficDirection::Received), (std::vector<std::string>{"abcd", "ef", "gh"}));
}

TEST_F(TrafficTap, PausesShorterThanTheGapKeepOneFrameAcrossBlocks) {
    Recorder.SetFrameGapMs(200);
    // 40 ms: past the read thread's 15 ms, so a block of its own, but one frame.
    SendWithPauses({{"ab", 40ms}, {"cd", 40ms}, {"ef", 0ms}});
    ASSERT_TRUE(WaitForRows(TTrafficDirection::Received, 1));
    PumpFor(50ms);
    EXPECT_EQ(Rows(TTrafficDirection::Received), std::vector<std::string>{"abcdef"});
}

// One read may bring several blocks' bytes; the blocks after the first carry its time on, so the
// burst stays one frame even with the smallest gap.
TEST_F(TrafficTap, BurstOfManyBlocksIsOneFrame) {
    Recorder.SetFrameGapMs(1);
    const std::string Burst = Pattern(20'000);
    ASSERT_TRUE(Device.Send(Burst));
    // Every byte here and the last frame ended.
    ASSERT_TRUE(PumpUntil([&] {
        return Recorder.BytesReceived() == Burst.size() && Recorder.OpenFrame() == nullptr;
    }));
    std::string Joined;
    for (const std::string& Row : Rows(TTrafficDirection::Received))
        Joined += Row;
    EXPECT_EQ(Joined, Burst);
    // A pseudo-terminal passes the bytes on in pieces, which may leave pauses of a millisecond;
    // the pieces of one read never are apart.
    EXPECT_LE(Rows(TTrafficDirection::Received).size(), 10u);
}

TEST_F(TrafficTap, SendsAreRowsInOrderWithTheAnswersAndTimesRise) {
    const int64_t Before = WallNowNs();
    for (const std::string Request : {"Q1", "Q2"}) {
        ASSERT_TRUE(Comm.SendBytes(reinterpret_cast<const uint8_t*>(Request.data()), 2));
        ASSERT_EQ(Device.Receive(2), Request);
        ASSERT_TRUE(Device.Send("A" + Request.substr(1)));
        ASSERT_TRUE(WaitForRows(TTrafficDirection::Received, Request == "Q1" ? 1 : 2));
    }
    const int64_t After = WallNowNs();
    std::vector<std::string> Order;
    int64_t LastMono = 0;
    for (size_t Index = 0; Index < Recorder.Ring().Size(); ++Index) {
        const TTrafficFrame& Row = Recorder.Ring().At(Index);
        if (Row.Direction == TTrafficDirection::Event)
            continue;
        Order.push_back(Row.Bytes);
        EXPECT_GE(Row.StartMonoNs, LastMono) << Row.Bytes;
        EXPECT_GE(Row.StartRealNs, Before) << Row.Bytes;
        EXPECT_LE(Row.StartRealNs, After) << Row.Bytes;
        LastMono = Row.EndMonoNs;
    }
    EXPECT_EQ(Order, (std::vector<std::string>{"Q1", "A1", "Q2", "A2"}));
    EXPECT_EQ(Recorder.BytesSent(), 4u);
    EXPECT_EQ(Recorder.BytesReceived(), 4u);
}

TEST_F(TrafficTap, PortEventsAreRows) {
    const std::string Name = Device.SlavePath();
    Comm.ClosePort();
    Comm.SetCommName("/dev/velmora-no-such-port");
    EXPECT_THROW(Comm.OpenPort(), ECommsError);
    const std::vector<std::string> Expected = {
        Name + " 串口已打开 波特率 9600 校验位 None 数据位 8 停止位 1", Name + " 串口已关闭",
        "/dev/velmora-no-such-port 打开串口失败 Error opening serial port (No such file or "
        "directory)"};
    EXPECT_EQ(Rows(TTrafficDirection::Event), Expected);
}

TEST(TrafficTapEvents, LossAndReturnOfADevice) {
    TTrafficRecorder Recorder;
    TTrafficTap Tap(Recorder);
    TPlugDevice Device(testing::TempDir() + "velmora-traffic-plug-" + std::to_string(getpid()));
    TComm Comm;
    Comm.SetCommName(Device.LinkPath());
    Comm.OpenPort();
    Device.Unplug();
    ASSERT_TRUE(PumpUntil([&] { return Recorder.Ring().Size() >= 2; }));
    Comm.ClosePort();
    Device.Plug();
    Comm.OpenPort(); // the first open after the loss: the device is back
    Comm.ClosePort();
    Comm.OpenPort();
    Comm.ClosePort();
    std::vector<std::string> Events;
    for (size_t Index = 0; Index < Recorder.Ring().Size(); ++Index)
        Events.push_back(Recorder.Ring().At(Index).Bytes);
    const std::string Line = " 波特率 9600 校验位 None 数据位 8 停止位 1";
    const std::string Name = Device.LinkPath();
    EXPECT_EQ(Events, (std::vector<std::string>{Name + " 串口已打开" + Line, Name + " 串口已断开",
                                                Name + " 串口已关闭", Name + " 串口已恢复" + Line,
                                                Name + " 串口已关闭", Name + " 串口已打开" + Line,
                                                Name + " 串口已关闭"}));
}

} // namespace
