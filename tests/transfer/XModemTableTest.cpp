// The XMODEM family and YMODEM engines against each other over a line the test plays, with a
// clock the test moves: no port, no sleep. The line can damage and drop bytes.

#include "LrzszPeer.h"
#include "TransferFilesUnit.h"
#include "XModemUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

// Serves files from memory in the order given, once through. FCurrent points into FFiles, which
// must therefore not change after construction.
class TMemorySource : public ITransferSource {
public:
    struct TFile {
        std::string Name;
        std::vector<unsigned char> Bytes;
    };
    explicit TMemorySource(std::vector<TFile> Files) : FFiles(std::move(Files)) {}
    bool NextFile(std::string& Name, int64_t& Size, int64_t& ModTime) override {
        if (FNext >= FFiles.size())
            return false;
        FCurrent = &FFiles[FNext++];
        Name = FCurrent->Name;
        Size = static_cast<int64_t>(FCurrent->Bytes.size());
        ModTime = 0;
        return true;
    }
    // Needs a file chosen by NextFile and an Offset no greater than its size, as the subtraction
    // is unsigned. The last read comes up short: of 130 bytes, asking for 128 at offset 128 gives
    // 2.
    size_t Read(int64_t Offset, uint8_t* Data, size_t Length) override {
        const size_t Take = std::min(Length, FCurrent->Bytes.size() - static_cast<size_t>(Offset));
        std::copy_n(FCurrent->Bytes.begin() + Offset, Take, Data);
        return Take;
    }

private:
    std::vector<TFile> FFiles;
    size_t FNext = 0;
    TFile* FCurrent = nullptr;
};

// A line between two engines: each direction's bytes, with damage. Time moves by Step ms a
// round, or jumps to the next deadline when the line is idle.
struct TLine {
    // Chances per byte, from 0 to 1. At 0 the kind of damage is off and draws nothing from Random.
    double FlipRate = 0;
    double DropRate = 0;
    std::mt19937 Random{7};
    int Damaged = 0;

    // A byte is either dropped or has one bit flipped, never both, so each damaged byte counts
    // once in Damaged. The sequence of draws depends only on the seed and the traffic, which makes
    // a noisy run repeatable.
    std::vector<uint8_t> Carry(std::vector<uint8_t> Bytes) {
        std::vector<uint8_t> Out;
        std::uniform_real_distribution<double> Chance(0, 1);
        for (uint8_t Byte : Bytes) {
            if (DropRate > 0 && Chance(Random) < DropRate) {
                ++Damaged;
                continue;
            }
            if (FlipRate > 0 && Chance(Random) < FlipRate) {
                Byte ^= static_cast<uint8_t>(1u << (Random() % 8));
                ++Damaged;
            }
            Out.push_back(Byte);
        }
        return Out;
    }
};

// Plays both engines to their end on a simulated clock, giving up after an hour of it. A stall
// thus ends the loop instead of hanging the test, and the caller sees it in the states. With
// Started the engines are already running, and their clock must still stand near 0, where Now
// begins.
void Converse(TTransferEngine& A, TTransferEngine& B, TLine& Line, bool Started = false) {
    const TMs Limit = 3'600'000;
    TMs Now = 0;
    if (!Started) {
        A.Start(Now);
        B.Start(Now);
    }
    while (!(A.Finished() && B.Finished()) && Now < Limit) {
        // Both outputs are taken before either side gets input, so an answer travels in the next
        // round at the earliest.
        auto ToB = Line.Carry(A.TakeOutput());
        auto ToA = Line.Carry(B.TakeOutput());
        if (!ToB.empty())
            B.Input(ToB.data(), ToB.size(), Now);
        if (!ToA.empty())
            A.Input(ToA.data(), ToA.size(), Now);
        // Nothing moved and nothing is waiting to be sent, so only a timeout can bring the talk
        // on: go straight to the earlier deadline. A negative deadline is left out, and with none
        // at all Now reaches Limit and the loop ends.
        if (ToA.empty() && ToB.empty() && !A.HasOutput() && !B.HasOutput()) {
            TMs Next = Limit;
            for (auto* E : {&A, &B})
                if (!E->Finished() && E->Deadline() >= 0)
                    Next = std::min(Next, E->Deadline());
            // The clock must advance even when a deadline has already passed: at 50 with a
            // deadline of 40 it goes to 51.
            Now = std::max(Now + 1, Next);
        } else
            ++Now;
        A.Poll(Now);
        B.Poll(Now);
        // Hands the last bytes of a side that has just ended directly to the other, around
        // Line.Carry, so that noise cannot damage this closing message.
        if (A.Finished() && !B.Finished()) {
            auto Last = A.TakeOutput();
            B.Input(Last.data(), Last.size(), Now);
        }
        if (B.Finished() && !A.Finished()) {
            auto Last = B.TakeOutput();
            A.Input(Last.data(), Last.size(), Now);
        }
    }
}

// The block edges again, and a size long enough to wrap the one-byte block number: 70,000 bytes
// take 547 blocks of 128, which pass 255 twice.
const std::vector<size_t> Sizes{0, 1, 127, 128, 129, 1023, 1024, 1025, 70'000};

std::vector<unsigned char> ContentOf(size_t Size, unsigned Seed) {
    auto Bytes = RandomBytes(Size, Seed);
    // Only the last byte matters, because a 0x1A further in has other data after it.
    if (!Bytes.empty() && Bytes.back() == 0x1A)
        Bytes.back() = 0x1B; // the end of an XMODEM file cannot be told from its padding
    return Bytes;
}

TTransferTimeouts FastTimeouts() {
    return {};
} // the clock is the test's: real values cost nothing

} // namespace

TEST(XModemCrc, KnownValues) {
    const std::string Check = "123456789";
    // 0x31C3 is the published check value of CRC-16/XMODEM for these nine digits.
    EXPECT_EQ(Crc16Xmodem(reinterpret_cast<const uint8_t*>(Check.data()), Check.size()), 0x31C3);
    // The plain sum is 477, or 0x1DD, and its low byte 0xDD is the checksum.
    EXPECT_EQ(XmodemChecksum(reinterpret_cast<const uint8_t*>(Check.data()), Check.size()),
              (0x31 + 0x32 + 0x33 + 0x34 + 0x35 + 0x36 + 0x37 + 0x38 + 0x39) & 0xFF);
}

TEST(XModemEngines, EveryKindAndSizeArrivesWhole) {
    for (auto Kind : {TXModemKind::XModem, TXModemKind::XModemCrc, TXModemKind::XModem1K}) {
        for (size_t Size : Sizes) {
            SCOPED_TRACE("kind " + std::to_string(int(Kind)) + " size " + std::to_string(Size));
            const auto Bytes = ContentOf(Size, static_cast<unsigned>(Size));
            TMemorySource Source({{"f.bin", Bytes}});
            const auto Folder = FreshFolder("table");
            TFolderSink Sink(Folder);
            TXModemSender Sender(Kind, Source, FastTimeouts());
            // XMODEM carries no name, so "f.bin" from the source is not used and the file becomes
            // out.bin. Dropping the padding lets the bytes be compared whole.
            TXModemReceiver Receiver(Kind, Sink, "out.bin", true, FastTimeouts());
            TLine Line;
            Converse(Sender, Receiver, Line);
            ASSERT_EQ(Sender.State(), TTransferState::Succeeded);
            ASSERT_EQ(Receiver.State(), TTransferState::Succeeded);
            EXPECT_EQ(ReadBytes(Folder + "/out.bin"), Bytes);
            // TotalDone has to match the real size, without the padding that filled the last
            // block.
            EXPECT_EQ(Receiver.Progress().TotalDone, static_cast<int64_t>(Size));
            // On a line without damage a retry would mean that a timeout fired or a good block was
            // refused.
            EXPECT_EQ(Sender.Progress().Retries, 0);
        }
    }
}

TEST(XModemEngines, PaddingStaysWithoutDropPadding) {
    const auto Bytes = ContentOf(130, 3);
    TMemorySource Source({{"f.bin", Bytes}});
    const auto Folder = FreshFolder("pad");
    TFolderSink Sink(Folder);
    TXModemSender Sender(TXModemKind::XModemCrc, Source);
    TXModemReceiver Receiver(TXModemKind::XModemCrc, Sink, "out.bin", false);
    TLine Line;
    Converse(Sender, Receiver, Line);
    auto Got = ReadBytes(Folder + "/out.bin");
    // 130 bytes need two blocks of 128, so 256 arrive and the last 126 are padding.
    ASSERT_EQ(Got.size(), 256u);
    EXPECT_TRUE(std::equal(Bytes.begin(), Bytes.end(), Got.begin()));
    EXPECT_TRUE(std::all_of(Got.begin() + 130, Got.end(), [](auto B) { return B == 0x1A; }));
}

TEST(YModemEngines, ABatchOfEverySizeArrivesWhole) {
    std::vector<TMemorySource::TFile> Files;
    for (size_t Size : Sizes)
        Files.push_back(
            {"f" + std::to_string(Size), RandomBytes(Size, static_cast<unsigned>(Size))});
    // The source takes a copy of the list, so Files stays available for the comparison at the end.
    TMemorySource Source(Files);
    const auto Folder = FreshFolder("ybatch");
    TFolderSink Sink(Folder);
    TXModemSender Sender(TXModemKind::YModem, Source);
    TXModemReceiver Receiver(TXModemKind::YModem, Sink);
    TLine Line;
    Converse(Sender, Receiver, Line);
    ASSERT_EQ(Sender.State(), TTransferState::Succeeded);
    ASSERT_EQ(Receiver.State(), TTransferState::Succeeded);
    EXPECT_EQ(Receiver.Progress().Files, static_cast<int>(Files.size()));
    for (const auto& File : Files)
        EXPECT_EQ(ReadBytes(Folder + "/" + File.Name), File.Bytes) << File.Name;
}

// A damaged line: every transfer either completes byte-exact with its retries counted, or
// fails; a failed one leaves no file under the final name.
TEST(YModemEngines, ANoisyLineNeverGivesAWrongFile) {
    int Completed = 0;
    for (unsigned Seed = 1; Seed <= 12; ++Seed) {
        SCOPED_TRACE("seed " + std::to_string(Seed));
        const auto Bytes = RandomBytes(50'000, Seed);
        TMemorySource Source({{"n.bin", Bytes}});
        const auto Folder = FreshFolder("noise");
        TFolderSink Sink(Folder);
        TXModemSender Sender(TXModemKind::YModem, Source);
        TXModemReceiver Receiver(TXModemKind::YModem, Sink);
        TLine Line;
        // Replaces the line's fixed default seed, so that each pass meets different damage but the
        // same damage on every run.
        Line.Random.seed(Seed);
        // For 50,000 bytes these rates mean about 10 flipped and 2 or 3 dropped in one pass:
        // enough to force repeats, yet few enough for most transfers to get through.
        Line.FlipRate = 1.0 / 5000;
        Line.DropRate = 1.0 / 20000;
        Converse(Sender, Receiver, Line);
        if (Receiver.State() == TTransferState::Succeeded) {
            ++Completed;
            EXPECT_EQ(ReadBytes(Folder + "/n.bin"), Bytes);
            // With about a dozen bytes damaged, a transfer without one retry would suggest that
            // the noise never reached the engines.
            EXPECT_GT(Receiver.Progress().Retries + Sender.Progress().Retries, 0);
        } else
            EXPECT_FALSE(std::filesystem::exists(Folder + "/n.bin"));
        // The working file must be gone either way, renamed after success or removed after
        // failure.
        EXPECT_FALSE(std::filesystem::exists(Folder + "/.n.bin.part"));
    }
    // Without this floor the test would also pass if every transfer simply failed. The seeds are
    // fixed, so the count does not vary from run to run.
    EXPECT_GE(Completed, 10);
}

TEST(YModemEngines, ANameThatClimbsOutStaysInTheFolder) {
    const auto Bytes = RandomBytes(300, 9);
    // One name climbs with .. and the other is absolute; both must shrink to their last part, x
    // and y. From climb/a/b the first would otherwise land in climb/x.
    TMemorySource Source({{"../../x", Bytes}, {"/etc/y", Bytes}});
    const auto Folder = FreshFolder("climb/a/b");
    TFolderSink Sink(Folder);
    TXModemSender Sender(TXModemKind::YModem, Source);
    TXModemReceiver Receiver(TXModemKind::YModem, Sink);
    TLine Line;
    Converse(Sender, Receiver, Line);
    ASSERT_EQ(Receiver.State(), TTransferState::Succeeded);
    EXPECT_EQ(ReadBytes(Folder + "/x"), Bytes);
    EXPECT_EQ(ReadBytes(Folder + "/y"), Bytes);
    EXPECT_FALSE(std::filesystem::exists(Folder + "/../../x"));
}

TEST(YModemEngines, UnusableNamesAreRefused) {
    // An empty result means refused. "a/" has nothing after its last slash, and the explicit
    // length 3 keeps the zero byte inside the last name, which would otherwise end at "a".
    for (std::string Name :
         {std::string(".."), std::string("."), std::string("a/"), std::string("a\0b", 3)})
        EXPECT_EQ(TFolderSink::SafeName(Name), "") << Name;
    EXPECT_EQ(TFolderSink::SafeName("dir/fw.bin"), "fw.bin");
    // A backslash separates folders too, so a Windows path also comes down to its last part.
    EXPECT_EQ(TFolderSink::SafeName("C:\\fw.bin"), "fw.bin");
}

// Either answer, the batch goes on with the next file.
TEST(YModemEngines, AnExistingFileWaitsForTheUser) {
    const auto Bytes = RandomBytes(2000, 5);
    const auto Next = RandomBytes(1500, 6);
    for (auto Decision : {TSinkDecision::Overwrite, TSinkDecision::Skip}) {
        const auto Folder = FreshFolder("exists");
        WriteBytes(Folder + "/e.bin", {1, 2, 3});
        TMemorySource Source({{"e.bin", Bytes}, {"f.bin", Next}});
        TFolderSink Sink(Folder);
        TXModemSender Sender(TXModemKind::YModem, Source);
        TXModemReceiver Receiver(TXModemKind::YModem, Sink);
        TLine Line;
        Sender.Start(0);
        Receiver.Start(0);
        // Played by hand because Converse would run on past the question until its time limit.
        // Four exchanges at time 0, with no Poll, are enough for the first file's name to reach
        // the receiver and for the sink to find e.bin there.
        for (int Round = 0; Round < 4; ++Round) {
            auto ToR = Sender.TakeOutput();
            Receiver.Input(ToR.data(), ToR.size(), 0);
            auto ToS = Receiver.TakeOutput();
            Sender.Input(ToS.data(), ToS.size(), 0);
        }
        ASSERT_EQ(Receiver.State(), TTransferState::AwaitingDecision);
        EXPECT_EQ(Receiver.PendingName(), "e.bin");
        Receiver.Decide(Decision, 0);
        // The engines are in mid-transfer, so true keeps Converse from starting them again.
        Converse(Sender, Receiver, Line, true);
        ASSERT_EQ(Receiver.State(), TTransferState::Succeeded);
        const std::vector<unsigned char> Old{1, 2, 3};
        // Skip must leave the old three bytes untouched, and f.bin has to arrive after either
        // answer.
        EXPECT_EQ(ReadBytes(Folder + "/e.bin"), Decision == TSinkDecision::Overwrite ? Bytes : Old);
        EXPECT_EQ(ReadBytes(Folder + "/f.bin"), Next);
    }
}

// Cancelling in each phase: before the first block, in the middle, at the end of a file.
TEST(YModemEngines, CancelInEachPhaseStopsBothSidesWithoutAFile) {
    for (int CancelAfter : {0, 3, 40, 61}) {
        for (bool ReceiverCancels : {false, true}) {
            SCOPED_TRACE("after " + std::to_string(CancelAfter) +
                         (ReceiverCancels ? " receiver" : " sender"));
            const auto Bytes = RandomBytes(60'000, 4);
            TMemorySource Source({{"c.bin", Bytes}});
            const auto Folder = FreshFolder("cancel");
            TFolderSink Sink(Folder);
            TXModemSender Sender(TXModemKind::YModem, Source);
            TXModemReceiver Receiver(TXModemKind::YModem, Sink);
            TMs Now = 0;
            Sender.Start(Now);
            Receiver.Start(Now);
            // The clock moves 1 ms a round and stays under 400 ms, far from the timeouts of
            // seconds, so an ending here comes from the cancel and not from waiting.
            for (int Round = 0; Round < 400 && !(Sender.Finished() && Receiver.Finished());
                 ++Round) {
                // The cancel comes before the round's exchange, so at 0 it happens before a single
                // byte has passed. The cast gives both branches the common base type, as the two
                // engines are different classes.
                if (Round == CancelAfter)
                    (ReceiverCancels ? static_cast<TTransferEngine&>(Receiver) : Sender)
                        .Cancel(Now);
                auto ToR = Sender.TakeOutput();
                Receiver.Input(ToR.data(), ToR.size(), Now);
                auto ToS = Receiver.TakeOutput();
                Sender.Input(ToS.data(), ToS.size(), Now);
                Now += 1;
            }
            EXPECT_EQ(Sender.State(), TTransferState::Failed);
            EXPECT_EQ(Receiver.State(), TTransferState::Failed);
            // The side that cancelled and the side that was told must report different reasons.
            EXPECT_EQ(ReceiverCancels ? Receiver.Failure() : Sender.Failure(),
                      TTransferFailure::Cancelled);
            EXPECT_EQ(ReceiverCancels ? Sender.Failure() : Receiver.Failure(),
                      TTransferFailure::PeerCancelled);
            EXPECT_FALSE(std::filesystem::exists(Folder + "/c.bin"));
            // An empty folder also rules out a leftover working file, which the check on the final
            // name would miss.
            EXPECT_TRUE(std::filesystem::is_empty(Folder));
        }
    }
}

TEST(XModemEngines, TimeOutsFollowTheDescription) {
    TMemorySource Source({{"f", RandomBytes(10, 1)}});
    TXModemSender Sender(TXModemKind::XModemCrc, Source);
    Sender.Start(0);
    // The sender waits 60 s for the receiver's opening byte. The limit is inclusive: one
    // millisecond earlier it still waits, and at 60,000 it gives up.
    EXPECT_EQ(Sender.Deadline(), 60'000);
    Sender.Poll(59'999);
    EXPECT_FALSE(Sender.Finished());
    Sender.Poll(60'000);
    EXPECT_EQ(Sender.Failure(), TTransferFailure::NoStart);

    TMemorySource Source2({{"f", RandomBytes(10, 1)}});
    TXModemSender Sender2(TXModemKind::XModemCrc, Source2);
    Sender2.Start(0);
    const uint8_t Go = 'C';
    Sender2.Input(&Go, 1, 5);
    // Ten bytes still fill a whole block: 3 of header, 128 of padded data and 2 of CRC make 133.
    EXPECT_EQ(Sender2.TakeOutput().size(), 133u);
    EXPECT_EQ(Sender2.Deadline(), 10'005); // 10 s for the block's answer
    TMs Now = 10'005;
    // Polls exactly at each deadline, from 10,005 to 100,005, and gets the block again each time.
    // That uses up the ten retries, so the poll at 110,005 ends the transfer and sends the cancel
    // sequence.
    for (int Retry = 0; Retry < 10; ++Retry, Now += 10'000) {
        Sender2.Poll(Now);
        EXPECT_EQ(Sender2.TakeOutput().size(), 133u);
    }
    Sender2.Poll(Now);
    EXPECT_EQ(Sender2.Failure(), TTransferFailure::NoAnswer);
    EXPECT_EQ(Sender2.TakeOutput(), TTransferEngine::CancelSequence());

    const auto Folder = FreshFolder("start");
    TFolderSink Sink(Folder);
    TXModemReceiver Receiver(TXModemKind::XModem, Sink, "r.bin");
    Receiver.Start(0);
    std::vector<uint8_t> Starts;
    // Steps a second at a time through a line where nobody answers, collecting all that the
    // receiver sends until it gives up by itself.
    for (TMs T = 0; !Receiver.Finished(); T += 1000) {
        Receiver.Poll(T);
        for (auto B : Receiver.TakeOutput())
            Starts.push_back(B);
    }
    // The NAKs fall at 0, 3, 6 and so on up to 57 s, which makes 20. Counting only NAK leaves out
    // other bytes sent at the end.
    EXPECT_EQ(Receiver.Failure(), TTransferFailure::NoStart);
    EXPECT_EQ(std::count(Starts.begin(), Starts.end(), TransferBytes::NAK),
              20); // every 3 s for 60 s
    EXPECT_FALSE(std::filesystem::exists(Folder + "/r.bin"));
}

TEST(XModemEngines, ARepeatedBlockIsKeptOnceAndAnOutOfStepOneEnds) {
    const auto Folder = FreshFolder("dup");
    TFolderSink Sink(Folder);
    TXModemReceiver Receiver(TXModemKind::XModem, Sink, "d.bin");
    Receiver.Start(0);
    // Throws away the opening byte, so that the later comparison sees only the answers to blocks.
    Receiver.TakeOutput();
    // Builds a 128-byte block by hand: start byte, number, its complement, data, checksum. Block 1
    // has the complement 0xFE, and 128 times 'a' (0x61) sums to 12,416, whose low byte is 0x80.
    // The checksum covers only the data, hence the offset of 3.
    auto Block = [](uint8_t Number, uint8_t Fill) {
        std::vector<uint8_t> B{TransferBytes::SOH, Number, static_cast<uint8_t>(0xFF - Number)};
        B.insert(B.end(), 128, Fill);
        B.push_back(XmodemChecksum(B.data() + 3, 128));
        return B;
    };
    auto B1 = Block(1, 'a');
    Receiver.Input(B1.data(), B1.size(), 1);
    // The same block again is what a sender does when it missed the ACK. It must be acknowledged
    // once more, or the sender would keep repeating it, but written only once, so TotalDone stays
    // at 128.
    Receiver.Input(B1.data(), B1.size(), 2);
    EXPECT_EQ(Receiver.TakeOutput(),
              (std::vector<uint8_t>{TransferBytes::ACK, TransferBytes::ACK}));
    EXPECT_EQ(Receiver.Progress().TotalDone, 128);
    // Block 2 is due, so 3 means that a block is lost. Asking again would not bring it back, as
    // the sender has already moved on, and the transfer has to end.
    auto B3 = Block(3, 'c');
    Receiver.Input(B3.data(), B3.size(), 3);
    EXPECT_EQ(Receiver.Failure(), TTransferFailure::OutOfStep);
    EXPECT_FALSE(std::filesystem::exists(Folder + "/d.bin"));
}

// The sink itself: a size beyond the disk's free space, a file that appeared meanwhile, and a
// failed file leave nothing under the final name.
TEST(FolderSink, RefusesWhatWouldNotFitAndNeverReplacesUnasked) {
    const auto Folder = FreshFolder("sink");
    TFolderSink Sink(Folder);
    // 2 to the power of 60 bytes is an exbibyte, beyond a test machine's disk. The refusal must
    // come at Open, before anything is created, which the empty folder confirms.
    EXPECT_EQ(Sink.Open("huge.bin", int64_t{1} << 60, false), TSinkOpen::Failed);
    EXPECT_EQ(Sink.Error(), "磁盘空间不足");
    EXPECT_TRUE(std::filesystem::is_empty(Folder));

    ASSERT_EQ(Sink.Open("late.bin", 3, false), TSinkOpen::Opened);
    const uint8_t Bytes[] = {1, 2, 3};
    ASSERT_TRUE(Sink.Write(Bytes, 3));
    WriteBytes(Folder + "/late.bin", {9}); // another program made it meanwhile
    // Open found the name free, so only a second look in Finish can notice the new file. It must
    // keep the other program's byte 9 and remove its own working file.
    EXPECT_FALSE(Sink.Finish());
    EXPECT_EQ(Sink.Error(), "文件已存在");
    EXPECT_EQ(ReadBytes(Folder + "/late.bin"), std::vector<unsigned char>{9});
    EXPECT_FALSE(std::filesystem::exists(Folder + "/.late.bin.part"));

    // The same sink has to be usable again after the failed Finish. Abandon then drops three
    // written bytes without leaving a final or a working file.
    ASSERT_EQ(Sink.Open("gone.bin", 3, false), TSinkOpen::Opened);
    ASSERT_TRUE(Sink.Write(Bytes, 3));
    Sink.Abandon();
    EXPECT_FALSE(std::filesystem::exists(Folder + "/gone.bin"));
    EXPECT_FALSE(std::filesystem::exists(Folder + "/.gone.bin.part"));
}
