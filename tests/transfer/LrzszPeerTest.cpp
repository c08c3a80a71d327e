// The engines against lrzsz's programs on a socket pair: Velmora's sender to rx and rb, its
// receiver from sx and sb; every size byte-exact.

#include "LrzszPeer.h"
#include "TransferFilesUnit.h"
#include "TransferPumpUnit.h"
#include "XModemUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {
// One below, at and one above the 128-byte and 1024-byte block lengths, with an empty file, a
// single byte and a mebibyte at the ends.
const std::vector<size_t> Sizes{0, 1, 127, 128, 129, 1023, 1024, 1025, 1 << 20};

// Gives content that never ends in 0x1A, the XMODEM padding byte: a receiver that strips padding
// would take a real final 0x1A with it, and the comparison would fail. The seed follows from the
// size, so a failing case repeats exactly.
std::vector<unsigned char> XContent(size_t Size) {
    auto Bytes = RandomBytes(Size, static_cast<unsigned>(Size) + 11);
    if (!Bytes.empty() && Bytes.back() == 0x1A)
        Bytes.back() = 0;
    return Bytes;
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body,
// before a peer is started.
#define NEED_LRZSZ()                                                                               \
    if (!HaveLrzsz())                                                                              \
    GTEST_SKIP() << "lrzsz is not installed"

struct TXCase {
    TXModemKind Kind;
    std::vector<std::string> SenderOptions;   // sx's
    std::vector<std::string> ReceiverOptions; // rx's
};
// In XMODEM the receiver picks the check with its opening byte, so -c goes to rx, while the sender
// picks the block length, so -k goes to sx.
const std::vector<TXCase> XCases{{TXModemKind::XModem, {}, {}},
                                 {TXModemKind::XModemCrc, {}, {"-c"}},
                                 {TXModemKind::XModem1K, {"-k"}, {"-c"}}};
} // namespace

// rx and rb wait a second after each EOT before they answer it, so the cases run side by side.
TEST(LrzszPeer, VelmoraSendsXmodemToRx) {
    NEED_LRZSZ();
    std::vector<std::thread> Cases;
    int Index = 0;
    for (const auto& Case : XCases) {
        for (size_t Size : Sizes) {
            if (Size == 0)
                continue; // XMODEM cannot carry an empty file to rx: it would make no file
            if (Size > 65536 && Case.Kind != TXModemKind::XModem1K)
                continue; // a mebibyte in 128-byte blocks only costs time
            // Index is captured by value and names the folder. Seven sizes for each of the first
            // two kinds and eight for the 1K kind make 22 threads, and no two may share a folder,
            // since FreshFolder deletes what it finds.
            Cases.emplace_back([Case, Size, Index] {
                const std::string Trace =
                    "kind " + std::to_string(int(Case.Kind)) + " size " + std::to_string(Size);
                const auto Folder = FreshFolder("to-rx" + std::to_string(Index));
                const auto Bytes = XContent(Size);
                WriteBytes(Folder + "/src.bin", Bytes);
                auto Options = Case.ReceiverOptions;
                // XMODEM carries no file name, so rx has to be told one.
                Options.insert(Options.end(), {"-b", "got.bin"});
                TLrzszPeer Rx("rx", Options, Folder);
                TFileListSource Source({Folder + "/src.bin"});
                TXModemSender Sender(Case.Kind, Source);
                EXPECT_EQ(RunOnFd(Sender, Rx.Fd(), 30'000), TTransferState::Succeeded) << Trace;
                // Waiting for rx to exit comes before reading got.bin, so that its output is
                // complete on disk.
                EXPECT_EQ(Rx.Wait(10'000), 0) << Trace << Rx.Errors();
                auto Got = ReadBytes(Folder + "/got.bin");
                // rx knows no size: it keeps the padding of the last block.
                ASSERT_GE(Got.size(), Size) << Trace;
                // std::equal reads as many bytes from Got as Bytes holds, so the size check above
                // has to end the case first when Got is shorter.
                EXPECT_TRUE(std::equal(Bytes.begin(), Bytes.end(), Got.begin())) << Trace;
                // For example, 129 bytes in 128-byte blocks arrive as 256, and the last 127 must
                // all be padding.
                EXPECT_TRUE(std::all_of(Got.begin() + static_cast<long>(Size), Got.end(),
                                        [](auto B) { return B == 0x1A; }))
                    << Trace;
            });
            ++Index;
        }
    }
    // Destroying a thread that was not joined would terminate the whole test program.
    for (auto& Case : Cases)
        Case.join();
}

TEST(LrzszPeer, VelmoraReceivesXmodemFromSx) {
    NEED_LRZSZ();
    for (const auto& Case : XCases) {
        for (size_t Size : Sizes) {
            if (Size == 0 || (Size > 65536 && Case.Kind != TXModemKind::XModem1K))
                continue;
            SCOPED_TRACE("kind " + std::to_string(int(Case.Kind)) + " size " +
                         std::to_string(Size));
            // These cases run one after another, so they can share two folder names that are
            // emptied each time.
            const auto Folder = FreshFolder("from-sx");
            const auto Bytes = XContent(Size);
            WriteBytes(Folder + "/src.bin", Bytes);
            auto Options = Case.SenderOptions;
            Options.insert(Options.end(), {"-b", "src.bin"});
            TLrzszPeer Sx("sx", Options, Folder);
            const auto Into = FreshFolder("from-sx-into");
            TFolderSink Sink(Into);
            // The test supplies the name, as XMODEM sends none. With true the receiver drops the
            // padding, so the file can be compared whole, unlike what rx writes.
            TXModemReceiver Receiver(Case.Kind, Sink, "got.bin", true);
            ASSERT_EQ(RunOnFd(Receiver, Sx.Fd(), 30'000), TTransferState::Succeeded) << Sx.Errors();
            EXPECT_EQ(Sx.Wait(10'000), 0) << Sx.Errors();
            EXPECT_EQ(ReadBytes(Into + "/got.bin"), Bytes);
        }
    }
}

TEST(LrzszPeer, VelmoraSendsAYmodemBatchToRb) {
    NEED_LRZSZ();
    const int Batches = static_cast<int>(Sizes.size()) - 1; // the empty file rides with another
    std::vector<std::thread> Runs;
    for (int Batch = 0; Batch < Batches; ++Batch) {
        Runs.emplace_back([Batch, Batches] {
            const auto Folder = FreshFolder("to-rb" + std::to_string(Batch));
            std::vector<std::string> Paths;
            std::vector<size_t> Mine;
            // Stepping by 8 through nine sizes gives batch 0 the indexes 0 and 8, the empty file
            // and the mebibyte; batches 1 to 7 get one size each.
            for (size_t I = static_cast<size_t>(Batch); I < Sizes.size(); I += Batches) {
                Mine.push_back(Sizes[I]);
                Paths.push_back(Folder + "/f" + std::to_string(Sizes[I]));
                // YMODEM sends the file's size along with its name, so plain random content will
                // do here, even when it ends in 0x1A.
                WriteBytes(Paths.back(), RandomBytes(Sizes[I], static_cast<unsigned>(Sizes[I])));
            }
            const auto Into = FreshFolder("to-rb-into" + std::to_string(Batch));
            TLrzszPeer Rb("rb", {"-b"}, Into);
            TFileListSource Source(Paths);
            TXModemSender Sender(TXModemKind::YModem, Source);
            EXPECT_EQ(RunOnFd(Sender, Rb.Fd(), 60'000), TTransferState::Succeeded);
            EXPECT_EQ(Rb.Wait(10'000), 0) << Rb.Errors();
            EXPECT_EQ(Sender.Progress().Files, static_cast<int>(Mine.size()));
            for (size_t Size : Mine)
                EXPECT_EQ(ReadBytes(Into + "/f" + std::to_string(Size)),
                          RandomBytes(Size, static_cast<unsigned>(Size)))
                    << Size;
        });
    }
    for (auto& Run : Runs)
        Run.join();
}

TEST(LrzszPeer, VelmoraReceivesAYmodemBatchFromSb) {
    NEED_LRZSZ();
    const auto Folder = FreshFolder("from-sb");
    std::vector<std::string> Arguments{"-b"};
    for (size_t Size : Sizes) {
        Arguments.push_back("f" + std::to_string(Size));
        // Arguments.back() is the name just added. sb runs in Folder, so the same relative name
        // leads it to this file.
        WriteBytes(Folder + "/" + Arguments.back(), RandomBytes(Size, static_cast<unsigned>(Size)));
    }
    TLrzszPeer Sb("sb", Arguments, Folder);
    const auto Into = FreshFolder("from-sb-into");
    TFolderSink Sink(Into);
    TXModemReceiver Receiver(TXModemKind::YModem, Sink);
    ASSERT_EQ(RunOnFd(Receiver, Sb.Fd(), 60'000), TTransferState::Succeeded) << Sb.Errors();
    EXPECT_EQ(Sb.Wait(10'000), 0) << Sb.Errors();
    EXPECT_EQ(Receiver.Progress().Files, static_cast<int>(Sizes.size()));
    for (size_t Size : Sizes)
        EXPECT_EQ(ReadBytes(Into + "/f" + std::to_string(Size)),
                  RandomBytes(Size, static_cast<unsigned>(Size)))
            << Size;
}

// sb sends a name that climbs out of the folder; Velmora keeps only its last part.
TEST(LrzszPeer, AClimbingYmodemNameFromSbStaysInTheFolder) {
    NEED_LRZSZ();
    // Two levels deep, so that ../../x leads to climb-src/x. On the receiving side the same path
    // would lead to climb-into/x, still under the test's own root, where the last check looks for
    // it.
    const auto Folder = FreshFolder("climb-src/a/b");
    WriteBytes(Folder + "/../../x", RandomBytes(500, 1));
    // With -f sb sends the path as given; without it the name would arrive already cut to its last
    // part.
    TLrzszPeer Sb("sb", {"-b", "-f", "../../x"}, Folder);
    const auto Into = FreshFolder("climb-into/a/b");
    TFolderSink Sink(Into);
    TXModemReceiver Receiver(TXModemKind::YModem, Sink);
    ASSERT_EQ(RunOnFd(Receiver, Sb.Fd(), 30'000), TTransferState::Succeeded) << Sb.Errors();
    EXPECT_EQ(ReadBytes(Into + "/x"), RandomBytes(500, 1));
    EXPECT_FALSE(std::filesystem::exists(Into + "/../../x"));
}

// Cancelling Velmora's side mid-file ends lrzsz's side too, and leaves no file behind here.
TEST(LrzszPeer, CancelMidFileEndsTheOtherSide) {
    NEED_LRZSZ();
    const auto Folder = FreshFolder("cancel-sb");
    WriteBytes(Folder + "/big", RandomBytes(1 << 20, 2));
    TLrzszPeer Sb("sb", {"-b", "big"}, Folder);
    const auto Into = FreshFolder("cancel-sb-into");
    TFolderSink Sink(Into);
    TXModemReceiver Receiver(TXModemKind::YModem, Sink);
    // Fires once more than 100,000 of the 1,048,576 bytes are done, about a tenth of the file. The
    // check for Finished keeps it from cancelling an engine that has already ended.
    auto CancelHalfWay = [](TTransferEngine& E) {
        if (!E.Finished() && E.Progress().FileDone > 100'000)
            E.Cancel(TransferNow());
    };
    EXPECT_EQ(RunOnFd(Receiver, Sb.Fd(), 30'000, CancelHalfWay), TTransferState::Failed);
    EXPECT_EQ(Receiver.Failure(), TTransferFailure::Cancelled);
    // Any exit status will do, since a cancelled program may report failure; -1 would mean that it
    // was still running after ten seconds.
    EXPECT_NE(Sb.Wait(10'000), -1) << "sb went on";
    EXPECT_TRUE(std::filesystem::is_empty(Into));

    WriteBytes(Folder + "/big", RandomBytes(1 << 20, 2));
    const auto Into2 = FreshFolder("cancel-rb-into");
    TLrzszPeer Rb("rb", {"-b"}, Into2);
    TFileListSource Source({Folder + "/big"});
    TXModemSender Sender(TXModemKind::YModem, Source);
    EXPECT_EQ(RunOnFd(Sender, Rb.Fd(), 30'000, CancelHalfWay), TTransferState::Failed);
    EXPECT_NE(Rb.Wait(10'000), -1) << "rb went on";
    // rb may leave a partial file behind, so only one of full length is ruled out. The test for
    // existence comes first because file_size throws on a missing path.
    EXPECT_FALSE(std::filesystem::exists(Into2 + "/big") &&
                 std::filesystem::file_size(Into2 + "/big") == (1u << 20));
}
