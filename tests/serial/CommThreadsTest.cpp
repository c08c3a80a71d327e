// The read and write threads on their own, on descriptors the test holds: a thread made but
// never released does nothing, and a stop cuts a block off within one write.
#include "CommEventLog.h"
#include "CommNotifier.h"
#include "PtyDevice.h"
#include "ReadThread.h"
#include "WriteThread.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

class CommThreads : public testing::Test {
protected:
    void SetUp() override {
        Log.Attach(Comm);
        StopEvent = CreateStopEvent();
        ASSERT_GE(StopEvent, 0);
    }
    void TearDown() override {
        CommWriteLimit = 0;
        close(StopEvent);
    }

    // Open 0: the notices of a port object that was never opened are delivered.
    TThreadLink Link(int Port) { return TThreadLink{Port, StopEvent, &Notifier, &InputMarked, 0}; }

    TComm Comm; // owns the events the threads raise
    TCommNotifier Notifier{Comm};
    TCommEventLog Log;
    int StopEvent = -1;
    std::atomic<bool> InputMarked{false};
    TReadTimeouts Timeouts;
};

// OpenPort makes both threads before it lets either run; a read thread thrown away because the
// write thread could not be made has neither read nor flushed what the device sent.
TEST_F(CommThreads, ReadThreadNeverReleasedLeavesTheInputAlone) {
    TPtyDevice Device;
    // The port's own kind of handle: the read thread reads until the tty has nothing more.
    const int Port = open(Device.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(Port, 0);
    ASSERT_TRUE(Device.Send("abc"));
    ASSERT_TRUE(PumpUntil([&] { return Device.PortPending() == 3; }));
    {
        TReadThread Held(Link(Port), Timeouts);
        Held.Start();
    }
    PumpFor(50ms);
    EXPECT_EQ(Device.PortPending(), 3);
    EXPECT_TRUE(Log.Blocks.empty());

    TReadThread Released(Link(Port), Timeouts);
    Released.Start();
    Released.Release();
    EXPECT_TRUE(PumpUntil([&] { return Log.BytesReceived() == 3; }));
    SignalStop(StopEvent);
    Released.Join();
    EXPECT_EQ(Log.AllReceived(), BytesOf("abc"));
    close(Port);
}

// A device that takes a byte per write and never makes the writer wait: the stop still ends the
// block at once instead of after the whole of it. A pipe with room for the whole block plays the
// device, so that nothing written is flushed away and every byte can be counted.
TEST_F(CommThreads, StopCutsABlockOffWithinOneWrite) {
    constexpr size_t BlockSize = 1000000;
    int Pipe[2];
    ASSERT_EQ(pipe2(Pipe, O_CLOEXEC | O_NONBLOCK), 0);
    if (fcntl(Pipe[1], F_SETPIPE_SZ, 1 << 20) < static_cast<int>(BlockSize)) {
        close(Pipe[0]);
        close(Pipe[1]);
        GTEST_SKIP() << "a pipe cannot hold the block here";
    }
    const auto Written = [&] {
        int Count = 0;
        return ioctl(Pipe[0], FIONREAD, &Count) == 0 ? static_cast<size_t>(Count) : 0;
    };
    CommWriteLimit = 1;
    {
        TWriteThread Writer(Link(Pipe[1]));
        Writer.Start();
        Writer.Release();
        ASSERT_TRUE(Writer.Post(TWriteThread::TBlock(BlockSize, 0x55)));
        ASSERT_TRUE(PumpUntil([&] { return Written() > 0; }));
        SignalStop(StopEvent);
        Writer.Join();
    }
    EXPECT_LT(Written(), BlockSize) << "the block went on after the stop";
    close(Pipe[0]);
    close(Pipe[1]);
}

// A port that always has bytes waiting (here /dev/zero): the thread reads block after block
// without ever waiting in poll, and still ends at the stop.
TEST_F(CommThreads, StopEndsAReadThatNeverRunsDry) {
    const int Port = open("/dev/zero", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(Port, 0);
    {
        TReadThread Reader(Link(Port), Timeouts);
        Reader.Start();
        Reader.Release();
        ASSERT_TRUE(PumpUntil([&] { return Log.BytesReceived() >= 1000000; }));
        SignalStop(StopEvent);
        Reader.Join(); // hangs when the thread never looks for the stop between two reads
    }
    close(Port);
    EXPECT_EQ(Log.Blocks.front().size(), TReadThread::ReadBufferSize);
}

// One read may take several blocks' bytes (a pipe gives all it holds). They still come as blocks of
// at most 2048 bytes, in order and whole: ahead of the hang-up when the device then ends, and
// without waiting for more when the time-outs ask for what is there.
struct TTakenAhead {
    const char* What;
    uint32_t Interval;
    bool DeviceEnds;
};

void PrintTo(const TTakenAhead& Case, std::ostream* Out) {
    *Out << Case.What;
}

class BytesTakenAhead : public CommThreads, public testing::WithParamInterface<TTakenAhead> {};

TEST_P(BytesTakenAhead, ComeAsBlocksInOrder) {
    int Pipe[2];
    ASSERT_EQ(pipe2(Pipe, O_NONBLOCK | O_CLOEXEC), 0);
    const TBytes Sent = BytesOf(Pattern(5000));
    ASSERT_EQ(write(Pipe[1], Sent.data(), Sent.size()), static_cast<ssize_t>(Sent.size()));
    if (GetParam().DeviceEnds) {
        close(Pipe[1]);
    }
    Timeouts.Interval = GetParam().Interval;
    {
        TReadThread Reader(Link(Pipe[0]), Timeouts);
        Reader.Start();
        Reader.Release();
        EXPECT_TRUE(PumpUntil([&] { return Log.BytesReceived() == Sent.size(); }));
        PumpFor(20ms);
        SignalStop(StopEvent);
        Reader.Join();
    }
    close(Pipe[0]);
    if (!GetParam().DeviceEnds) {
        close(Pipe[1]);
    }
    std::vector<size_t> Sizes;
    for (const auto& Block : Log.Blocks) {
        Sizes.push_back(Block.size());
    }
    EXPECT_EQ(Sizes, (std::vector<size_t>{2048, 2048, 904}));
    EXPECT_EQ(Log.AllReceived(), Sent);
    EXPECT_EQ(Log.Hangups, GetParam().DeviceEnds ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, BytesTakenAhead,
    testing::Values(TTakenAhead{"DeviceEnds", 100, true},
                    TTakenAhead{"WhatIsThere", std::numeric_limits<uint32_t>::max(), false}),
    [](const testing::TestParamInfo<TTakenAhead>& Info) { return std::string(Info.param.What); });

} // namespace
