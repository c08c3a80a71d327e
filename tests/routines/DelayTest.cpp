#include "SysMethodDetail.h"
#include "SysMethodUnit.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// The tick count moves in whole milliseconds, so a wait may start just before a tick.
constexpr long long TickGranularity = 1;

// Runs a callback when a posted event reaches it.
class EventProbe : public QObject {
public:
    std::function<void()> OnEvent;
    int Handled = 0;

protected:
    bool event(QEvent* Event) override {
        if (Event->type() != QEvent::User)
            return QObject::event(Event);
        ++Handled;
        if (OnEvent)
            OnEvent();
        return true;
    }
};

class DelayTest : public ::testing::Test {
protected:
    void SetUp() override { App = std::make_unique<QCoreApplication>(Argc, Argv); }
    void TearDown() override {
        SysMethodDetail::SetTickOffset(0);
        App.reset();
    }
    void Post() { QCoreApplication::postEvent(&Probe, new QEvent(QEvent::User)); }
    static long long MillisSince(Clock::time_point Start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Start).count();
    }

    int Argc = 1;
    char Name[8] = "delay";
    char* Argv[2] = {Name, nullptr};
    std::unique_ptr<QCoreApplication> App;
    EventProbe Probe;
};

TEST_F(DelayTest, HandlesPendingEventsAndWaitsTheTime) {
    Post();
    const auto Start = Clock::now();
    TSysMethod::Delay(200);
    EXPECT_GE(MillisSince(Start), 200 - TickGranularity);
    EXPECT_EQ(Probe.Handled, 1);
}

// The wait sleeps between events: the event loop wakes a few times, not once per spin. Every
// wake-up of the dispatcher is counted, as a busy loop would make it wake without end.
TEST_F(DelayTest, WaitsForEventsInsteadOfSpinning) {
    int WakeUps = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                     [&] { ++WakeUps; });
    TSysMethod::Delay(200);
    EXPECT_LT(WakeUps, 50);
    // Events that come during the wait are still handled in it, in their order.
    std::vector<int> Seen;
    Probe.OnEvent = [&] { Seen.push_back(Probe.Handled); };
    QTimer::singleShot(30, App.get(), [this] { Post(); });
    QTimer::singleShot(60, App.get(), [this] {
        Post();
        Post();
    });
    const auto Start = Clock::now();
    TSysMethod::Delay(150);
    EXPECT_GE(MillisSince(Start), 150 - TickGranularity);
    EXPECT_EQ(Seen, (std::vector<int>{1, 2, 3}));
}

TEST_F(DelayTest, ZeroReturnsWithoutHandlingEvents) {
    Post();
    TSysMethod::Delay(0);
    EXPECT_EQ(Probe.Handled, 0);
    TSysMethod::Delay(20);
    EXPECT_EQ(Probe.Handled, 1);
}

TEST_F(DelayTest, QuitRequestInsideTheWaitEndsIt) {
    Probe.OnEvent = [] { TSysMethod::Terminate(); };
    Post();
    const auto Start = Clock::now();
    TSysMethod::Delay(30000);
    EXPECT_LT(MillisSince(Start), 20000);
    EXPECT_TRUE(TSysMethod::Terminated());

    // Once told to terminate, a wait does not even handle events.
    Probe.OnEvent = nullptr;
    Post();
    TSysMethod::Delay(30000);
    EXPECT_EQ(Probe.Handled, 1);
}

TEST_F(DelayTest, EndsOnTimeAcrossTheTickCountWrap) {
    // The tick count reaches 0xFFFFFFFF about 50 ms into a 300 ms wait.
    SysMethodDetail::SetTickOffset(0);
    SysMethodDetail::SetTickOffset(0xFFFFFFFFu - SysMethodDetail::TickCount() - 50);
    const auto Start = Clock::now();
    TSysMethod::Delay(300);
    const long long Waited = MillisSince(Start);
    EXPECT_GE(Waited, 300 - TickGranularity);
    EXPECT_LT(Waited, 20000);
    EXPECT_LT(SysMethodDetail::TickCount(), 1000u) << "the wait did cross the wrap";
}

TEST_F(DelayTest, AboutToQuitCountsAsAQuitRequest) {
    EXPECT_FALSE(TSysMethod::Terminated());
    QTimer::singleShot(0, App.get(), [] { QCoreApplication::exit(0); });
    App->exec();
    EXPECT_TRUE(TSysMethod::Terminated());
}

TEST_F(DelayTest, ANewApplicationStartsUnterminated) {
    TSysMethod::Terminate();
    ASSERT_TRUE(TSysMethod::Terminated());
    App.reset();
    App = std::make_unique<QCoreApplication>(Argc, Argv);
    EXPECT_FALSE(TSysMethod::Terminated());
}

} // namespace
