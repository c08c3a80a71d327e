/*
 * Pins down how INI text is searched, changed and written to disk. The first tests work on strings
 * alone: FindValue reads a key, SetValue returns the whole text with one key changed, and
 * ReadIniInteger parses a number. The later ones go through TIniFile and RewriteInPlace on real
 * files and check what a write must preserve: mode, links, a read-only file, and a directory free
 * of leftovers. Most tests are tables whose rows are named by SCOPED_TRACE, so a failure tells
 * which row broke.
 */
#include "IniFileUnit.h"
#include "SettingsTestDir.h"
#include "SysUtilsUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace IniDetail;

namespace {

TEST(IniFindValueTest, ReadingRules) {
    // One text holds all the traps. "top" stands before any section and so belongs to none; "[
    // Param ]" has blanks inside its brackets; [socket] uses CR LF endings; and the last "[param]"
    // repeats the first section in another case, so its key must stay invisible.
    const std::string Ini = "top=1\n"
                            "; comment\n"
                            "[ Param ]\n"
                            "  comname =  COM3  \n"
                            "Empty=\n"
                            "Quoted=\" a b \"\n"
                            "Single='x'\n"
                            "Unmatched=\"x'\n"
                            "Eq=a=b\n"
                            "[socket]\r\n"
                            "port=1234\r\n"
                            "[param]\n"
                            "Late=1\n";
    struct Case {
        const char* Section;
        const char* Key;
        std::optional<std::string> Value;
    } Cases[] = {
        {"Param", "ComName", "COM3"},
        {"PARAM", "COMNAME", "COM3"},
        {"Param", "Empty", ""},
        {"Param", "Quoted", " a b "},
        {"Param", "Single", "x"},
        {"Param", "Unmatched", "\"x'"},
        {"Param", "Eq", "a=b"},
        {"Param", "port", std::nullopt},
        {"socket", "port", "1234"},
        {"Param", "top", std::nullopt},
        {"Param", "Late", std::nullopt}, // only the first section of a name counts
        {"Missing", "ComName", std::nullopt},
        {"Param", "; comment", std::nullopt},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Section) + "/" + C.Key);
        // Compares optionals, so a key with an empty value ("") and a key that is not there
        // (nullopt) are different results.
        EXPECT_EQ(FindValue(Ini, C.Section, C.Key), C.Value);
    }
}

// A longer value is cut, not rejected. In the quoted form the quotes do not count towards the
// limit: 2047 letters come back in both cases.
TEST(IniFindValueTest, TextStopsAt2047Bytes) {
    const std::string Long(3000, 'a');
    EXPECT_EQ(FindValue("[P]\nK=" + Long + "\n", "P", "K"), std::string(2047, 'a'));
    EXPECT_EQ(FindValue("[P]\nK=\"" + Long + "\"", "P", "K"), std::string(2047, 'a'));
}

TEST(IniFindValueTest, ByteOrderMarkIsNotPartOfTheFirstLine) {
    // If the mark were kept, the first line would not begin with a bracket, the section would go
    // unrecognised and the key would not be found.
    EXPECT_EQ(FindValue("\xEF\xBB\xBF[Param]\nComName=COM2\n", "Param", "ComName"), "COM2");
}

// Compares the whole text after the change, so comments, blank lines, the spelling of names and
// the line endings around the changed line are checked along with the value. New lines take the
// ending the file already uses.
TEST(IniSetValueTest, ChangesOnlyWhatItMust) {
    struct Case {
        const char* Name;
        std::string Before;
        const char* Section;
        const char* Key;
        const char* Value;
        std::string After;
    } Cases[] = {
        {"new file", "", "Param", "ComName", "COM1", "[Param]\nComName=COM1\n"},
        {"replace, keep the file's spelling and ending",
         "; c\r\n[param]\r\ncomname = COM3 \r\nx=1\r\n", "Param", "ComName", "COM4",
         "; c\r\n[param]\r\ncomname=COM4\r\nx=1\r\n"},
        {"insert after the section's last entry", "[Param]\nA=1\n\n; about socket\n[socket]\n",
         "Param", "B", "2", "[Param]\nA=1\nB=2\n\n; about socket\n[socket]\n"},
        {"insert under an empty section", "[Param]\n[socket]\nport=1\n", "Param", "B", "2",
         "[Param]\nB=2\n[socket]\nport=1\n"},
        {"last line without ending", "[Param]\nA=1", "Param", "B", "2", "[Param]\nA=1\nB=2\n"},
        {"new section after text without ending", "[Param]\nA=1", "socket", "port", "9",
         "[Param]\nA=1\n[socket]\nport=9\n"},
        {"new section in a CRLF file", "[Param]\r\nA=1\r\n", "socket", "port", "9",
         "[Param]\r\nA=1\r\n[socket]\r\nport=9\r\n"},
        {"value that reading would change is quoted", "", "P", "K", " a", "[P]\nK=\" a\"\n"},
        {"quoted value keeps its quotes", "", "P", "K", "'x'", "[P]\nK=\"'x'\"\n"},
        {"line break cannot start a line", "", "P", "K", "a\r\n[x]", "[P]\nK=a  [x]\n"},
        {"empty value", "[P]\nK=v\n", "P", "K", "", "[P]\nK=\n"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string After = SetValue(C.Before, C.Section, C.Key, C.Value);
        EXPECT_EQ(After, C.After);
        // A value with line breaks cannot read back as written, because each CR and LF is stored
        // as a blank: "a\r\n[x]" becomes "a  [x]". Stored raw, it would open a section of its own.
        if (std::string(C.Value).find_first_of("\r\n") == std::string::npos) {
            EXPECT_EQ(FindValue(After, C.Section, C.Key), C.Value) << "reads back as written";
        }
    }
}

// Hexadecimal takes 0x, 0X or $, so 0x2580 and $2580 are both 9600. Eight hex digits are read as a
// 32-bit pattern, which makes $FFFFFFFF -1, while a decimal number out of range is refused. Blanks
// may lead but not trail.
TEST(IniReadIntegerTest, Forms) {
    struct Case {
        const char* Text;
        std::optional<int32_t> Value;
    } Cases[] = {
        {"9600", 9600},
        {"0x2580", 9600},
        {"0X2580", 9600},
        {"$2580", 9600},
        {"  -12", -12},
        {"+12", 12},
        {"-0x10", -16},
        {"$FFFFFFFF", -1},
        {"-2147483648", INT32_MIN},
        {"fast", std::nullopt},
        {"", std::nullopt},
        {"x2580", std::nullopt},
        {"-x10", std::nullopt},
        {"12 ", std::nullopt},
        {"12abc", std::nullopt},
        {"99999999999", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        int32_t Value = 0;
        bool Ok = ReadIniInteger(C.Text, Value);
        EXPECT_EQ(Ok, C.Value.has_value());
        // Both are tested so that a wrongly accepted text fails the check above without reading an
        // empty optional here.
        if (Ok && C.Value) {
            EXPECT_EQ(Value, *C.Value);
        }
    }
}

using IniFileWriteTest = SettingsTestDir;

// The write goes through the link's name. Putting a new file in that name's place would turn the
// link into a regular file and leave real.ini with the old value.
TEST_F(IniFileWriteTest, ReplaceKeepsModeAndFollowsLinks) {
    const fs::path Real = Dir / "real.ini";
    const fs::path Link = Dir / "Config.ini";
    WriteAll(Real, "[P]\nK=1\n");
    // A mode a newly created file would hardly get by default, so losing it in the rewrite shows.
    ASSERT_EQ(chmod(Real.c_str(), 0640), 0);
    fs::create_symlink(Real, Link);

    TIniFile Ini(Link.string());
    Ini.WriteInteger("P", "K", 2);
    EXPECT_TRUE(fs::is_symlink(Link)) << "the link stays a link";
    EXPECT_EQ(ReadAll(Real), "[P]\nK=2\n");
    struct stat St {};
    ASSERT_EQ(stat(Real.c_str(), &St), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(St.st_mode & 07777, 0640u);
    // The two entries are real.ini and the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator{}), 2)
        << "no temporary file left behind";
}

// Each path fails for a different reason, yet the message is the same and names the path as the
// caller gave it. Afterwards the directory must hold just "plain", unchanged: no temporary file
// and no newly made "missing" folder.
TEST_F(IniFileWriteTest, FailedWriteRaisesAndLeavesNoTrace) {
    WriteAll(Dir / "plain", "x");
    const fs::path Cases[] = {
        Dir,                          // the file name is a directory
        Dir / "plain" / "Config.ini", // its parent is a regular file
        Dir / "missing" / "Config.ini",
    };
    for (const fs::path& Path : Cases) {
        SCOPED_TRACE(Path.string());
        TIniFile Ini(Path.string());
        try {
            Ini.WriteString("P", "K", "v");
            ADD_FAILURE() << "no error";
        } catch (const Exception& E) {
            EXPECT_EQ(std::string(E.what()), "Unable to write to " + Path.string());
        }
    }
    EXPECT_EQ(ReadAll(Dir / "plain"), "x");
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator{}), 1);
}

TEST_F(IniFileWriteTest, ReadOnlyFileInAWritableDirectoryIsNotReplaced) {
    // Root may write anything, so the write runs in a child with an ordinary user's rights.
    const fs::path File = Dir / "Config.ini";
    WriteAll(File, "[P]\nK=1\n");
    ASSERT_EQ(chmod(File.c_str(), 0444), 0);
    // With the directory open to everyone, a new file could be renamed over the old one; the
    // file's own read-only mode is then the only thing that forbids the write.
    ASSERT_EQ(chmod(Dir.c_str(), 0777), 0);
    pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        // The group goes first, since after setuid the process no longer has the right to change
        // it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        try {
            TIniFile(File.string()).WriteInteger("P", "K", 2);
        } catch (const Exception&) {
            // The child leaves with _exit, so it neither returns into the test runner nor runs the
            // exit handlers copied from the parent. Its exit code is the only thing it reports.
            _exit(0);
        }
        _exit(1);
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0) << "1: the write went through, 2: could not drop rights";
    EXPECT_EQ(ReadAll(File), "[P]\nK=1\n");
}

// The first rewrite shrinks the file from 39 bytes to 21; without cutting it, 18 bytes of the old
// text would remain at the end. The second grows it again. A result of 0 means success, otherwise
// it is an errno value.
TEST_F(IniFileWriteTest, RewriteInPlaceFitsTheNewLength) {
    const fs::path File = Dir / "Config.ini";
    const std::string Long = "[Param]\nComName=/dev/ttyUSB0\n; keep me\n";
    const std::string Short = "[Param]\nComName=COM1\n";
    WriteAll(File, Long);
    EXPECT_EQ(RewriteInPlace(File.string(), Long, Short), 0);
    EXPECT_EQ(ReadAll(File), Short);
    EXPECT_EQ(RewriteInPlace(File.string(), Short, Long), 0);
    EXPECT_EQ(ReadAll(File), Long);
}

TEST(IniFileFullDeviceTest, FailedRewriteReportsTheError) {
    // /dev/full takes the open and refuses every byte, like a disk that filled up.
    EXPECT_EQ(RewriteInPlace("/dev/full", "", "[P]\nK=1\n"), ENOSPC);
}

} // namespace
