// The log file: lines appended in order, rotation to FILE.1..FILE.5 past the rotation size (a
// small one here), and a failed write that stops the log and keeps its reason.

#include "../app/FileSizeLimit.h"
#include "LogWriterUnit.h"
#include "TrafficLogUnit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class LogFile : public testing::Test {
protected:
    void SetUp() override {
        FDir = fs::temp_directory_path() /
               ("velmora-log-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDir);
        fs::create_directories(FDir);
    }
    void TearDown() override { fs::remove_all(FDir); }

    std::string Path(const std::string& Name = "traffic.log") const { return FDir / Name; }
    static std::string Read(const std::string& FileName) {
        std::ifstream In(FileName, std::ios::binary);
        std::stringstream Text;
        Text << In.rdbuf();
        return Text.str();
    }

    fs::path FDir;
};

TEST_F(LogFile, AppendsLinesInOrderToWhatIsThere) {
    { std::ofstream(Path()) << "older\n"; }
    std::string Error;
    auto Writer = TLogWriter::Open(Path(), Error);
    ASSERT_NE(Writer, nullptr) << Error;
    Writer->Add("one");
    Writer->Add("two");
    Writer->Flush();
    EXPECT_EQ(Read(Path()), "older\none\ntwo\n");
    Writer->Add("three");
    Writer.reset(); // the end writes what is queued
    EXPECT_EQ(Read(Path()), "older\none\ntwo\nthree\n");
}

// A line made by the writer goes in its place among the plain ones, made on the writer's thread.
TEST_F(LogFile, MadeLinesGoInTheirPlaceAndAreMadeByTheWriter) {
    std::string Error;
    auto Writer = TLogWriter::Open(Path(), Error);
    ASSERT_NE(Writer, nullptr) << Error;
    const std::thread::id Owner = std::this_thread::get_id();
    std::thread::id MadeOn = Owner;
    Writer->Add("one");
    Writer->AddMade(3, [&MadeOn](std::string& Text) {
        MadeOn = std::this_thread::get_id();
        Text += "two";
    });
    Writer->Add("three");
    Writer->AddMade(4, [](std::string& Text) { Text += "four"; });
    Writer->Flush();
    EXPECT_EQ(Read(Path()), "one\ntwo\nthree\nfour\n");
    EXPECT_NE(MadeOn, Owner);
}

TEST_F(LogFile, RotatesPastTheSizeAndKeepsFiveOldFiles) {
    std::string Error;
    // Each line is 10 bytes with its end: three fit in 30 bytes.
    auto Writer = TLogWriter::Open(Path(), Error, 30);
    ASSERT_NE(Writer, nullptr) << Error;
    for (int Index = 0; Index < 21; ++Index) {
        char Line[16];
        std::snprintf(Line, sizeof Line, "line %04d", Index);
        Writer->Add(Line);
        if (Index % 4 == 0)
            Writer->Flush(); // rotation holds across batches as well as within one
    }
    Writer.reset();
    EXPECT_EQ(Read(Path()), "line 0018\nline 0019\nline 0020\n");
    EXPECT_EQ(Read(Path("traffic.log.1")), "line 0015\nline 0016\nline 0017\n");
    EXPECT_EQ(Read(Path("traffic.log.5")), "line 0003\nline 0004\nline 0005\n");
    EXPECT_FALSE(fs::exists(Path("traffic.log.6")));
}

TEST_F(LogFile, LineLongerThanTheSizeStillGoesWhole) {
    std::string Error;
    auto Writer = TLogWriter::Open(Path(), Error, 4);
    ASSERT_NE(Writer, nullptr) << Error;
    Writer->Add("a long line");
    Writer->Add("b");
    Writer.reset();
    EXPECT_EQ(Read(Path("traffic.log.1")), "a long line\n");
    EXPECT_EQ(Read(Path()), "b\n");
}

TEST_F(LogFile, FullDiskStopsTheLogWithItsReason) {
    std::string Error;
    auto Writer = TLogWriter::Open("/dev/full", Error);
    ASSERT_NE(Writer, nullptr) << Error;
    Writer->Add("lost");
    Writer->Flush();
    EXPECT_EQ(Writer->Failure(), std::strerror(ENOSPC));
    Writer->Add("after"); // stopped: taken and dropped without a wait
    Writer->Flush();
    EXPECT_EQ(Writer->Failure(), std::strerror(ENOSPC));
}

TEST_F(LogFile, FileRemovedUnderTheLogStopsIt) {
    std::string Error;
    auto Writer = TLogWriter::Open(Path(), Error);
    ASSERT_NE(Writer, nullptr) << Error;
    Writer->Add("kept");
    Writer->Flush();
    fs::remove(Path());
    Writer->Add("nowhere to go");
    Writer->Flush();
    EXPECT_EQ(Writer->Failure(), std::strerror(ENOENT));
    EXPECT_FALSE(fs::exists(Path())); // not made again behind the user's back
}

TEST_F(LogFile, FileThatCannotBeOpenedGivesTheReason) {
    std::string Error;
    EXPECT_EQ(TLogWriter::Open(Path("missing/dir.log"), Error), nullptr);
    EXPECT_EQ(Error, std::strerror(ENOENT));
}

TEST_F(LogFile, TrafficLogWritesEveryRowAsItIsKept) {
    TTrafficRecorder Recorder;
    std::string Error;
    auto Writer = TLogWriter::Open(Path(), Error);
    ASSERT_NE(Writer, nullptr) << Error;
    {
        TTrafficLog Log(Recorder, std::move(Writer));
        Recorder.SetModbus(true);
        const int64_t Noon = int64_t{1'797'420'153'456} * 1'000'000;
        Recorder.Event("COM1 串口已打开", {Noon, 0});
        Recorder.Sent(std::string("\x01\x03\x00\x00\x00\x02\xC4\x0B", 8), {Noon + 1'000'000, 1});
        Log.Writer().Flush();
    }
    EXPECT_EQ(Read(Path()), "2026-12-16 11:22:33.456 — COM1 串口已打开\n"
                            "2026-12-16 11:22:33.457 发 8 01 03 00 00 00 02 C4 0B | "
                            "地址 01 功能 03 CRC正确\n");
}

// Log rotation by another program moves the file away: the log goes on in a new file at the same
// path, whose first line says so, and the moved file keeps what was written before.
TEST_F(LogFile, FileMovedAwayGoesOnInANewFileThatSaysSo) {
    std::string Error;
    auto Writer = TLogWriter::Open(Path(), Error);
    ASSERT_NE(Writer, nullptr) << Error;
    Writer->Add("before");
    Writer->Flush();
    fs::rename(Path(), Path("traffic.log.moved"));
    Writer->Add("after");
    Writer->Flush();
    EXPECT_EQ(Writer->Failure(), "");
    EXPECT_EQ(Read(Path("traffic.log.moved")), "before\n");
    const std::string Now = Read(Path());
    ASSERT_NE(Now.find('\n'), std::string::npos) << Now;
    const std::string First = Now.substr(0, Now.find('\n'));
    EXPECT_NE(First.find(TLogWriter::MovedAwayText), std::string::npos) << First;
    EXPECT_EQ(Now.substr(First.size() + 1), "after\n");

    // Moved away again once the rotating program made the new file itself: the lines go there.
    fs::rename(Path(), Path("traffic.log.moved2"));
    { std::ofstream Made(Path()); }
    Writer->Add("third");
    Writer->Flush();
    EXPECT_EQ(Writer->Failure(), "");
    EXPECT_NE(Read(Path()).find(TLogWriter::MovedAwayText), std::string::npos);
    EXPECT_EQ(Read(Path()).substr(Read(Path()).find('\n') + 1), "third\n");
}

// A file-size limit (ulimit -f) reached in the middle of a line: the log stops with EFBIG and
// the half line is taken back; a log resumed there starts on a line of its own.
TEST_F(LogFile, LimitReachedInsideALineLeavesNoHalfLine) {
    {
        const TFileSizeLimit Limit(25); // two lines of 11 bytes, then 3 bytes of the third
        std::string Error;
        auto Writer = TLogWriter::Open(Path(), Error);
        ASSERT_NE(Writer, nullptr) << Error;
        Writer->Add("line 0001.");
        Writer->Add("line 0002.");
        Writer->Add("line 0003.");
        Writer->Flush();
        EXPECT_EQ(Writer->Failure(), std::strerror(EFBIG));
    }
    EXPECT_EQ(Read(Path()), "line 0001.\nline 0002.\n");

    // A file that ends inside a line, whatever left it so: the next line starts a line.
    { std::ofstream(Path(), std::ios::app) << "half"; }
    std::string Error;
    auto Writer = TLogWriter::Open(Path(), Error);
    ASSERT_NE(Writer, nullptr) << Error;
    Writer->Add("resumed");
    Writer.reset();
    EXPECT_EQ(Read(Path()), "line 0001.\nline 0002.\nhalf\nresumed\n");
}

// A program that has not set SIGXFSZ aside still only loses its log past the limit: the signal
// would end it otherwise.
TEST_F(LogFile, LimitReachedWithoutSigxfszIgnoredStopsOnlyTheLog) {
    const TFileSizeLimit Limit(8);
    const sighandler_t Before = signal(SIGXFSZ, SIG_DFL);
    std::string Error;
    auto Writer = TLogWriter::Open(Path(), Error);
    ASSERT_NE(Writer, nullptr) << Error;
    Writer->Add("more than eight bytes");
    Writer->Flush();
    EXPECT_EQ(Writer->Failure(), std::strerror(EFBIG));
    Writer.reset();
    signal(SIGXFSZ, Before);
    EXPECT_EQ(Read(Path()), "");
}

} // namespace

namespace {

// Lines dropped because the disk fell behind leave a line in the log where they went missing,
// with their number, whether the log goes on after them or ends with them. The writer writes
// into a pipe that the test stops reading, as a disk that does not keep up.
TEST_F(LogFile, DroppedLinesLeaveALineWhereTheyWentMissing) {
    const std::string Fifo = Path("slow.log");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const int Reader = ::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(Reader, 0);
    std::string Error;
    auto Writer = TLogWriter::Open(Fifo, Error, TLogWriter::DefaultRotateBytes, 64 << 10);
    ASSERT_NE(Writer, nullptr) << Error;
    const std::string Filler(1000, 'x');
    int Sent = 0;
    // The pipe takes 64 KiB, the queue 64 KiB more; then lines are dropped.
    while (Writer->DroppedLines() < 3 && Sent < 100000)
        Writer->Add(std::to_string(++Sent) + " " + Filler);
    ASSERT_EQ(Writer->DroppedLines(), 3u);
    std::string Text;
    std::thread Drain([&] { // until the writer closes the pipe
        char Buffer[65536];
        for (;;) {
            const ssize_t Got = ::read(Reader, Buffer, sizeof Buffer);
            if (Got == 0)
                return;
            if (Got > 0)
                Text.append(Buffer, static_cast<size_t>(Got));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    Writer->Flush();
    Writer->Add("after the gap");
    Writer->Add(std::string(200000, 'y')); // longer than the queue takes: dropped at the end
    Writer.reset();                        // the end writes what is queued
    Drain.join();
    ::close(Reader);

    const std::string Gap = "— 记录到文件略去 3 行\nafter the gap\n";
    const size_t At = Text.find(Gap);
    ASSERT_NE(At, std::string::npos) << Text.substr(Text.size() > 300 ? Text.size() - 300 : 0);
    const size_t LineStart = Text.rfind('\n', At) + 1;
    EXPECT_TRUE(Text.substr(0, LineStart).ends_with(std::to_string(Sent - 3) + " " + Filler + "\n"))
        << "the gap's line follows the last line written";
    EXPECT_TRUE(Text.ends_with("— 记录到文件略去 1 行\n")) << Text.substr(Text.size() - 100);
}

} // namespace
