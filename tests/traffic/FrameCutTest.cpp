// Received bytes cut into frames by the line's quiet time, as the reads' times tell it; sends and
// events as rows of their own, in order; the ring's bound.

#include "ConvertUnit.h"
#include "SysUtilsUnit.h"
#include "TrafficRecorderUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int64_t Ms = 1'000'000;
constexpr int64_t Epoch = int64_t{1'797'000'000} * 1'000'000'000; // a wall clock, in ns

// A read that brought bytes from Offset on, at MonoMs (and, for the wall clock, Epoch + MonoMs).
TReadMark ReadAt(uint32_t Offset, double MonoMs, double LastMs = -1) {
    const auto Mono = static_cast<int64_t>(MonoMs * Ms);
    const int64_t Last = LastMs < 0 ? Mono : static_cast<int64_t>(LastMs * Ms);
    return TReadMark{Offset, TCommTime{Epoch + Mono, Mono}, Last};
}

TCommTime At(double MonoMs) {
    const auto Mono = static_cast<int64_t>(MonoMs * Ms);
    return TCommTime{Epoch + Mono, Mono};
}

struct TRow {
    TTrafficDirection Direction;
    std::string Bytes;
    bool operator==(const TRow&) const = default;
};

std::vector<TRow> Rows(const TTrafficRecorder& Recorder) {
    std::vector<TRow> Out;
    for (size_t Index = 0; Index < Recorder.Ring().Size(); ++Index)
        Out.push_back({Recorder.Ring().At(Index).Direction, Recorder.Ring().At(Index).Bytes});
    return Out;
}

TRow In(std::string Bytes) {
    return {TTrafficDirection::Received, std::move(Bytes)};
}

TRow Out(std::string Bytes) {
    return {TTrafficDirection::Sent, std::move(Bytes)};
}

void PrintTo(const TRow& Row, std::ostream* Os) {
    *Os << static_cast<int>(Row.Direction) << ":" << Row.Bytes;
}

struct TBlock {
    std::string Bytes;
    std::vector<TReadMark> Marks;
};

struct TCutCase {
    const char* Name;
    uint32_t GapMs;
    std::vector<TBlock> Blocks;
    std::vector<std::string> Frames;
};

class FrameCut : public testing::TestWithParam<TCutCase> {};

TEST_P(FrameCut, CutsByTheQuietTimeBetweenReads) {
    TTrafficRecorder Recorder;
    Recorder.SetFrameGapMs(GetParam().GapMs);
    for (const TBlock& Block : GetParam().Blocks)
        Recorder.Received(Block.Bytes, Block.Marks.data(), Block.Marks.size());
    EXPECT_TRUE(Recorder.EndQuietFrame(int64_t{100'000} * Ms));
    std::vector<TRow> Expected;
    for (const std::string& Frame : GetParam().Frames)
        Expected.push_back(In(Frame));
    EXPECT_EQ(Rows(Recorder), Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, FrameCut,
    testing::Values(
        // The read thread's block ends 15 ms after its last byte: a 20 ms gap never falls
        // inside one, a shorter one does.
        TCutCase{"ShortPausesInOneBlockStayOneFrame",
                 20,
                 {{"abcdef", {ReadAt(0, 0), ReadAt(2, 10), ReadAt(4, 24)}}},
                 {"abcdef"}},
        TCutCase{"GapInsideOneBlock",
                 3,
                 {{"abcdef", {ReadAt(0, 0, 1), ReadAt(2, 2), ReadAt(4, 6)}}},
                 {"abcd", "ef"}},
        TCutCase{
            "GapMeasuredFromTheLastRead", 3, {{"abcd", {ReadAt(0, 0, 5), ReadAt(2, 7)}}}, {"abcd"}},
        TCutCase{"ContinuesAcrossBlocks",
                 20,
                 {{"ab", {ReadAt(0, 0)}}, {"cd", {ReadAt(0, 19)}}},
                 {"abcd"}},
        TCutCase{
            "GapAcrossBlocks", 20, {{"ab", {ReadAt(0, 0)}}, {"cd", {ReadAt(0, 40)}}}, {"ab", "cd"}},
        TCutCase{"GapOfExactlyTheFrameGapCuts",
                 5,
                 {{"ab", {ReadAt(0, 0)}}, {"cd", {ReadAt(0, 5)}}},
                 {"ab", "cd"}},
        TCutCase{"SeveralFramesInOneBlock",
                 1,
                 {{"aabbcc", {ReadAt(0, 0), ReadAt(2, 3), ReadAt(4, 6)}}},
                 {"aa", "bb", "cc"}}),
    [](const testing::TestParamInfo<TCutCase>& Info) { return std::string(Info.param.Name); });

TEST(FrameCutRows, LongFrameGoesOnInTheNextRowMarked) {
    TTrafficRecorder Recorder;
    const std::string Long(TTrafficRecorder::RowBytes * 2 + 10, 'x');
    const TReadMark Mark = ReadAt(0, 0);
    Recorder.Received(Long, &Mark, 1);
    ASSERT_TRUE(Recorder.EndQuietFrame(Ms * 1000));
    ASSERT_EQ(Recorder.Ring().Size(), 3u);
    EXPECT_EQ(Recorder.Ring().At(0).Bytes.size(), TTrafficRecorder::RowBytes);
    EXPECT_FALSE(Recorder.Ring().At(0).Continued);
    EXPECT_TRUE(Recorder.Ring().At(1).Continued);
    EXPECT_TRUE(Recorder.Ring().At(2).Continued);
    EXPECT_EQ(Recorder.Ring().At(2).Bytes.size(), 10u);
}

TEST(FrameCutRows, SendsAndEventsAreRowsInOrderWithReceivedFrames) {
    TTrafficRecorder Recorder;
    Recorder.Event("opened", At(0));
    Recorder.Sent("\x01\x03", At(1));
    const TReadMark Answer = ReadAt(0, 5);
    Recorder.Received("\x01\x83", &Answer, 1);
    Recorder.Sent("\x01\x06", At(6)); // a send ends the frame being received, whatever the gap
    Recorder.Event("closed", At(7));
    const std::vector<TRow> Expected = {{TTrafficDirection::Event, "opened"},
                                        Out("\x01\x03"),
                                        In("\x01\x83"),
                                        Out("\x01\x06"),
                                        {TTrafficDirection::Event, "closed"}};
    EXPECT_EQ(Rows(Recorder), Expected);
    EXPECT_EQ(Recorder.BytesReceived(), 2u);
    EXPECT_EQ(Recorder.BytesSent(), 4u);
}

// A send written piece by piece: its row holds what the write calls took, joined while nothing
// came between; a piece after an answer goes on in a row of its own; an empty last piece (a send
// cut off) ends the row.
TEST(FrameCutRows, SendPiecesMakeRowsOfWhatWasWritten) {
    struct TPiece {
        std::string Bytes;
        bool First;
        bool Last;
        std::string Answer; // received after the piece, if any
    };
    struct TCase {
        const char* Name;
        std::vector<TPiece> Pieces;
        std::vector<TRow> Expected;
        bool Continued; // the last row goes on from the one before
    };
    const std::vector<TCase> Cases = {
        {"whole in one", {{"abc", true, true, ""}}, {Out("abc")}, false},
        {"pieces joined", {{"ab", true, false, ""}, {"cd", false, true, ""}}, {Out("abcd")}, false},
        {"cut off after a piece",
         {{"ab", true, false, ""}, {"", false, true, ""}},
         {Out("ab")},
         false},
        {"open until something else comes", {{"ab", true, false, ""}}, {Out("ab")}, false},
        {"answer between pieces",
         {{"ab", true, false, "z"}, {"cd", false, true, ""}},
         {Out("ab"), In("z"), Out("cd")},
         true},
        {"cut off after an answer",
         {{"ab", true, false, "z"}, {"", false, true, ""}},
         {Out("ab"), In("z")},
         false},
        {"next send after a cut one",
         {{"ab", true, false, ""}, {"xy", true, true, ""}},
         {Out("ab"), Out("xy")},
         false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTrafficRecorder Recorder;
        double Time = 0;
        uint64_t Sent = 0;
        for (const TPiece& Piece : Case.Pieces) {
            Recorder.SentPiece(Piece.Bytes, At(Time += 1), Piece.First, Piece.Last);
            Sent += Piece.Bytes.size();
            if (!Piece.Answer.empty()) {
                const TReadMark Mark = ReadAt(0, Time += 1);
                Recorder.Received(Piece.Answer, &Mark, 1);
            }
        }
        const TReadMark Late = ReadAt(0, Time + 1000);
        Recorder.Received("end", &Late, 1); // ends a send still open, and stays open itself
        EXPECT_EQ(Rows(Recorder), Case.Expected);
        EXPECT_EQ(Recorder.BytesSent(), Sent);
        if (Case.Continued) {
            EXPECT_TRUE(Recorder.Ring().At(Case.Expected.size() - 1).Continued);
        }
    }
}

TEST(FrameCutRows, IntervalRunsFromTheEndOfTheRowBefore) {
    TTrafficRecorder Recorder;
    Recorder.Sent("q", At(10));
    const TReadMark Answer[] = {ReadAt(0, 13, 14), ReadAt(1, 15, 18)};
    Recorder.Received("ab", Answer, 2);
    Recorder.Sent("r", At(30));
    ASSERT_EQ(Recorder.Ring().Size(), 3u);
    EXPECT_EQ(Recorder.Ring().At(0).GapBeforeNs, -1);
    EXPECT_EQ(Recorder.Ring().At(1).GapBeforeNs, 3 * Ms);
    EXPECT_EQ(Recorder.Ring().At(1).StartRealNs, Epoch + 13 * Ms);
    EXPECT_EQ(Recorder.Ring().At(1).EndMonoNs, 18 * Ms);
    EXPECT_EQ(Recorder.Ring().At(2).GapBeforeNs, 12 * Ms);
}

TEST(FrameCutRows, QuietFrameEndsOnlyAfterTheGapWithNothingReadSince) {
    TTrafficRecorder Recorder;
    const TReadMark Mark = ReadAt(0, 0, 2);
    Recorder.Received("ab", &Mark, 1);
    ASSERT_EQ(Recorder.OpenFrameEnd(), 22 * Ms);
    EXPECT_FALSE(Recorder.EndQuietFrame(21 * Ms));
    // Bytes read at 15 ms are on their way to the owner thread: they may still join the frame.
    EXPECT_FALSE(Recorder.EndQuietFrame(30 * Ms, 15 * Ms));
    EXPECT_EQ(Recorder.Ring().Size(), 0u);
    ASSERT_NE(Recorder.OpenFrame(), nullptr);
    EXPECT_TRUE(Recorder.EndQuietFrame(22 * Ms, 2 * Ms));
    EXPECT_EQ(Recorder.OpenFrame(), nullptr);
    EXPECT_EQ(Rows(Recorder), std::vector<TRow>{In("ab")});
}

TEST(FrameCutRows, ListenersHearOfEveryRowAsItIsKept) {
    struct TListener : ITrafficListener {
        std::vector<std::string> Heard;
        void FrameClosed(const TTrafficFrame& Frame) override { Heard.push_back(Frame.Bytes); }
    } Listener;
    TTrafficRecorder Recorder;
    Recorder.AddListener(&Listener);
    const TReadMark Mark = ReadAt(0, 0);
    Recorder.Received("ab", &Mark, 1);
    EXPECT_TRUE(Listener.Heard.empty()); // still open
    Recorder.Sent("s", At(1));
    Recorder.RemoveListener(&Listener);
    Recorder.Sent("t", At(2));
    EXPECT_EQ(Listener.Heard, (std::vector<std::string>{"ab", "s"}));
}

std::string Hex(const char* Text) {
    const TBytes Data = HexToBytes(Text);
    return std::string(Data.begin(), Data.end());
}

// A read thread that wakes late brings two frames in one read: with Modbus RTU they are cut
// apart, each later one starting at that read; without it the bytes stay one frame, as before.
TEST(FrameCutModbus, FramesThatOneReadBroughtTogetherAreCutApart) {
    const std::string Answer = Hex("01 03 04 00 00 00 00 FA 33");
    const std::string Second = Hex("01 03 02 00 00 B8 44");
    const std::string Exception = Hex("01 83 02 C0 F1");
    for (const bool Modbus : {true, false}) {
        SCOPED_TRACE(Modbus);
        TTrafficRecorder Recorder;
        Recorder.SetModbus(Modbus);
        Recorder.SetFrameGapMs(5);
        Recorder.SetLineShape(9600, 10); // a Modbus gap of 3.6 ms
        // The answer's first bytes in one read; its end and two more frames in a read 1 ms on.
        const TReadMark First = ReadAt(0, 10);
        Recorder.Received(Answer.substr(0, 5), &First, 1);
        const TReadMark Late = ReadAt(0, 11);
        Recorder.Received(Answer.substr(5) + Second + Exception, &Late, 1);
        Recorder.EndOpenFrame();
        if (!Modbus) {
            EXPECT_EQ(Rows(Recorder), std::vector<TRow>{In(Answer + Second + Exception)});
            continue;
        }
        ASSERT_EQ(Rows(Recorder), (std::vector<TRow>{In(Answer), In(Second), In(Exception)}));
        const TFrameRing& Ring = Recorder.Ring();
        EXPECT_EQ(Ring.At(0).StartMonoNs, 10 * Ms);
        EXPECT_EQ(Ring.At(0).EndMonoNs, 11 * Ms);
        for (const size_t Row : {1, 2}) {
            EXPECT_EQ(Ring.At(Row).StartMonoNs, 11 * Ms);
            EXPECT_EQ(Ring.At(Row).StartRealNs, Epoch + 11 * Ms);
            EXPECT_EQ(Ring.At(Row).GapBeforeNs, 0);
        }
    }
}

// A frame complete in its own read, and the next one close behind it within the gap: the first
// ends where its own read did.
TEST(FrameCutModbus, FrameCompleteBeforeTheReadEndsWhereItsReadDid) {
    TTrafficRecorder Recorder;
    Recorder.SetModbus(true);
    Recorder.SetLineShape(9600, 10);
    const TReadMark First = ReadAt(0, 10, 10.5);
    Recorder.Received(Hex("01 06 00 01 12 34 D5 7D"), &First, 1);
    const TReadMark Next = ReadAt(0, 12);
    Recorder.Received(Hex("01 06 00 01"), &Next, 1);
    Recorder.EndOpenFrame();
    ASSERT_EQ(Rows(Recorder),
              (std::vector<TRow>{In(Hex("01 06 00 01 12 34 D5 7D")), In(Hex("01 06 00 01"))}));
    EXPECT_EQ(Recorder.Ring().At(0).EndMonoNs, int64_t{10'500'000});
    EXPECT_EQ(Recorder.Ring().At(1).StartMonoNs, 12 * Ms);
    EXPECT_EQ(Recorder.Ring().At(1).GapBeforeNs, int64_t{1'500'000});
}

TEST(FrameRing, KeepsTheNewestRowsAndCountsTheDropped) {
    TTrafficRecorder Recorder(TFrameRing::LeastLimit);
    for (int Index = 0; Index < 1500; ++Index)
        Recorder.Sent(std::to_string(Index), At(Index));
    const TFrameRing& Ring = Recorder.Ring();
    EXPECT_EQ(Ring.Size(), TFrameRing::LeastLimit);
    EXPECT_EQ(Ring.Dropped(), 500u);
    EXPECT_EQ(Ring.FirstSerial(), 500u);
    EXPECT_EQ(Ring.At(0).Bytes, "500");
    EXPECT_EQ(Ring.AtSerial(1499).Bytes, "1499");
    Recorder.Ring().SetLimit(10); // below the least: the least
    EXPECT_EQ(Ring.Limit(), TFrameRing::LeastLimit);
    Recorder.Clear();
    EXPECT_EQ(Ring.Size(), 0u);
    EXPECT_EQ(Ring.Dropped(), 500u);      // cleared rows are not dropped ones
    EXPECT_EQ(Ring.FirstSerial(), 1500u); // and their numbers are not used again
}

// Rows of many bytes (a stream at line rate) are bounded by the bytes they hold, not only by
// their number; raising the rows raises the bytes allowed with them.
TEST(FrameRing, KeepsAtMostTheBytesAllowedAndAlwaysTheNewestRow) {
    TFrameRing Ring(TFrameRing::LeastLimit, TFrameRing::LeastByteLimit);
    ASSERT_EQ(Ring.BytesAllowed(), TFrameRing::LeastByteLimit);
    const size_t Row = 10 << 10;
    for (int Index = 0; Index < 20; ++Index) {
        TTrafficFrame Frame;
        Frame.Bytes.assign(Row, static_cast<char>('a' + Index));
        Ring.Append(std::move(Frame));
        EXPECT_LE(Ring.Bytes(), Ring.BytesAllowed());
    }
    const size_t Fit = TFrameRing::LeastByteLimit / Row; // 6 rows of 10 KiB in 64 KiB
    EXPECT_EQ(Ring.Size(), Fit);
    EXPECT_EQ(Ring.Dropped(), 20 - Fit);
    EXPECT_EQ(Ring.Bytes(), Fit * Row);
    EXPECT_EQ(Ring.At(0).Bytes[0], static_cast<char>('a' + 20 - Fit));

    TTrafficFrame Huge; // more than the ring may hold: it stays, alone
    Huge.Bytes.assign(TFrameRing::LeastByteLimit + 1, 'z');
    Ring.Append(std::move(Huge));
    EXPECT_EQ(Ring.Size(), 1u);
    EXPECT_EQ(Ring.Bytes(), TFrameRing::LeastByteLimit + 1);

    Ring.SetLimit(TFrameRing::DefaultLimit); // the default rows: the byte limit alone
    EXPECT_EQ(Ring.BytesAllowed(), TFrameRing::LeastByteLimit);
    Ring.SetLimit(1'000'000); // more rows: room for them
    EXPECT_EQ(Ring.BytesAllowed(), 1'000'000 * TFrameRing::AverageRowBytes);
    Ring.SetByteLimit(size_t{64} << 20); // or the byte limit, when that is more
    EXPECT_EQ(Ring.BytesAllowed(), size_t{64} << 20);
    Ring.SetByteLimit(1); // below the least: the least
    EXPECT_EQ(Ring.ByteLimit(), TFrameRing::LeastByteLimit);
    Ring.Clear();
    EXPECT_EQ(Ring.Bytes(), 0u);
}

TEST(FrameRing, LoweringALimitDropsTheOldestAtOnce) {
    TFrameRing Ring(TFrameRing::LeastLimit, size_t{1} << 20);
    for (int Index = 0; Index < 8; ++Index) {
        TTrafficFrame Frame;
        Frame.Bytes.assign(size_t{64} << 10, 'x');
        Ring.Append(std::move(Frame));
    }
    ASSERT_EQ(Ring.Size(), 8u);
    Ring.SetByteLimit(size_t{128} << 10);
    EXPECT_EQ(Ring.Size(), 2u);
    EXPECT_EQ(Ring.Dropped(), 6u);
    EXPECT_EQ(Ring.FirstSerial(), 6u);
}

// A frame built by appending reads is kept at its own size, not at what its string grew to.
TEST(FrameRing, AStreamKeepsItsBytesNotItsGrowth) {
    TTrafficRecorder Recorder;
    const std::string Read(1500, 'r');
    const TCommTime Start = At(0);
    for (int Index = 0; Index < 4000; ++Index) { // 6 MB with no quiet between the reads
        TCommTime When = Start;
        When.MonoNs += Index * 100'000;
        const TReadMark Mark{0, When, When.MonoNs};
        Recorder.Received(Read, &Mark, 1);
    }
    Recorder.EndOpenFrame();
    const TFrameRing& Ring = Recorder.Ring();
    EXPECT_LE(Ring.Bytes(), Ring.BytesAllowed());
    EXPECT_GT(Ring.Dropped(), 0u);
    EXPECT_EQ(Recorder.BytesReceived(), 4000u * Read.size()); // counted whatever was dropped
    size_t Held = 0;
    for (size_t Index = 0; Index < Ring.Size(); ++Index) {
        Held += Ring.At(Index).Bytes.size();
        EXPECT_LE(Ring.At(Index).Bytes.capacity(), Ring.At(Index).Bytes.size() * 5 / 4);
    }
    EXPECT_EQ(Held, Ring.Bytes());
}

TEST(FrameGap, SetByTheUserOrByTheModbusLine) {
    TTrafficRecorder Recorder;
    EXPECT_EQ(Recorder.FrameGapUs(), 20'000u);
    Recorder.SetFrameGapMs(0);
    EXPECT_EQ(Recorder.FrameGapMs(), 1u);
    Recorder.SetFrameGapMs(20'000);
    EXPECT_EQ(Recorder.FrameGapMs(), 10'000u);
    Recorder.SetModbus(true);
    Recorder.SetLineShape(9600, 10);
    EXPECT_EQ(Recorder.FrameGapUs(), 3646u); // 3.5 × 10 bits at 9600 baud
    Recorder.SetLineShape(115200, 10);
    EXPECT_EQ(Recorder.FrameGapUs(), 1750u);
}

} // namespace
