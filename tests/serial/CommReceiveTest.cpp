// Receiving: how reads are cut into blocks, how blocks reach OnReceiveData, and what happens
// when a handler is missing or throws.
#include "CommEventLog.h"
#include "CommTermios.h"
#include "PtyDevice.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <stdexcept>

namespace {

class CommReceive : public testing::Test {
protected:
    void SetUp() override {
        Comm.SetCommName(Device.SlavePath());
        Log.Attach(Comm);
        // Binary data: 0x11 and 0x13 are bytes, not flow control (as the port manager sets it).
        Comm.SetOutx_XonXoffFlow(false);
        Comm.SetInx_XonXoffFlow(false);
    }

    void TearDown() override { TComm::SetEventExceptionHandler(nullptr); }

    bool WaitForBytes(size_t Count) {
        return PumpUntil([&] { return Log.BytesReceived() >= Count; });
    }

    TPtyDevice Device;
    TComm Comm;
    TCommEventLog Log;
};

TEST_F(CommReceive, BurstArrivesInBlocksOfAtMost2048InOrder) {
    Comm.OpenPort();
    const TBytes Burst = BytesOf(Pattern(5000));
    ASSERT_TRUE(Device.Send(Burst));
    ASSERT_TRUE(WaitForBytes(Burst.size()));
    PumpFor(150ms);
    std::vector<size_t> Sizes;
    for (const auto& Block : Log.Blocks) {
        Sizes.push_back(Block.size());
    }
    EXPECT_EQ(Sizes, (std::vector<size_t>{2048, 2048, 904}));
    EXPECT_EQ(Log.AllReceived(), Burst);
    EXPECT_TRUE(Log.EveryBlockZeroTerminated);
}

// Blocks that fill the read buffer wake the owner together, but a burst that ends where a block
// ends still arrives whole at once, without waiting for bytes that never come.
TEST_F(CommReceive, BurstEndingWithAFullBlockArrivesWhole) {
    Comm.OpenPort();
    const TBytes Burst = BytesOf(Pattern(3 * 2048));
    ASSERT_TRUE(Device.Send(Burst));
    ASSERT_TRUE(WaitForBytes(Burst.size()));
    EXPECT_EQ(Log.AllReceived(), Burst);
}

TEST_F(CommReceive, QuietGapLongerThanTheIntervalEndsABlock) {
    Comm.SetReadIntervalTimeout(15); // as the window sets it
    Comm.OpenPort();
    const TBytes First = BytesOf(Pattern(300, 1));
    const TBytes Second = BytesOf(Pattern(200, 2));
    ASSERT_TRUE(Device.Send(First));
    ASSERT_TRUE(WaitForBytes(First.size()));
    PumpFor(300ms);
    ASSERT_TRUE(Device.Send(Second));
    ASSERT_TRUE(WaitForBytes(First.size() + Second.size()));
    ASSERT_EQ(Log.Blocks.size(), 2u);
    EXPECT_EQ(Log.Blocks[0], First);
    EXPECT_EQ(Log.Blocks[1], Second);
}

TEST_F(CommReceive, IntervalWrittenWhileOpenReachesTheRunningRead) {
    Comm.SetReadIntervalTimeout(3000);
    Comm.OpenPort();
    PumpFor(50ms); // the read is waiting with the long interval
    Comm.SetReadIntervalTimeout(20);
    ASSERT_TRUE(Device.Send(Pattern(10, 1)));
    PumpFor(400ms);
    ASSERT_TRUE(Device.Send(Pattern(10, 2)));
    ASSERT_TRUE(WaitForBytes(20));
    EXPECT_EQ(Log.Blocks.size(), 2u) << "the bursts were joined under the old interval";
}

TEST_F(CommReceive, TotalTimeoutEndsAReadThatWouldWaitForAFullBuffer) {
    Comm.SetReadIntervalTimeout(0); // no interval: only a full buffer or the total ends a read
    Comm.SetReadTotalTimeoutConstant(200);
    Comm.OpenPort();
    PumpFor(500ms); // empty reads end on the total time-out and are simply issued again
    const TBytes Data = BytesOf(Pattern(10));
    ASSERT_TRUE(Device.Send(Data));
    ASSERT_TRUE(WaitForBytes(Data.size()));
    EXPECT_EQ(Log.AllReceived(), Data);
    EXPECT_EQ(Log.Hangups, 0);
}

TEST_F(CommReceive, WithoutAHandlerBlocksAreDroppedAndReceptionGoesOn) {
    Comm.OnReceiveData = nullptr;
    Comm.SetReadIntervalTimeout(15);
    Comm.OpenPort();
    ASSERT_TRUE(Device.Send(Pattern(100, 1)));
    PumpFor(300ms);
    Log.Attach(Comm);
    const TBytes Later = BytesOf(Pattern(100, 2));
    ASSERT_TRUE(Device.Send(Later));
    ASSERT_TRUE(WaitForBytes(Later.size()));
    EXPECT_EQ(Log.AllReceived(), Later);
}

TEST_F(CommReceive, ThrowingHandlerGoesToTheExceptionHandlerAndReceptionGoesOn) {
    std::vector<std::string> Caught;
    TComm::SetEventExceptionHandler([&](std::exception_ptr Error) {
        try {
            std::rethrow_exception(Error);
        } catch (const std::exception& E) {
            Caught.push_back(E.what());
        }
    });
    size_t Blocks = 0;
    Comm.OnReceiveData = [&](TComm*, const uint8_t*, uint16_t) {
        if (++Blocks == 1) {
            throw std::runtime_error("handler failed");
        }
    };
    Comm.SetReadIntervalTimeout(15);
    Comm.OpenPort();
    ASSERT_TRUE(Device.Send(Pattern(10, 1)));
    ASSERT_TRUE(PumpUntil([&] { return Blocks == 1; }));
    PumpFor(100ms);
    ASSERT_TRUE(Device.Send(Pattern(10, 2)));
    EXPECT_TRUE(PumpUntil([&] { return Blocks == 2; }));
    EXPECT_EQ(Caught, std::vector<std::string>{"handler failed"});
}

std::vector<std::string> Warnings;

void RecordWarning(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
    if (Type == QtWarningMsg) {
        Warnings.push_back(Message.toStdString());
    }
}

TEST_F(CommReceive, ThrowingHandlerIsLoggedByDefault) {
    Warnings.clear();
    const QtMessageHandler Previous = qInstallMessageHandler(RecordWarning);
    Comm.OnReceiveData = [](TComm*, const uint8_t*, uint16_t) {
        throw std::runtime_error("nobody listens");
    };
    Comm.OpenPort();
    ASSERT_TRUE(Device.Send(Pattern(10)));
    const bool Logged = PumpUntil([] { return !Warnings.empty(); });
    qInstallMessageHandler(Previous);
    ASSERT_TRUE(Logged);
    EXPECT_EQ(Warnings.front(), "nobody listens");
}

// The counters a real UART keeps, mapped onto the flags of OnReceiveError and the bits of
// OnModemStateChange; pseudo-terminals have none, so only the mapping can be shown here.
TEST(CommLineEvents, CounterChangesMapOntoEventFlags) {
    struct TCase {
        const char* What;
        TLineCounters After;
        uint32_t Errors;
        uint32_t Modem;
    };
    auto With = [](auto Change) {
        TLineCounters Counters;
        Change(Counters);
        return Counters;
    };
    const TCase Cases[] = {
        {"nothing changed", TLineCounters{}, 0, 0},
        {"frame", With([](TLineCounters& C) { C.Frame = 1; }), CE_FRAME, 0},
        {"parity", With([](TLineCounters& C) { C.Parity = 3; }), CE_RXPARITY, 0},
        {"overrun", With([](TLineCounters& C) { C.Overrun = 1; }), CE_OVERRUN, 0},
        {"buffer overrun", With([](TLineCounters& C) { C.BufferOverrun = 1; }), CE_RXOVER, 0},
        {"break", With([](TLineCounters& C) { C.Break = 1; }), CE_BREAK, 0},
        {"carrier", With([](TLineCounters& C) { C.Carrier = 1; }), 0, 8},
        {"ring", With([](TLineCounters& C) { C.Ring = 2; }), 0, 4},
        {"carrier and ring together", With([](TLineCounters& C) {
             C.Carrier = 1;
             C.Ring = 1;
         }),
         0, 12},
        {"frame and parity together", With([](TLineCounters& C) {
             C.Frame = 1;
             C.Parity = 1;
         }),
         CE_FRAME | CE_RXPARITY, 0},
    };
    const TLineCounters Before;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        EXPECT_EQ(LineErrorFlags(Before, Case.After), Case.Errors);
        EXPECT_EQ(ModemEventBits(Before, Case.After), Case.Modem);
    }
}

} // namespace
