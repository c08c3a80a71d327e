// The capture file on its own: appending, never creating, the lock, and a failing write.

#include "CaptureFileUnit.h"
#include "FileSizeLimit.h"
#include "SysUtilsUnit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Appends bytes to a file in a fresh temporary folder and compares the whole file, or the text of
// the exception, with what is expected. FileName names no file until Write makes one, so a test
// that leaves Write out starts with the file missing. The single appends go through
// AppendToCaptureFile. The parameterized test keeps one TCaptureFile across two appends, changes
// what the name leads to in between, and probes the lock through a second descriptor.
class CaptureFileTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in the string itself, so it needs a writable copy of the
        // path.
        std::string Template =
            (std::filesystem::temp_directory_path() / "velmora-capture-XXXXXX").string();
        ASSERT_NE(mkdtemp(Template.data()), nullptr);
        Dir = Template;
        FileName = Dir + "/Tmp.txt";
    }
    void TearDown() override {
        std::error_code Ignored;
        // The error_code overload reports instead of throwing, so a folder that cannot be removed
        // does not fail the test.
        std::filesystem::remove_all(Dir, Ignored);
    }
    void Write(const std::string& Bytes) {
        // Creates the file or empties an existing one; the stream closes on return, so the bytes
        // are in the file before the code under test opens it.
        std::ofstream File(FileName, std::ios::binary | std::ios::trunc);
        File << Bytes;
    }
    std::string Read() {
        std::ifstream File(FileName, std::ios::binary);
        // A file that cannot be opened reads as an empty string too, so this cannot show that a
        // file is missing.
        return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
    }
    // Gives the text of the Exception that Action raises; an exception of another type passes
    // through and fails the test.
    std::string Message(const std::function<void()>& Action) {
        try {
            Action();
        } catch (const Exception& Error) {
            return Error.what();
        }
        return "no failure";
    }

    std::string Dir;
    std::string FileName;
};

TEST_F(CaptureFileTest, AppendsEveryByteToTheEnd) {
    Write("old");
    // The explicit length keeps the zero byte; without it the string would end after the a.
    AppendToCaptureFile(FileName, std::string("a\0b\xFF", 4));
    AppendToCaptureFile(FileName, "");
    AppendToCaptureFile(FileName, "c");
    // 3 old bytes, then 4 and 1, make 8; the empty append adds none. The literal is split because
    // the c would otherwise be read as part of the hex escape.
    EXPECT_EQ(Read(), std::string("olda\0b\xFF"
                                  "c",
                                  8));
}

TEST_F(CaptureFileTest, MissingFileIsReportedAndNotCreated) {
    EXPECT_EQ(Message([&] { AppendToCaptureFile(FileName, "x"); }),
              "Cannot open file \"" + FileName + "\". No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(FileName));
}

TEST_F(CaptureFileTest, RelativeNameIsReportedWithTheCurrentDirectory) {
    const auto OldDir = std::filesystem::current_path();
    std::filesystem::current_path(Dir);
    // The message is compared only after the old directory is back, since the current directory
    // belongs to the whole process and later tests would inherit the change.
    const std::string Got = Message([] { AppendToCaptureFile("Tmp.txt", "x"); });
    std::filesystem::current_path(OldDir);
    // The current directory is reported with symbolic links resolved, so Dir is made canonical in
    // case the temporary folder is reached through a link.
    EXPECT_EQ(Got, "Cannot open file \"" + std::filesystem::canonical(Dir).string() +
                       "/Tmp.txt\". No such file or directory");
}

TEST_F(CaptureFileTest, FileHeldByAnotherOpenerIsNotWritten) {
    Write("held");
    // flock belongs to the open file description, so this separate open conflicts with the append
    // although both are in one process.
    const int Other = open(FileName.c_str(), O_RDONLY);
    ASSERT_GE(Other, 0);
    ASSERT_EQ(flock(Other, LOCK_EX), 0);
    // The append must fail at once; one that waited for the lock would hang here, as Other is
    // closed only afterwards.
    EXPECT_EQ(Message([&] { AppendToCaptureFile(FileName, "x"); }),
              "Cannot open file \"" + FileName + "\". Resource temporarily unavailable");
    close(Other);
    EXPECT_EQ(Read(), "held");
}

TEST_F(CaptureFileTest, FailedWriteIsReportedAndTakenBack) {
    Write("0123456789");
    std::string Got;
    {
        TFileSizeLimit Limit(100);
        // 10 bytes are there already, so under a limit of 100 a write of 4096 can get 90 bytes in
        // before it fails; those must be gone again below.
        Got = Message([&] { AppendToCaptureFile(FileName, std::string(4096, 'A')); });
    }
    EXPECT_EQ(Got, "Cannot write file \"" + FileName + "\". File too large");
    EXPECT_EQ(Read(), "0123456789");
    // Shows that the next append starts right at the old end, at offset 10.
    AppendToCaptureFile(FileName, "B");
    EXPECT_EQ(Read(), "0123456789B");
}

// A held capture file still follows its name: whatever happened to the name between two moves,
// the second goes where the name leads now, or fails as an open would.
struct TNameChange {
    // Also the suffix of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* What;
    std::function<void(const std::string& FileName)> Change;
    std::string ExpectedFile;  // the file under the name after the second move
    std::string ExpectedError; // the reason of the failed open; empty when the move succeeds
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TNameChange.
void PrintTo(const TNameChange& Change, std::ostream* Out) {
    *Out << Change.What;
}

class HeldCaptureFileTest : public CaptureFileTest,
                            public testing::WithParamInterface<TNameChange> {};

TEST_P(HeldCaptureFileTest, SecondMoveFollowsTheName) {
    Write("0");
    TCaptureFile File(FileName);
    File.Append("1");
    // If the first append did not keep the file, the second would open it by name anyway and the
    // test would prove nothing.
    ASSERT_TRUE(File.Held());
    GetParam().Change(FileName);
    const std::string Got = Message([&] { File.Append("2"); });
    if (!GetParam().ExpectedError.empty()) {
        EXPECT_EQ(Got, "Cannot open file \"" + FileName + "\". " + GetParam().ExpectedError);
        EXPECT_FALSE(File.Held());
        return;
    }
    EXPECT_EQ(Got, "no failure");
    EXPECT_EQ(Read(), GetParam().ExpectedFile);
    // The held file is locked as during a single move, and free again once released.
    const int Other = open(FileName.c_str(), O_RDONLY);
    ASSERT_GE(Other, 0);
    // LOCK_NB turns a refused lock into an immediate error instead of an endless wait.
    EXPECT_NE(flock(Other, LOCK_EX | LOCK_NB), 0);
    File.Release();
    EXPECT_EQ(flock(Other, LOCK_EX | LOCK_NB), 0);
    close(Other);
}

INSTANTIATE_TEST_SUITE_P(
    NameChanges, HeldCaptureFileTest,
    testing::Values(TNameChange{"Unchanged", [](const std::string&) {}, "012", ""},
                    TNameChange{"RenamedAwayAndMadeAnew",
                                [](const std::string& Name) {
                                    // An open descriptor follows the renamed file, so an append
                                    // that did not look at the name again would put its 2 behind
                                    // the 01 in the .old file.
                                    std::filesystem::rename(Name, Name + ".old");
                                    std::ofstream(Name, std::ios::binary) << "new";
                                },
                                "new2", ""},
                    TNameChange{"Deleted",
                                [](const std::string& Name) { std::filesystem::remove(Name); }, "",
                                "No such file or directory"},
                    TNameChange{"ReplacedByADirectory",
                                [](const std::string& Name) {
                                    // A folder cannot be made over an existing file, hence the
                                    // removal first.
                                    std::filesystem::remove(Name);
                                    std::filesystem::create_directory(Name);
                                },
                                "", "Is a directory"}),
    [](const testing::TestParamInfo<TNameChange>& Info) { return std::string(Info.param.What); });

TEST_F(CaptureFileTest, FailedWriteLetsGoOfTheFile) {
    Write("0123456789");
    TCaptureFile File(FileName);
    {
        TFileSizeLimit Limit(100);
        EXPECT_EQ(Message([&] { File.Append(std::string(4096, 'A')); }),
                  "Cannot write file \"" + FileName + "\". File too large");
    }
    EXPECT_FALSE(File.Held());
    EXPECT_EQ(Read(), "0123456789");
}

} // namespace
