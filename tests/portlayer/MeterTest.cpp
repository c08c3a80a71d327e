// The meter's fan-out: every block to every observer once, in list order, and a pass that
// survives observers which throw, change the list or receive again inside their notice.

#include "CodePageUnit.h"
#include "MeterUnit.h"
#include "PtyDevice.h"
#include "Recorder.h"

#include <gtest/gtest.h>

namespace {

const std::string ReceiveKind = Utf8ToGbk("接收");

class MeterOnDevice : public testing::Test {
protected:
    void SetUp() override {
        Port.SetCommName(Device.SlavePath());
        Port.SetReadIntervalTimeout(15);
        Meter.AttachComm(&Port);
    }

    TPtyDevice Device;
    std::vector<TNotice> Journal;
    TRecorder First{Journal, 1};
    TRecorder Second{Journal, 2};
    TRecorder Third{Journal, 3};
    TComm Port;
    TMeter Meter;
};

TEST_F(MeterOnDevice, BlockReachesEveryObserverOnceInListOrder) {
    Meter.AddObserver(&First);
    Meter.AddObserver(&Second);
    Meter.AddObserver(&First); // already there: not added again
    Meter.AddObserver(&Third);
    ASSERT_EQ(Meter.Observers().size(), 3u);
    Meter.SetOpen(true);

    const TBytes Block = {0x00, 0x01, 'h', 'i', 0x7F, 0x80, 0xB0, 0xA1, 0xFF, 0x0D, 0x0A};
    Device.Send(Block);
    ASSERT_TRUE(PumpUntil([&] { return Journal.size() >= 3; }));
    PumpFor(100ms); // nothing more may come

    EXPECT_EQ(IdsOf(Journal), (std::vector<int>{1, 2, 3}));
    for (const TNotice& Notice : Journal) {
        SCOPED_TRACE(Notice.ObserverId);
        EXPECT_EQ(Notice.Sender, &Meter);
        EXPECT_EQ(Notice.Length, Block.size());
        EXPECT_EQ(Notice.Data, Block);
        EXPECT_EQ(Notice.Kind, ReceiveKind);
    }
    // The port object's buffer is gone by now; the meter holds its own copy.
    EXPECT_EQ(Meter.LastLength(), Block.size());
    EXPECT_EQ(Meter.LastData(), Block);

    Device.Send("xy");
    ASSERT_TRUE(PumpUntil([&] { return Journal.size() >= 6; }));
    EXPECT_EQ(Meter.LastLength(), 2);
    EXPECT_EQ(Meter.LastData(), BytesOf("xy"));
}

TEST_F(MeterOnDevice, BlockWithoutObserversIsOnlyStored) {
    Meter.AddObserver(&First);
    Meter.RemoveObserver(&First);
    Meter.RemoveObserver(&Second); // never registered: nothing happens
    EXPECT_TRUE(Meter.Observers().empty());
    Meter.SetOpen(true);

    Device.Send("lonely");
    ASSERT_TRUE(PumpUntil([&] { return Meter.LastLength() == 6; }));
    EXPECT_EQ(Meter.LastData(), BytesOf("lonely"));
    EXPECT_TRUE(Journal.empty());
}

TEST_F(MeterOnDevice, BlocksOfAnEarlierPortStillReachTheMeter) {
    TPtyDevice OtherDevice;
    TComm OtherPort;
    OtherPort.SetCommName(OtherDevice.SlavePath());
    OtherPort.SetReadIntervalTimeout(15);
    Meter.AddObserver(&First);
    Meter.SetOpen(true);
    Meter.AttachComm(&OtherPort);
    Meter.SetOpen(true);
    ASSERT_EQ(Meter.Comm(), &OtherPort);
    ASSERT_NE(Port.PortHandle(), 0);

    Device.Send("from the first");
    ASSERT_TRUE(PumpUntil([&] { return Journal.size() >= 1; }));
    OtherDevice.Send("from the second");
    ASSERT_TRUE(PumpUntil([&] { return Journal.size() >= 2; }));
    PumpFor(50ms);

    ASSERT_EQ(Journal.size(), 2u);
    EXPECT_EQ(Journal[0].Data, BytesOf("from the first"));
    EXPECT_EQ(Journal[1].Data, BytesOf("from the second"));
}

TEST(Meter, ThrowingObserverEndsThePass) {
    std::vector<TNotice> Journal;
    TRecorder Before{Journal, 1};
    TRecorder Thrower{Journal, 2};
    TRecorder After{Journal, 3};
    Thrower.OnNotify = [] { throw Exception("observer failed"); };
    TMeter Meter;
    Meter.AddObserver(&Before);
    Meter.AddObserver(&Thrower);
    Meter.AddObserver(&After);

    const TBytes Block = BytesOf("abc");
    EXPECT_THROW(Meter.ReceiveData(Block.data(), 3), Exception);

    EXPECT_EQ(IdsOf(Journal), (std::vector<int>{1, 2}));
    EXPECT_EQ(Meter.LastData(), Block); // stored before the pass
}

// An observer that changes the list inside its notice: the count is taken once, every index is
// checked, and nobody gets the block twice.
TEST(Meter, ObserverChangingTheListDuringThePass) {
    struct Case {
        const char* Name;
        // What observer 1 does inside its notice, given the four observers.
        std::function<void(TMeter&, TRecorder* [4])> Change;
        std::vector<int> FirstPass;
        std::vector<int> SecondPass;
    };
    const Case Cases[] = {
        {"removes every observer",
         [](TMeter& M, TRecorder* R[4]) {
             for (int I = 0; I < 3; ++I) {
                 M.RemoveObserver(R[I]);
             }
         },
         {1},
         {}},
        {"removes a later observer",
         [](TMeter& M, TRecorder* R[4]) { M.RemoveObserver(R[2]); },
         {1, 2},
         {1, 2}},
        {"adds a new observer",
         [](TMeter& M, TRecorder* R[4]) { M.AddObserver(R[3]); },
         {1, 2, 3},
         {1, 2, 3, 4}},
    };
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        std::vector<TNotice> Journal;
        TRecorder One{Journal, 1}, Two{Journal, 2}, Three{Journal, 3}, Four{Journal, 4};
        TRecorder* All[4] = {&One, &Two, &Three, &Four};
        TMeter Meter;
        for (int I = 0; I < 3; ++I) {
            Meter.AddObserver(All[I]);
        }
        bool Changed = false;
        One.OnNotify = [&] {
            if (!Changed) {
                Changed = true;
                Row.Change(Meter, All);
            }
        };

        const TBytes Block = BytesOf("block");
        Meter.ReceiveData(Block.data(), 5);
        EXPECT_EQ(IdsOf(Journal), Row.FirstPass);
        Journal.clear();
        Meter.ReceiveData(Block.data(), 5);
        EXPECT_EQ(IdsOf(Journal), Row.SecondPass);
    }
}

// A block delivered inside an observer's notice (its handler ran the event loop) does not take
// the place of the block the outer pass is handing out.
TEST(Meter, NestedDeliveryInsideANotice) {
    std::vector<TNotice> Journal;
    TRecorder One{Journal, 1}, Two{Journal, 2};
    TMeter Meter;
    Meter.AddObserver(&One);
    Meter.AddObserver(&Two);
    const TBytes Outer = BytesOf("outer block");
    const TBytes Inner = BytesOf("in");
    bool Nested = false;
    One.OnNotify = [&] {
        if (!Nested) {
            Nested = true;
            Meter.ReceiveData(Inner.data(), static_cast<uint16_t>(Inner.size()));
        }
    };

    Meter.ReceiveData(Outer.data(), static_cast<uint16_t>(Outer.size()));

    ASSERT_EQ(IdsOf(Journal), (std::vector<int>{1, 1, 2, 2}));
    EXPECT_EQ(Journal[0].Data, Outer);
    EXPECT_EQ(Journal[1].Data, Inner);
    EXPECT_EQ(Journal[2].Data, Inner);
    EXPECT_EQ(Journal[3].Data, Outer);
    EXPECT_EQ(Journal[3].Length, Outer.size());
    EXPECT_EQ(Meter.LastData(), Inner); // the last block stored
}

} // namespace
