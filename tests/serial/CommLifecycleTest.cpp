// Closing under load, the device going away, and destruction: no thread, descriptor or event
// outlives the port.
#include "CommEventLog.h"
#include "CommThreadLink.h"
#include "PtyDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

class CommLifecycle : public testing::Test {
protected:
    void SetUp() override {
        Comm->SetCommName(Device.SlavePath());
        // Binary data: 0x11 and 0x13 are bytes, not flow control (as the port manager sets it).
        Comm->SetOutx_XonXoffFlow(false);
        Comm->SetInx_XonXoffFlow(false);
        Comm->SetReadIntervalTimeout(15);
        Log.Attach(*Comm);
    }

    void SendAFewBlocks() {
        const TBytes Block = BytesOf(Pattern(4000));
        for (int I = 0; I < 5; ++I) {
            ASSERT_TRUE(Comm->SendBytes(Block.data(), static_cast<uint16_t>(Block.size())));
        }
    }

    TPtyDevice Device;
    std::unique_ptr<TComm> Comm = std::make_unique<TComm>();
    TCommEventLog Log;
};

TEST_F(CommLifecycle, CloseWhileDataFlowsBothWaysLeavesNothingBehind) {
    const int Threads = CountThreads();
    const int Descriptors = CountDescriptors();
    Comm->OpenPort();
    {
        TBusyDevice Busy(Device.Master(), Pattern(1024));
        const auto Until = std::chrono::steady_clock::now() + 300ms;
        while (std::chrono::steady_clock::now() < Until) {
            SendAFewBlocks();
            PumpFor(20ms);
        }
        ASSERT_GT(Log.BytesReceived(), 0u);
        const auto Start = std::chrono::steady_clock::now();
        Comm->ClosePort();
        // Generous: only a hang would take this long.
        EXPECT_LT(std::chrono::steady_clock::now() - Start, 3s);
    }
    EXPECT_EQ(Comm->PortHandle(), 0);
    EXPECT_EQ(CountThreads(), Threads);
    EXPECT_EQ(CountDescriptors(), Descriptors);
    EXPECT_EQ(Log.Hangups, 0) << "a close is no failure";
}

TEST_F(CommLifecycle, DeviceGoingAwayGivesOneHangupAndTheWriteThreadEnds) {
    Comm->OpenPort();
    ASSERT_TRUE(PumpUntil([&] { return Log.SendDataEmpty == 1; }));
    ASSERT_TRUE(Device.Send(Pattern(3000)));
    ASSERT_TRUE(PumpUntil([&] { return Log.BytesReceived() > 0; }));
    Device.CloseMaster();
    ASSERT_TRUE(PumpUntil([&] { return Log.Hangups > 0; }));
    EXPECT_NE(Comm->PortHandle(), 0) << "the port object never closes itself";
    const uint8_t Byte = 'x';
    EXPECT_TRUE(PumpUntil([&] { return !Comm->SendBytes(&Byte, 1); }))
        << "the write thread should end once the device has gone";
    PumpFor(200ms);
    EXPECT_EQ(Log.Hangups, 1) << "one lost device, one hang-up";
    Comm->ClosePort();
    EXPECT_EQ(Comm->PortHandle(), 0);
}

// The read thread holds a partial block (the line has not been quiet for the read interval)
// when the device goes; the idle write thread sees the hang-up at the same moment. The block
// still comes before the hang-up, so an owner that closes the port on the hang-up loses nothing.
// The race is a matter of microseconds, so it is run a number of times.
TEST(CommDeviceGone, BlockHeldAtTheLossComesBeforeTheHangup) {
    constexpr int Rounds = 20;
    for (int Round = 0; Round < Rounds; ++Round) {
        SCOPED_TRACE(Round);
        TPtyDevice Device;
        TComm Comm;
        Comm.SetCommName(Device.SlavePath());
        Comm.SetOutx_XonXoffFlow(false);
        Comm.SetInx_XonXoffFlow(false);
        Comm.SetReadIntervalTimeout(60000);
        TCommEventLog Log;
        Log.Attach(Comm);
        size_t ReceivedAtHangup = SIZE_MAX;
        Comm.OnRequestHangup = [&](QObject*) {
            ++Log.Hangups;
            ReceivedAtHangup = Log.BytesReceived();
            Comm.ClosePort(); // as the window does
        };
        Comm.OpenPort();
        ASSERT_TRUE(PumpUntil([&] { return Log.SendDataEmpty == 1; })) << "write thread idle";
        const uint64_t ReadBefore = CommBytesRead.load();
        ASSERT_TRUE(Device.Send(Pattern(100)));
        // The pseudo-terminal passes the bytes on through a kernel work queue, so an empty input
        // queue does not yet mean that the port has read them: wait until the read thread has.
        ASSERT_TRUE(PumpUntil([&] { return CommBytesRead.load() - ReadBefore >= 100; }))
            << "the port read it";
        ASSERT_EQ(Device.PortPending(), 0);
        Device.CloseMaster();
        ASSERT_TRUE(PumpUntil([&] { return Log.Hangups > 0; }));
        EXPECT_EQ(ReceivedAtHangup, 100u);
        PumpFor(20ms);
        EXPECT_EQ(Log.Hangups, 1);
        EXPECT_EQ(Log.AllReceived(), BytesOf(Pattern(100)));
    }
}

TEST_F(CommLifecycle, DestroyingAnOpenPortStopsEverythingAndDropsItsEvents) {
    const int Threads = CountThreads();
    const int Descriptors = CountDescriptors();
    bool CalledAfterDestruction = false;
    Comm->OpenPort();
    {
        TBusyDevice Busy(Device.Master(), Pattern(1024));
        SendAFewBlocks();
        std::this_thread::sleep_for(200ms); // blocks pile up in the event queue, not delivered
        Comm->OnReceiveData = [&](TComm*, const uint8_t*, uint16_t) {
            CalledAfterDestruction = true;
        };
        Comm.reset();
    }
    PumpFor(200ms);
    EXPECT_FALSE(CalledAfterDestruction);
    EXPECT_EQ(CountThreads(), Threads);
    EXPECT_EQ(CountDescriptors(), Descriptors);
    TComm Next;
    Next.SetCommName(Device.SlavePath());
    EXPECT_NO_THROW(Next.OpenPort()) << "the device was let go";
}

} // namespace
