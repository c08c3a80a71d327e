// Closing under load, the device going away, and destruction: no thread, descriptor or event
// outlives the port.
#include "CommEventLog.h"
#include "CommThreadLink.h"
#include "PtyDevice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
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

// A port object that closes itself on the hang-up, as the window does, and records the bytes
// that had arrived by then.
struct TClosingOwner {
    TComm Comm;
    TCommEventLog Log;
    size_t ReceivedAtHangup = SIZE_MAX;

    explicit TClosingOwner(const std::string& Path) {
        Comm.SetCommName(Path);
        Comm.SetOutx_XonXoffFlow(false);
        Comm.SetInx_XonXoffFlow(false);
        Comm.SetReadIntervalTimeout(60000); // the read thread holds what it read
        Log.Attach(Comm);
        Comm.OnRequestHangup = [this](QObject*) {
            ++Log.Hangups;
            ReceivedAtHangup = Log.BytesReceived();
            Comm.ClosePort();
        };
    }
};

// Sends the device's bytes and waits until the read thread holds them.
void HandToTheReadThread(TPtyDevice& Device, const std::string& Bytes) {
    const uint64_t ReadBefore = CommBytesRead.load();
    ASSERT_TRUE(Device.Send(Bytes));
    ASSERT_TRUE(PumpUntil([&] { return CommBytesRead.load() - ReadBefore >= Bytes.size(); }));
}

std::atomic<int> InjectedWriteError{0};
std::atomic<int> FailedWrites{0};

ssize_t FailingWrite(int, const void*, size_t) {
    ++FailedWrites;
    errno = InjectedWriteError.load();
    return -1;
}

// A write fails, whatever the error: a USB serial driver fails it with ENODEV as the adapter goes,
// before the tty hangs up, while the read thread may still hold bytes. The write thread ends
// without a word; the port stays open, refuses further sends (a failed send, not a lost device)
// and goes on receiving. When the device then goes, the read thread reports it behind the block
// it held, so an owner that closes on the hang-up loses nothing.
class WriteFailure : public testing::TestWithParam<int> {
protected:
    void TearDown() override { CommWriteCall = &write; }
};

TEST_P(WriteFailure, EndsTheSendQuietlyAndLeavesTheLossToTheReadThread) {
    TPtyDevice Device;
    TClosingOwner Owner(Device.SlavePath());
    TComm& Comm = Owner.Comm;
    Comm.OpenPort();
    ASSERT_TRUE(PumpUntil([&] { return Owner.Log.SendDataEmpty == 1; })) << "write thread idle";
    HandToTheReadThread(Device, Pattern(100));

    InjectedWriteError = GetParam();
    FailedWrites = 0;
    CommWriteCall = &FailingWrite;
    const uint8_t Byte = 'x';
    ASSERT_TRUE(Comm.SendBytes(&Byte, 1));
    ASSERT_TRUE(PumpUntil([&] { return FailedWrites.load() > 0 && !Comm.SendBytes(&Byte, 1); }))
        << "the write thread ends on the failed write";
    CommWriteCall = &write;
    ASSERT_TRUE(PumpUntil([&] { return !Owner.Log.SendFailures.empty(); }))
        << "a send that failed is told, so that no one waits for it to be written";
    EXPECT_EQ(Owner.Log.SendFailures, std::vector<int>{GetParam()});
    EXPECT_EQ(Owner.Log.SendDataEmpty, 1) << "the failed block was not written";
    PumpFor(50ms);
    EXPECT_EQ(Owner.Log.Hangups, 0) << "a failed write is no lost device";
    EXPECT_NE(Comm.PortHandle(), 0);
    EXPECT_EQ(Owner.Log.BytesReceived(), 0u) << "the read thread still holds its block";

    Device.CloseMaster();
    ASSERT_TRUE(PumpUntil([&] { return Owner.Log.Hangups > 0; }));
    EXPECT_EQ(Owner.ReceivedAtHangup, 100u);
    PumpFor(20ms);
    EXPECT_EQ(Owner.Log.Hangups, 1);
    EXPECT_EQ(Owner.Log.AllReceived(), BytesOf(Pattern(100)));
}

INSTANTIATE_TEST_SUITE_P(Errors, WriteFailure, testing::Values(ENODEV, EIO, EPROTO, ENOSPC),
                         [](const testing::TestParamInfo<int>& Info) {
                             return std::string(strerrorname_np(Info.param));
                         });

// The device goes while the read thread holds a block: block and hang-up are posted together.
// The owner closes and opens the port on another device when it gets the block, before the
// hang-up is handled; that hang-up belongs to the earlier open and must not close the new one.
TEST(CommOpens, NoticeOfAnEarlierOpenIsDropped) {
    TPtyDevice First;
    TPtyDevice Second;
    TClosingOwner Owner(First.SlavePath());
    TComm& Comm = Owner.Comm;
    bool Reopened = false;
    Comm.OnReceiveData = [&](TComm*, const uint8_t* Buffer, uint16_t Length) {
        Owner.Log.Blocks.emplace_back(Buffer, Buffer + Length);
        if (!Reopened) {
            Reopened = true;
            Comm.ClosePort(); // the read thread has posted its hang-up when this returns
            Comm.SetCommName(Second.SlavePath());
            Comm.SetReadIntervalTimeout(15);
            Comm.OpenPort();
        }
    };
    Comm.OpenPort();
    HandToTheReadThread(First, Pattern(100));
    First.CloseMaster();
    ASSERT_TRUE(PumpUntil([&] { return Reopened; }));
    PumpFor(100ms);
    EXPECT_EQ(Owner.Log.Hangups, 0) << "the hang-up of the first open reached the second";
    ASSERT_NE(Comm.PortHandle(), 0);
    ASSERT_TRUE(Second.Send("after"));
    EXPECT_TRUE(PumpUntil([&] { return Owner.Log.BytesReceived() == 105; }));
    EXPECT_EQ(Owner.Log.AllReceived(), BytesOf(Pattern(100) + "after"));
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
