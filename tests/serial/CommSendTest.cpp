// Sending: order on the line, whole blocks across partial writes, and when OnSendDataEmpty runs.
#include "CommEventLog.h"
#include "PtyDevice.h"

#include <gtest/gtest.h>

namespace {

class CommSend : public testing::Test {
protected:
    void SetUp() override {
        Comm.SetCommName(Device.SlavePath());
        Log.Attach(Comm);
        // Binary data: 0x11 and 0x13 are bytes, not flow control (as the port manager sets it).
        Comm.SetOutx_XonXoffFlow(false);
        Comm.SetInx_XonXoffFlow(false);
    }

    void OpenAndSettle() {
        Comm.OpenPort();
        ASSERT_TRUE(PumpUntil([&] { return Log.SendDataEmpty == 1; }))
            << "the write thread reports its empty queue after the start";
    }

    bool Send(const std::vector<uint8_t>& Data) {
        return Comm.SendBytes(Data.data(), static_cast<uint16_t>(Data.size()));
    }

    TPtyDevice Device;
    TComm Comm;
    TCommEventLog Log;
};

TEST_F(CommSend, OneEmptyQueueReportAfterTheOpenWithNothingSent) {
    OpenAndSettle();
    PumpFor(200ms);
    EXPECT_EQ(Log.SendDataEmpty, 1);
}

TEST_F(CommSend, QuickSendsArriveInCallOrder) {
    OpenAndSettle();
    std::vector<uint8_t> Expected;
    for (size_t Call = 0; Call < 60; ++Call) {
        const TBytes Block = BytesOf(Pattern(1 + Call * 37 % 900, static_cast<uint8_t>(Call)));
        ASSERT_TRUE(Send(Block));
        Expected.insert(Expected.end(), Block.begin(), Block.end());
    }
    EXPECT_EQ(BytesOf(Device.Receive(Expected.size())), Expected);
}

// The pseudo-terminal holds only some kilobytes, so the long blocks are taken in many partial
// writes, and the short ones queue up behind them while the device is not reading.
TEST_F(CommSend, BlocksQueuedBehindALongOneGiveOneEmptyReport) {
    OpenAndSettle();
    const TBytes Long = BytesOf(Pattern(65535, 1));
    const TBytes Shorts[] = {BytesOf(Pattern(10, 2)), BytesOf(Pattern(20, 3)),
                             BytesOf(Pattern(30, 4))};
    ASSERT_TRUE(Send(Long));
    std::vector<uint8_t> Expected = Long;
    for (const auto& Short : Shorts) {
        ASSERT_TRUE(Send(Short));
        Expected.insert(Expected.end(), Short.begin(), Short.end());
    }
    EXPECT_EQ(BytesOf(Device.Receive(Expected.size())), Expected);
    EXPECT_TRUE(PumpUntil([&] { return Log.SendDataEmpty == 2; }));
    PumpFor(200ms);
    EXPECT_EQ(Log.SendDataEmpty, 2);
}

TEST_F(CommSend, CloseDropsQueuedBlocksWithoutAnEmptyReport) {
    OpenAndSettle();
    const TBytes Long = BytesOf(Pattern(65535));
    for (int Block = 0; Block < 4; ++Block) {
        ASSERT_TRUE(Send(Long));
    }
    PumpFor(50ms);
    Comm.ClosePort();
    PumpFor(200ms);
    EXPECT_EQ(Log.SendDataEmpty, 1);
    EXPECT_LT(Device.Receive(4 * Long.size(), 300ms).size(), 4 * Long.size());
    EXPECT_FALSE(Send(Long));
}

} // namespace
