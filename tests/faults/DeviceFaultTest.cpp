// Devices that fail under the window: unplugged in the middle of a burst in either direction,
// opened and closed hundreds of times under traffic, or never reading what is sent to them.

#include "CommManagerUnit.h"
#include "CommUnit.h"
#include "FaultWindow.h"
#include "PortStateUnit.h"
#include "StatusTextUnit.h"

#include <QLabel>
#include <QPushButton>

#include <chrono>
#include <cstdio>

namespace {

using TClock = std::chrono::steady_clock;

double MillisecondsSince(TClock::time_point Start) {
    return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

// Open and close cycles of the cycle test. ThreadSanitizer runs them too, well inside the
// time limit, so there is no need to scale the count down under the sanitizers.
constexpr int OpenCloseCycles = 500;
// Most cycles close within milliseconds, before a block can end (the line is never quiet for
// the read interval); every so many cycles the port stays open until a block has arrived.
constexpr int CyclesPerDelivery = 50;

TEST_F(TDeviceWindowTest, DeviceGoneInTheMiddleOfAReceiveBurst) {
    // No quiet gap ends a block now: a block ends when full, or when the device goes.
    Comm->SetReadIntervalTimeout(60000);
    const std::string Burst = Pattern(32 * 2048 + 1000);
    const size_t FullBlocks = 32 * 2048;
    ASSERT_TRUE(Device->Send(Burst.substr(0, FullBlocks)));
    ASSERT_TRUE(PumpUntil([&] { return Window->RecvCount == static_cast<int64_t>(FullBlocks); }));
    // The rest of the burst: the port reads it and holds it, waiting for the block to fill.
    ASSERT_TRUE(Device->Send(Burst.substr(FullBlocks)));
    TClock::time_point Since = TClock::now();
    ASSERT_TRUE(PumpUntil([&] {
        if (Device->PortPending() != 0)
            Since = TClock::now();
        return TClock::now() - Since > 200ms;
    }));
    ASSERT_EQ(Window->RecvCount, static_cast<int64_t>(FullBlocks)) << "the block is still held";
    Device->Unplug();

    ASSERT_TRUE(PumpUntil([&] { return Hangups > 0; }));
    PumpFor(200ms);
    EXPECT_EQ(Hangups, 1) << "one lost device, one hang-up";
    // Every byte the port had read is there, in order, in the capture file and RecvText.
    EXPECT_EQ(Window->RecvCount, static_cast<int64_t>(Burst.size()));
    const std::string Got = ReceivedText(*Window, Path("Tmp.txt"));
    EXPECT_EQ(Got.size(), Burst.size());
    EXPECT_TRUE(IsStartOf(Got, Burst));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
    ExpectShownLost();

    ExpectReopenWorks();
}

TEST_F(TDeviceWindowTest, DeviceGoneInTheMiddleOfASendBurst) {
    const std::string Burst = Pattern(512 * 1024);
    SendText(HexLines(Burst), 1);
    EXPECT_EQ(Window->SendCount, static_cast<int64_t>(Burst.size())) << "counted when queued";
    std::string Got;
    ASSERT_TRUE(PumpUntil([&] {
        Got += Device->Drain(20000 - Got.size());
        return Got.size() >= 20000;
    }));
    Device->Unplug();

    ASSERT_TRUE(PumpUntil([&] { return Hangups > 0; }));
    EXPECT_TRUE(IsStartOf(Got, Burst));
    EXPECT_LT(Got.size(), Burst.size());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
    ExpectShownLost();
    // The window closed the port and waits for its device: a later send opens nothing while the
    // device is not back, and panel 0's tooltip says so; nothing is counted.
    const uint8_t Probe = 0;
    EXPECT_FALSE(Comm->SendBytes(&Probe, 1));
    const int64_t Counted = Window->SendCount;
    SendText(QStringLiteral("01 02"), 1);
    EXPECT_EQ(Window->SendCount, Counted);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
    EXPECT_EQ(PlainToolTip(StatusPanel(Window->statHint, 0)).toStdString(),
              Panel(0) + "\n什么也没有发送：窗口等待期间，发送只会在拔下的那个设备上打开串口。");
    PumpFor(200ms);
    EXPECT_EQ(Hangups, 1);

    ExpectReopenWorks();
}

TEST_F(TDeviceWindowTest, OpenCloseCyclesUnderTrafficLeaveNothingBehind) {
    // Traffic, not a flood: the window formats every block on the test's thread.
    TBusyDevice Busy(Device->Master(), Pattern(64), 2ms);
    // One cycle first, so that every thread the libraries keep for themselves has started.
    ClickOpen();
    ClickOpen();
    ClickOpen();
    ASSERT_FALSE(ShowsOpen());
    PumpFor(50ms);
    const int Threads = CountThreads();
    const int Descriptors = CountDescriptors();

    for (int Cycle = 0; Cycle < OpenCloseCycles; ++Cycle) {
        ClickOpen();
        ASSERT_TRUE(ShowsOpen()) << "cycle " << Cycle << ": " << Panel(0);
        SendText(QStringLiteral("0123456789"), 0);
        if (Cycle % CyclesPerDelivery == 0) {
            const int64_t Before = Window->RecvCount;
            ASSERT_TRUE(PumpUntil([&] { return Window->RecvCount > Before; })) << Cycle;
        } else {
            PumpFor(2ms);
        }
        ClickOpen();
        ASSERT_FALSE(ShowsOpen()) << "cycle " << Cycle;
    }
    PumpFor(100ms);

    EXPECT_EQ(CountThreads(), Threads);
    EXPECT_EQ(CountDescriptors(), Descriptors);
    EXPECT_GT(Window->RecvCount, 0);
    EXPECT_EQ(Window->SendCount, 10 * OpenCloseCycles);
    EXPECT_GT(Busy.BytesRead(), 0u);
    EXPECT_EQ(Hangups, 0);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

// A device that takes nothing: the send fills the line and the write thread waits for room.
class StuckSendTest : public TDeviceWindowTest {
protected:
    void SendUntilStuck() {
        const std::string Burst = Pattern(256 * 1024);
        SendText(HexLines(Burst), 1);
        // Stuck once the bytes waiting for the device stop growing for a while.
        int Last = -1;
        TClock::time_point Since = TClock::now();
        ASSERT_TRUE(PumpUntil([&] {
            const int Now = Device->Pending();
            if (Now != Last) {
                Last = Now;
                Since = TClock::now();
            }
            return Now > 0 && TClock::now() - Since > 200ms;
        }));
        ASSERT_LT(Last, static_cast<int>(Burst.size())) << "the line took the whole burst";
    }
    // Generous: a hang check on a shared machine, not a speed target.
    static constexpr double HangLimitMs = 3000;
};

TEST_F(StuckSendTest, CloseCommandReturnsAtOnce) {
    SendUntilStuck();
    const TClock::time_point Start = TClock::now();
    ClickOpen();
    const double Elapsed = MillisecondsSince(Start);
    std::printf("close during a stuck send: %.1f ms\n", Elapsed);
    RecordProperty("CloseMilliseconds", static_cast<int>(Elapsed));
    EXPECT_LT(Elapsed, HangLimitMs);
    EXPECT_FALSE(ShowsOpen());
    EXPECT_EQ(Comm->PortHandle(), 0);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
    ExpectReopenWorks();
}

TEST_F(StuckSendTest, ExitReturnsAtOnce) {
    SendUntilStuck();
    // The program's exit: the window goes, then the port manager with its port objects.
    const TClock::time_point Start = TClock::now();
    CloseWindow();
    delete CommManager;
    CommManager = nullptr;
    const double Elapsed = MillisecondsSince(Start);
    std::printf("exit during a stuck send: %.1f ms\n", Elapsed);
    RecordProperty("ExitMilliseconds", static_cast<int>(Elapsed));
    EXPECT_LT(Elapsed, HangLimitMs);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

} // namespace
