// The receive tap: the bytes of each read reach a listening tap long before their block would,
// in order and with the read's time; a tap that is not taken from stays within its bound; one
// that does not listen hears nothing.
#include "CommReceiveTap.h"
#include "CommUnit.h"
#include "PtyDevice.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

class CommReceiveTapTest : public testing::Test {
protected:
    void SetUp() override {
        Comm.SetCommName(Device.SlavePath());
        Comm.SetReadIntervalTimeout(3000); // the block waits far longer than the tap
        Comm.OnReceiveData = [this](TComm*, const uint8_t*, uint16_t Length) {
            BlockBytes += Length;
        };
    }

    TPtyDevice Device;
    TComm Comm;
    size_t BlockBytes = 0;
};

TEST_F(CommReceiveTapTest, ReadsReachTheTapBeforeTheirBlock) {
    std::atomic<int> Wakes{0};
    TCommReceiveTap Tap([&] { Wakes.fetch_add(1); });
    Tap.Listen(true);
    Comm.OpenPort();
    const int64_t Before = TCommTime::Now().RealNs;
    std::string Heard;
    std::vector<TTapPiece> Pieces;
    ASSERT_TRUE(Device.Send("first"));
    ASSERT_TRUE(PumpUntil([&] {
        TTapBatch Batch = Tap.Take();
        Heard += Batch.Bytes;
        Pieces.insert(Pieces.end(), Batch.Pieces.begin(), Batch.Pieces.end());
        return Heard.size() >= 5;
    }));
    ASSERT_TRUE(Device.Send("second"));
    ASSERT_TRUE(PumpUntil([&] {
        Heard += Tap.Take().Bytes;
        return Heard.size() >= 11;
    }));
    EXPECT_EQ(Heard, "firstsecond");
    EXPECT_EQ(BlockBytes, 0u); // the block is still waiting for the quiet interval
    ASSERT_FALSE(Pieces.empty());
    EXPECT_EQ(Pieces.front().Port, &Comm);
    EXPECT_GE(Pieces.front().When.RealNs, Before);
    EXPECT_GE(Wakes.load(), 1);
    Comm.ClosePort();
}

TEST_F(CommReceiveTapTest, BoundDropsWhatATapDoesNotTakeAndWakesOnce) {
    std::atomic<int> Wakes{0};
    TCommReceiveTap Tap([&] { Wakes.fetch_add(1); }, 1000);
    Tap.Listen(true);
    Comm.SetReadIntervalTimeout(15);
    Comm.OpenPort();
    const std::string Bytes(5000, 'x');
    ASSERT_TRUE(Device.Send(Bytes));
    ASSERT_TRUE(PumpUntil([&] { return BlockBytes >= Bytes.size(); }, 15s));
    TTapBatch Batch = Tap.Take();
    EXPECT_EQ(Batch.Bytes.size() + Batch.Dropped, Bytes.size());
    EXPECT_EQ(Batch.Bytes.size(), 1000u);
    EXPECT_EQ(Wakes.load(), 1);
    Comm.ClosePort();
}

TEST_F(CommReceiveTapTest, ATapThatDoesNotListenHearsNothing) {
    TCommReceiveTap Quiet([] {});
    TCommReceiveTap Stopped([] {});
    Stopped.Listen(true);
    Stopped.Listen(false);
    EXPECT_FALSE(CommReceiveTapped());
    Comm.SetReadIntervalTimeout(15);
    Comm.OpenPort();
    ASSERT_TRUE(Device.Send("abc"));
    ASSERT_TRUE(PumpUntil([&] { return BlockBytes >= 3; }));
    EXPECT_TRUE(Quiet.Take().Bytes.empty());
    EXPECT_TRUE(Stopped.Take().Bytes.empty());
    Comm.ClosePort();
}

// Two consumers (a console and a transfer) each get every byte.
TEST_F(CommReceiveTapTest, EveryListeningTapGetsEveryByte) {
    TCommReceiveTap One([] {});
    TCommReceiveTap Two([] {});
    One.Listen(true);
    Two.Listen(true);
    Comm.OpenPort();
    ASSERT_TRUE(Device.Send("both"));
    std::string A;
    std::string B;
    ASSERT_TRUE(PumpUntil([&] {
        A += One.Take().Bytes;
        B += Two.Take().Bytes;
        return A.size() >= 4 && B.size() >= 4;
    }));
    EXPECT_EQ(A, "both");
    EXPECT_EQ(B, "both");
    Comm.ClosePort();
}

} // namespace
