// The traffic record and the window when things go wrong: a write that fails, a close while the
// device streams, a log that stops with its window never opened, and the read thread held up
// right after a post, as a busy machine holds it.

#include "CommThreadLink.h"
#include "CommUnit.h"
#include "ErrorBoxUnit.h"
#include "FaultWindow.h"
#include "StatusTextUnit.h"
#include "TrafficRecorderUnit.h"
#include "TrafficWindowUnit.h"

#include <QPushButton>
#include <QStatusBar>

#include <cerrno>
#include <cstring>
#include <numeric>
#include <thread>
#include <unistd.h>

namespace {

// As a busy machine does when the post wakes the window's thread on the read thread's core.
void HoldAfterPost() {
    std::this_thread::sleep_for(100ms);
}

ssize_t ProtocolErrorWrite(int /*Fd*/, const void* /*Data*/, size_t /*Length*/) {
    errno = EPROTO;
    return -1;
}

// The first call goes through; every later one fails, as a device that fails part-way.
std::atomic<int> WriteCalls{0};
ssize_t FailAfterFirstWrite(int Fd, const void* Data, size_t Length) {
    if (WriteCalls.fetch_add(1) == 0)
        return write(Fd, Data, Length);
    errno = EPROTO;
    return -1;
}

class RecordFaultTest : public TDeviceWindowTest {
protected:
    void TearDown() override {
        CommAfterPost = nullptr;
        CommWriteCall = &write;
        CommWriteLimit = 0;
        TDeviceWindowTest::TearDown();
    }
    void OpenTrafficWindow() {
        Run(&TfrmMain::btnTrafficClick);
        ASSERT_NE(Window->TrafficWindow(), nullptr);
        Window->TrafficWindow()->setUpdatesEnabled(false); // never painted, as the main window
    }
    static TTrafficRecorder& Recorder() { return *TrafficRecorder; }
    static std::vector<const TTrafficFrame*> Rows(TTrafficDirection Direction) {
        std::vector<const TTrafficFrame*> Out;
        for (size_t Index = 0; Index < Recorder().Ring().Size(); ++Index) {
            if (Recorder().Ring().At(Index).Direction == Direction)
                Out.push_back(&Recorder().Ring().At(Index));
        }
        return Out;
    }
    // The newest row, cut short to what a failure message can show.
    static std::string LastRow() {
        const TFrameRing& Ring = Recorder().Ring();
        return Ring.Size() == 0 ? std::string() : Ring.At(Ring.Size() - 1).Bytes.substr(0, 200);
    }
    static uint64_t ReceivedInRows() {
        uint64_t Sum = 0;
        for (const TTrafficFrame* Row : Rows(TTrafficDirection::Received))
            Sum += Row->Bytes.size();
        return Sum;
    }
};

TEST_F(RecordFaultTest, IsolatedFramesGetTheirRowsWithTheTrafficWindowOpen) {
    OpenTrafficWindow();
    CommAfterPost = &HoldAfterPost;
    for (const std::string Frame : {"\x01\x03\x02\x10", "\x01\x03\x02\x11", "\x01\x03\x02\x12"}) {
        ASSERT_TRUE(Device->Send(Frame));
        EXPECT_TRUE(PumpUntil(
            [&] {
                const auto Received = Rows(TTrafficDirection::Received);
                return !Received.empty() && Received.back()->Bytes == Frame;
            },
            3s))
            << "no row for an isolated frame after 3 s";
    }
}

// A write that fails on a device still there: the window says so, and the record has it.
TEST_F(RecordFaultTest, FailedWriteIsShownInPanelZeroAndRecorded) {
    OpenTrafficWindow();
    CommWriteCall = &ProtocolErrorWrite;
    SendText(QStringLiteral("hello"), 0);
    const std::string Shown = std::string("发送失败：") + std::strerror(EPROTO);
    EXPECT_TRUE(PumpUntil([&] { return Panel(0) == Shown; })) << Panel(0);
    EXPECT_TRUE(PumpUntil([&] { return LastRow() == Device->LinkPath() + " " + Shown; }))
        << LastRow();
    EXPECT_TRUE(Rows(TTrafficDirection::Sent).empty()) << "nothing was written";
    EXPECT_TRUE(ShowsOpen()) << "the port stays open and goes on receiving";
    ASSERT_TRUE(Device->Send("still here"));
    EXPECT_TRUE(PumpUntil([&] { return Window->RecvText == "still here"; }));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

// A block cut off by a failure part-way: its row holds what was written, no more.
TEST_F(RecordFaultTest, SendCutOffByAFailureIsRecordedAsFarAsItWasWritten) {
    OpenTrafficWindow();
    WriteCalls = 0;
    CommWriteLimit = 3;
    CommWriteCall = &FailAfterFirstWrite;
    SendText(QStringLiteral("abcdefgh"), 0);
    ASSERT_TRUE(PumpUntil([&] { return Panel(0).rfind("发送失败：", 0) == 0; })) << Panel(0);
    ASSERT_TRUE(PumpUntil([&] { return !Rows(TTrafficDirection::Sent).empty(); }));
    const auto Sent = Rows(TTrafficDirection::Sent);
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0]->Bytes, "abc");
    EXPECT_EQ(Recorder().BytesSent(), 3u);
}

// An unplugged adapter fails the write (ENODEV) before the read side sees the hang-up: the
// window shows the failure, then the loss, and waits for the device.
TEST_F(RecordFaultTest, WriteFailureOfAnUnpluggedAdapterGivesWayToTheLoss) {
    CommWriteCall = [](int, const void*, size_t) -> ssize_t {
        errno = ENODEV;
        return -1;
    };
    SendText(QStringLiteral("hello"), 0);
    ASSERT_TRUE(PumpUntil([&] { return Panel(0).rfind("发送失败：", 0) == 0; })) << Panel(0);
    Device->Unplug();
    ASSERT_TRUE(PumpUntil([&] { return Hangups > 0; }));
    PumpFor(50ms);
    ExpectShownLost();
}

// The device streams while the user closes the port: what was read before the close is in the
// record before "串口已关闭", no frame stays open, and the receive box has the same bytes.
TEST_F(RecordFaultTest, CloseWhileAStreamFlowsEndsTheRecordWithTheClose) {
    OpenTrafficWindow();
    Recorder().Ring().SetByteLimit(size_t{16} << 20); // every row of the stream is kept
    {
        TBusyDevice Busy(Device->Master(), std::string(512, 'x'));
        ASSERT_TRUE(PumpUntil([&] { return Recorder().BytesReceived() > 4096; }));
        std::this_thread::sleep_for(50ms); // blocks wait for the window, unhandled
        ClickOpen();
        EXPECT_EQ(LastRow(), Device->LinkPath() + " 串口已关闭");
        EXPECT_EQ(Recorder().OpenFrame(), nullptr);
    }
    PumpFor(300ms); // notices posted before the close are handled
    EXPECT_EQ(LastRow(), Device->LinkPath() + " 串口已关闭") << "rows came after the close";
    EXPECT_EQ(Recorder().OpenFrame(), nullptr) << "a frame stays open after the close";
    EXPECT_EQ(ReceivedInRows(), Recorder().BytesReceived());
    EXPECT_EQ(static_cast<uint64_t>(Window->RecvCount), Recorder().BytesReceived());
}

// At exit the port closes first and what it read goes into the log before "串口已关闭".
TEST_F(RecordFaultTest, ExitPutsTheLastBlocksAndTheCloseIntoTheLog) {
    CloseWindow();
    Window = std::make_unique<TfrmMain>(ConfigPath);
    Window->LogAtStart(Path("traffic.log"));
    Window->setUpdatesEnabled(false);
    Window->show();
    ASSERT_TRUE(PumpUntil([&] { return ShowsOpen(); }));
    ASSERT_TRUE(Device->Send("last"));
    // Read and posted, not yet handled: the window exits before its event loop runs again.
    const uint64_t Read = CommBytesRead.load();
    for (int Wait = 0; Wait < 200 && CommBytesRead.load() < Read + 4; ++Wait)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(100ms);
    CloseWindow();
    const std::string Log = ReadFile(Path("traffic.log"));
    const size_t Block = Log.find(" 收 4 6C 61 73 74\n");
    const size_t Closed = Log.find(Device->LinkPath() + " 串口已关闭\n");
    EXPECT_NE(Block, std::string::npos) << Log;
    EXPECT_NE(Closed, std::string::npos) << Log;
    EXPECT_LT(Block, Closed) << Log;
}

// A log that stops with its window never opened: the main window's status bar says so, and
// its name is not kept for the next start.
TEST_F(RecordFaultTest, LogThatStopsWithItsWindowNeverOpenedIsShownAndNotKept) {
    CloseWindow();
    Window = std::make_unique<TfrmMain>(ConfigPath);
    Window->LogAtStart("/dev/full");
    Window->setUpdatesEnabled(false);
    Window->show();
    const auto Stopped = [&] {
        for (int Index = 0; Index < StatusPanelCount(Window->statHint); ++Index) {
            if (Panel(Index) == std::string("记录到文件失败：") + std::strerror(ENOSPC))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(PumpUntil(Stopped, 3s)) << "no word of the stopped log";
    EXPECT_EQ(Window->TrafficWindow(), nullptr);
    CloseWindow();
    EXPECT_EQ(ReadFile(ConfigPath).find("LogFile=/dev/full"), std::string::npos)
        << ReadFile(ConfigPath);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

} // namespace
