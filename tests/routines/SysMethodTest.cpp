/*
 * Exercises the TSysMethod routines for text, files and serial port names. Deletion is checked
 * against fixed examples and a slow reference on random texts; appending is checked by reading
 * real files back and by the errno that EInOutError carries. The port scan runs over a small sysfs
 * and device tree built in a temporary directory, so its results don't depend on the machine. Only
 * the last test scans the real system, and it checks no more than that the names it gets exist.
 */
#include "SysMethodDetail.h"
#include "SysMethodUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// Gives each test a fresh directory of its own, so files left by one test can't change another's
// result.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::string Pattern = (fs::temp_directory_path() / "velmora-routines-XXXXXX").string();
        // mkdtemp writes the final name over the X's in the buffer it is given, so Pattern has to
        // be a writable string and is read only afterwards.
        ASSERT_NE(mkdtemp(Pattern.data()), nullptr);
        Dir = Pattern;
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of the teardown.
        std::error_code Error;
        fs::remove_all(Dir, Error);
    }
    static std::string ReadAll(const fs::path& Path) {
        std::ifstream In(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), {});
    }
    static void WriteAll(const fs::path& Path, const std::string& Text) {
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before the next line runs. Opening it this way truncates, so old content is replaced.
        std::ofstream(Path, std::ios::binary) << Text;
    }
    fs::path Dir;
};

// ---- DeleteAllOf

TEST(DeleteAllOfTest, Examples) {
    // Deletion goes on over text that closes up: xaaabbbx becomes xaabbx, then xabx, then xx. In
    // aaa the first aa goes and the single a left over stays.
    struct Case {
        const char* S;
        const char* Sub;
        const char* Expected;
    } Cases[] = {
        {"aabb", "ab", ""},       {"01 02 03", " ", "010203"}, {"01 02 03", "", "01 02 03"},
        {"", "ab", ""},           {"abc", "abcd", "abc"},      {"AbAB", "ab", "AbAB"},
        {"xaaabbbx", "ab", "xx"}, {"ababab", "ab", ""},        {"aaa", "aa", "a"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.S) + " - " + C.Sub);
        EXPECT_EQ(TSysMethod::DeleteAllOf(C.S, C.Sub), C.Expected);
    }
}

// The routine's contract, written the slow and obvious way.
std::string DeleteAllOfFromTheStart(std::string S, const std::string& Sub) {
    // find gives 0 for an empty Sub and erasing nothing changes nothing, so without this return
    // the loop would never end.
    if (Sub.empty())
        return S;
    // Each search starts at 0 again because an erase can join a new match that begins before the
    // place just cut.
    for (size_t At = S.find(Sub); At != std::string::npos; At = S.find(Sub))
        S.erase(At, Sub.size());
    return S;
}

TEST(DeleteAllOfTest, SameAsSearchingAgainFromTheStart) {
    // The fixed seed gives the same texts on every run, so a failing round can be repeated.
    std::mt19937 Random(7);
    auto RandomText = [&](size_t MaxLength) {
        std::string Text(Random() % (MaxLength + 1), 'a');
        // With only a and b to draw from, matches and matches formed by an earlier erase come up
        // often.
        for (char& C : Text)
            C = static_cast<char>('a' + Random() % 2);
        return Text;
    };
    for (int Round = 0; Round < 3000; ++Round) {
        const std::string S = RandomText(14);
        // The length is 0 to 3, so the empty Sub is drawn as well.
        std::string Sub = RandomText(3);
        SCOPED_TRACE(S + " - " + Sub);
        ASSERT_EQ(TSysMethod::DeleteAllOf(S, Sub), DeleteAllOfFromTheStart(S, Sub));
    }
}

// ---- AppendToFile

using AppendToFileTest = TempDir;

TEST_F(AppendToFileTest, AppendsBytesWithoutLineEndings) {
    const fs::path File = Dir / "Tmp.txt";
    TSysMethod::AppendToFile("ab", File.string());
    TSysMethod::AppendToFile("ab", File.string());
    EXPECT_EQ(ReadAll(File), "abab");
    // The length is given because the text starts with a zero byte; built from the bare literal,
    // the string would be empty.
    TSysMethod::AppendToFile(std::string("\0\xFF\r\n", 4), File.string());
    EXPECT_EQ(ReadAll(File), std::string("abab\0\xFF\r\n", 8));
}

TEST_F(AppendToFileTest, EmptyTextCreatesOrLeavesTheFile) {
    const fs::path File = Dir / "Tmp.txt";
    TSysMethod::AppendToFile("", File.string());
    ASSERT_TRUE(fs::exists(File));
    EXPECT_EQ(fs::file_size(File), 0u);
    WriteAll(File, "keep");
    TSysMethod::AppendToFile("", File.string());
    EXPECT_EQ(ReadAll(File), "keep");
}

TEST_F(AppendToFileTest, FailuresCarryTheSystemErrorCode) {
    WriteAll(Dir / "plain", "x");
    // Each path makes the open fail for a different reason, and the errno must come through both
    // as the number and in the message.
    struct Case {
        const char* Name;
        fs::path File;
        int Code;
    } Cases[] = {
        {"a directory", Dir, EISDIR},
        {"parent is a file", Dir / "plain" / "Tmp.txt", ENOTDIR},
        {"parent is missing", Dir / "missing" / "Tmp.txt", ENOENT},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        try {
            TSysMethod::AppendToFile("ab", C.File.string());
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& E) {
            EXPECT_EQ(E.ErrorCode, C.Code);
            EXPECT_EQ(std::string(E.what()),
                      "I/O error " + std::to_string(C.Code) + ": " + strerrordesc_np(C.Code));
        }
    }
}

TEST(AppendToFileDeviceTest, WriteErrorIsReported) {
    try {
        // /dev/full can be opened, but writes to it fail with ENOSPC. The error must therefore be
        // noticed when the bytes are written out, not only at the open.
        TSysMethod::AppendToFile("ab", "/dev/full");
        FAIL() << "no error writing to a full device";
    } catch (const EInOutError& E) {
        EXPECT_EQ(E.ErrorCode, ENOSPC);
    }
}

// ---- GetComPortNames over a made-up sysfs

class ComPortNamesTest : public TempDir {
protected:
    // One tty entry; Driver and Type shape what the kernel would show for it.
    void AddTty(const std::string& Name, bool Device, bool Driver, const char* Type,
                bool Node = true) {
        const fs::path Real = Dir / "devices" / Name;
        fs::create_directories(Real);
        if (Device)
            fs::create_directories(Real / "device");
        // The link lies inside the device directory, so Driver needs Device to be true as well.
        if (Driver)
            fs::create_directory_symlink(Dir / "drivers" / "serial", Real / "device" / "driver");
        // A null Type leaves the attribute out altogether, which is a different case from a type
        // of 0.
        if (Type)
            WriteAll(Real / "type", std::string(Type) + "\n");
        fs::create_directory_symlink(Real, ClassTty() / Name);
        if (Node) {
            std::string NodeName = Name;
            // sysfs can't have a slash in an entry name and shows it as an exclamation mark:
            // serial!ttyX0 stands for the node serial/ttyX0, whose parent directory has to be made
            // first.
            std::replace(NodeName.begin(), NodeName.end(), '!', '/');
            fs::create_directories((DevDir() / NodeName).parent_path());
            WriteAll(DevDir() / NodeName, "");
        }
    }
    void SetUp() override {
        // The base comes first because it sets Dir, from which the other paths are built.
        TempDir::SetUp();
        fs::create_directories(ClassTty());
        fs::create_directories(DevDir());
        fs::create_directories(Dir / "drivers" / "serial");
    }
    fs::path ClassTty() const { return Dir / "class" / "tty"; }
    fs::path DevDir() const { return Dir / "dev"; }
    std::vector<std::string> Scan() const {
        return SysMethodDetail::ComPortNamesUnder(ClassTty().string(), DevDir().string());
    }
};

TEST_F(ComPortNamesTest, NoSerialPortsGiveAnEmptyList) {
    AddTty("tty0", false, false, nullptr);
    AddTty("console", false, false, nullptr);
    EXPECT_TRUE(Scan().empty());
    // A class directory that doesn't exist counts as no ports, not as an error.
    EXPECT_TRUE(SysMethodDetail::ComPortNamesUnder((Dir / "nothing").string(), "/dev").empty());
}

TEST_F(ComPortNamesTest, KeepsRealPortsInNaturalOrder) {
    AddTty("ttyS10", true, true, "4");
    AddTty("ttyS2", true, true, "4");
    AddTty("ttyS1", true, true, "0");              // slot without a UART
    AddTty("ttyS3", true, false, "4");             // no driver bound
    AddTty("tty1", false, false, nullptr);         // virtual console
    AddTty("ttyUSB0", true, true, nullptr);        // USB adapter: no type attribute
    AddTty("ttyACM0", true, true, nullptr, false); // no device node
    AddTty("serial!ttyX0", true, true, nullptr);
    const std::string Dev = DevDir().string();
    // Four of the eight entries remain. The order compares the whole path, so serial/ttyX0 comes
    // before the tty names, and 2 comes before 10 as a number.
    EXPECT_EQ(Scan(), (std::vector<std::string>{Dev + "/serial/ttyX0", Dev + "/ttyS2",
                                                Dev + "/ttyS10", Dev + "/ttyUSB0"}));
}

TEST(NaturalLessTest, OrdersDigitRunsAsNumbers) {
    // ttyS09 and ttyS9 have equal numbers, so the pair pins the tie: the one with the leading zero
    // comes first.
    std::vector<std::string> Names = {"ttyUSB0", "ttyS10", "ttyS9", "ttyS0", "ttyACM1", "ttyS09"};
    std::sort(Names.begin(), Names.end(), SysMethodDetail::NaturalLess);
    EXPECT_EQ(Names, (std::vector<std::string>{"ttyACM1", "ttyS0", "ttyS09", "ttyS9", "ttyS10",
                                               "ttyUSB0"}));
}

TEST(GetComPortNamesTest, ListsOnlyExistingDevicePaths) {
    // With no ports on the machine the loop has no rounds and the test passes.
    for (const std::string& Name : TSysMethod::GetComPortNames()) {
        SCOPED_TRACE(Name);
        EXPECT_EQ(Name.rfind("/dev/", 0), 0u);
        EXPECT_TRUE(fs::exists(Name));
    }
}

} // namespace
