// The notification channel on its own: notices posted from any thread reach the port object's
// handlers on the owner thread, each once and in posting order, also while a handler runs an
// event loop of its own, and a steady stream of them leaves the event loop room for its other
// work.
#include "CommNotifier.h"
#include "CommEventLog.h"
#include "PtyDevice.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// A block that carries a sender number and a sequence number.
struct TTag {
    uint32_t Sender;
    uint32_t Sequence;
};

bool PostTag(TCommNotifier& Notifier, TTag Tag) {
    uint8_t Bytes[sizeof Tag];
    std::memcpy(Bytes, &Tag, sizeof Tag);
    return Notifier.PostData(0, Bytes, sizeof Bytes);
}

TTag TagOf(const std::vector<uint8_t>& Block) {
    TTag Tag{};
    if (Block.size() == sizeof Tag) {
        std::memcpy(&Tag, Block.data(), sizeof Tag);
    }
    return Tag;
}

class CommNotifier : public testing::Test {
protected:
    void SetUp() override { Log.Attach(Comm); }

    TComm Comm; // owns the handlers the notices reach
    TCommNotifier Notifier{Comm};
    TCommEventLog Log;
};

TEST_F(CommNotifier, NoticesFromTwoThreadsArriveEachOnceInPostingOrder) {
    constexpr uint32_t PerSender = 20000;
    auto Send = [this](uint32_t Sender) {
        for (uint32_t I = 0; I < PerSender; ++I) {
            ASSERT_TRUE(PostTag(Notifier, {Sender, I}));
            if (I % 1000 == 999) {
                ASSERT_TRUE(Notifier.PostSignal(0, TNoticeKind::ReceiveError, Sender));
            }
        }
    };
    std::thread First(Send, 1);
    std::thread Second(Send, 2);
    // Delivery runs meanwhile, so that the owner is sometimes behind and sometimes waiting.
    const bool AllCame = PumpUntil([&] { return Log.Blocks.size() == 2 * PerSender; });
    First.join();
    Second.join();
    ASSERT_TRUE(AllCame) << Log.Blocks.size();
    PumpFor(20ms);

    uint32_t Next[3] = {0, 0, 0};
    for (const auto& Block : Log.Blocks) {
        const TTag Tag = TagOf(Block);
        ASSERT_TRUE(Tag.Sender == 1 || Tag.Sender == 2);
        ASSERT_EQ(Tag.Sequence, Next[Tag.Sender]) << "sender " << Tag.Sender;
        ++Next[Tag.Sender];
    }
    EXPECT_EQ(Log.Blocks.size(), 2 * PerSender);
    EXPECT_EQ(Log.Errors.size(), 2 * PerSender / 1000);
    EXPECT_TRUE(Log.EveryBlockZeroTerminated);
}

// A handler that shows a message box runs an event loop of its own, and one with no timer
// sleeps until an event comes. The notices behind it still come, inside that loop and in order:
// those waiting when it began and those posted while it sleeps. Only a watchdog thread ends a
// loop that waits in vain.
TEST_F(CommNotifier, NoticesBehindAHandlerComeWithinItsOwnIdleEventLoop) {
    std::vector<uint32_t> Order;
    std::atomic<size_t> Handled{0};
    QEventLoop Nested;
    bool InNested = false;
    size_t SeenInsideTheLoop = 0;
    std::mutex DoneLock;
    std::condition_variable DoneChanged;
    bool Done = false;
    std::atomic<bool> WatchdogFired{false};
    std::thread Late;
    std::thread Watchdog;
    Comm.OnReceiveData = [&](TComm*, const uint8_t* Buffer, uint16_t Length) {
        Order.push_back(TagOf({Buffer, Buffer + Length}).Sequence);
        Handled = Order.size();
        if (InNested && Order.size() == 6) {
            Nested.quit();
        }
        if (Order.size() != 1) {
            return;
        }
        // Posted once the loop has handled what was waiting and has gone to sleep.
        Late = std::thread([&] {
            while (Handled.load() < 3) {
                std::this_thread::sleep_for(1ms);
            }
            std::this_thread::sleep_for(50ms);
            for (uint32_t I = 3; I < 6; ++I) {
                PostTag(Notifier, {1, I});
            }
        });
        Watchdog = std::thread([&] {
            std::unique_lock Lock(DoneLock);
            if (!DoneChanged.wait_for(Lock, 5s, [&] { return Done; })) {
                WatchdogFired = true;
                QMetaObject::invokeMethod(
                    &Nested, [&] { Nested.quit(); }, Qt::QueuedConnection);
            }
        });
        InNested = true;
        Nested.exec();
        InNested = false;
        SeenInsideTheLoop = Order.size() - 1;
        {
            std::lock_guard Lock(DoneLock);
            Done = true;
        }
        DoneChanged.notify_all();
    };
    for (uint32_t I = 0; I < 3; ++I) {
        ASSERT_TRUE(PostTag(Notifier, {1, I}));
    }
    PumpUntil([&] { return Order.size() == 6 && SeenInsideTheLoop > 0; });
    if (Late.joinable()) {
        Late.join();
    }
    if (Watchdog.joinable()) {
        Watchdog.join();
    }
    EXPECT_FALSE(WatchdogFired) << "the nested loop slept with " << SeenInsideTheLoop
                                << " of 5 notices";
    EXPECT_EQ(Order, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(SeenInsideTheLoop, 5U);
}

// Blocks that keep coming faster than they are handled (here each handler posts the next one)
// do not keep the event loop from a timer that was due before them.
TEST_F(CommNotifier, SteadyStreamLeavesRoomForTheEventLoop) {
    constexpr uint32_t Stream = 1000;
    uint32_t Handled = 0;
    uint32_t HandledWhenTheTimerRan = Stream;
    Comm.OnReceiveData = [&](TComm*, const uint8_t*, uint16_t) {
        if (++Handled == 10) {
            QTimer::singleShot(0, [&] { HandledWhenTheTimerRan = Handled; });
        }
        if (Handled < Stream) {
            PostTag(Notifier, {1, Handled});
        }
    };
    ASSERT_TRUE(PostTag(Notifier, {1, 0}));
    ASSERT_TRUE(PumpUntil([&] { return Handled == Stream; }));
    EXPECT_LT(HandledWhenTheTimerRan, 20U);
}

// A poster that outruns the owner waits for it to catch up, so that a burst waits in the
// device's buffers, not in memory; but an owner that does not catch up within the wait (here it
// is not even running its event loop) does not hold the poster back again, and the wait it gave
// up on was short: bytes are not left in the device for longer than a moment.
TEST_F(CommNotifier, PosterWaitsForAnOwnerThatCatchesUpButNotForABusyOne) {
    using TClock = std::chrono::steady_clock;
    constexpr uint32_t Blocks = 1000;
    int Made = 0;
    int NotMade = 0;
    TClock::duration LongestFruitlessWait{};
    auto Poster = [&] {
        for (uint32_t I = 0; I < Blocks; ++I) {
            const TClock::time_point Before = TClock::now();
            switch (Notifier.WaitForRoom()) {
            case TCommNotifier::TRoom::Made:
                ++Made;
                break;
            case TCommNotifier::TRoom::NotMade:
                ++NotMade;
                LongestFruitlessWait = std::max(LongestFruitlessWait, TClock::now() - Before);
                break;
            case TCommNotifier::TRoom::Free:
                break;
            }
            ASSERT_TRUE(PostTag(Notifier, {1, I}));
        }
    };
    std::thread Busy(Poster); // the owner is busy: this thread does not run the event loop
    Busy.join();
    EXPECT_EQ(NotMade, 1);
    EXPECT_EQ(Made, 0);
    // A correctness bound, far above the intended wait.
    EXPECT_LT(LongestFruitlessWait, 500ms);
    ASSERT_TRUE(PumpUntil([&] { return Log.Blocks.size() == Blocks; }));

    // Now the owner runs its event loop, a little slower per block than the poster.
    Log.Blocks.clear();
    NotMade = 0;
    Comm.OnReceiveData = [&](TComm*, const uint8_t* Buffer, uint16_t Length) {
        Log.Blocks.emplace_back(Buffer, Buffer + Length);
        const auto Until = std::chrono::steady_clock::now() + 20us;
        while (std::chrono::steady_clock::now() < Until) {
        }
    };
    std::thread CatchingUp(Poster);
    const bool AllCame = PumpUntil([&] { return Log.Blocks.size() == Blocks; });
    CatchingUp.join();
    ASSERT_TRUE(AllCame);
    EXPECT_GE(Made, 1) << NotMade << " waits ended without the owner catching up";
    for (uint32_t I = 0; I < Blocks; ++I) {
        ASSERT_EQ(TagOf(Log.Blocks[I]).Sequence, I);
    }
}

// A handler may destroy the port object, and its channel with it, while notices still wait.
TEST(CommNotifierLifetime, PortObjectDestroyedByAHandlerTakesTheWaitingNoticesWithIt) {
    auto Comm = std::make_unique<TComm>();
    TCommNotifier* Notifier = nullptr;
    int Handled = 0;
    Comm->OnReceiveData = [&](TComm*, const uint8_t*, uint16_t) {
        ++Handled;
        Comm.reset();
    };
    // The port object's own channel is private; a second one on the same object shows the same.
    auto Own = std::make_unique<TCommNotifier>(*Comm);
    Notifier = Own.get();
    Own->setParent(Comm.get()); // goes with the port object
    Own.release();
    for (uint32_t I = 0; I < 3; ++I) {
        ASSERT_TRUE(PostTag(*Notifier, {1, I}));
    }
    PumpFor(50ms);
    EXPECT_EQ(Handled, 1);
    EXPECT_EQ(Comm, nullptr);
}

} // namespace
