// No notice reaches a freed handler: a handler unhooks its port objects when it goes, also when
// they are still receiving, and never touches a port object that went first.

#include "CommManagerUnit.h"
#include "MeterUnit.h"
#include "PtyDevice.h"
#include "Recorder.h"

#include <gtest/gtest.h>

namespace {

// The program's shutdown order: the window frees its meter while the port still receives, the
// manager and its port objects go afterwards.
TEST(Lifetime, FreedMeterGetsNothingWhileThePortStillReceives) {
    TPtyDevice Device;
    std::vector<TNotice> Journal;
    TRecorder Observer{Journal, 1};
    auto* Manager = new TCommManager;
    auto* Meter = new TMeter;
    TComm* Port = Manager->GetComm(TComSetRecord{Device.SlavePath(), 9600, 0, 3, 0});
    Port->SetReadIntervalTimeout(15);
    Meter->AddObserver(&Observer);
    Meter->AttachComm(Port);
    Meter->SetOpen(true);
    Device.Send("before");
    ASSERT_TRUE(PumpUntil([&] { return Journal.size() == 1; }));

    Device.Send("in flight"); // may already be queued for delivery when the meter goes
    delete Meter;
    EXPECT_FALSE(Port->OnReceiveData);
    EXPECT_FALSE(Port->OnReceiveError);
    Device.Send("after");
    PumpFor(200ms);

    EXPECT_EQ(Journal.size(), 1u);
    EXPECT_NE(Port->PortHandle(), 0);
    delete Manager;
    PumpFor(50ms);
}

TEST(Lifetime, FreedMeterLeavesTheHooksOfTheNextHandler) {
    TPtyDevice Device;
    std::vector<TNotice> Journal;
    TRecorder Observer{Journal, 2};
    TComm Port;
    Port.SetCommName(Device.SlavePath());
    Port.SetReadIntervalTimeout(15);
    auto* Earlier = new TMeter;
    Earlier->AttachComm(&Port);
    TMeter Later;
    Later.AddObserver(&Observer);
    Later.AttachComm(&Port);
    delete Earlier;

    ASSERT_TRUE(Port.OnReceiveData);
    Later.SetOpen(true);
    Device.Send("still heard");
    ASSERT_TRUE(PumpUntil([&] { return Journal.size() == 1; }));
    EXPECT_EQ(Journal[0].Data, BytesOf("still heard"));
}

TEST(Lifetime, PortObjectFreedBeforeTheHandler) {
    TMeter Meter;
    auto* First = new TComm;
    auto* Second = new TComm;
    Meter.AttachComm(First);
    Meter.AttachComm(Second);
    delete Second;
    EXPECT_EQ(Meter.Comm(), nullptr);
    EXPECT_FALSE(Meter.IsOpen());
    delete First;
    // The meter's destructor must not reach for either freed port object (seen under ASan).
}

} // namespace
