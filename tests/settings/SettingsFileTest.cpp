// The settings file as the program holds it: read once, every section read from the same copy
// (the prepared file while the user's own does not exist), and saved in one replace of the
// whole file. The text held in memory is written exactly as the writes one by one would have
// made it, and a cut-short save's temporary files go at the next start.

#include "IniFileUnit.h"
#include "SettingsFileUnit.h"
#include "SettingsTestDir.h"
#include "SysParametersUnit.h"
#include "SysUtilsUnit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TWrite {
    const char* Section;
    const char* Key;
    const char* Value;
};

TEST(IniDocumentTest, WritesGiveTheTextOfTheSameWritesOneByOne) {
    const std::vector<std::string> Texts = {
        "",
        "; only a comment",
        "[Param]\nComName=COM1\nBaudRate=2400\n",
        "\xEF\xBB\xBF[param]\r\ncomname = /dev/ttyUSB0\r\nExtra=keep  me \r\n\r\n[Other]\r\nx=1",
        "top=1\n[Param]\nBaudRate=1\nBaudRate=2\n; note\n\n[Plot]\nOpen=0\n[param]\nLate=1\n",
        "[Traffic]\nOpen=1",
        "[A]\n[B]\nk=v\n[A]\nk=late\n",
        // A byte order mark is one only at the file's start; elsewhere it belongs to its line.
        "[Param]\n\xEF\xBB\xBF"
        "ComName=COM2\nBaudRate=1\n",
    };
    const std::vector<std::vector<TWrite>> Sequences = {
        {{"Param", "ComName", "/dev/ttyACM0"}},
        {{"Param", "ComName", "a"}, {"Param", "BaudRate", "9600"}, {"Param", "Parity", "2"}},
        {{"Plot", "Open", "1"},
         {"Traffic", "Open", "1"},
         {"PLOT", "open", "0"},
         {"Plot", "Format", " text "}},
        {{"New", "K1", "1"},
         {"Other", "K", "\"q\""},
         {"New", "K2", "line\nbreak"},
         {"Param", "Extra", "changed"}},
        {{"A", "k", "1"}, {"B", "k", "2"}, {"A", "j", "3"}, {"C", "x", ""}},
        {{"Traffic", "Open", "0"}, {"Traffic", "LogFile", "/tmp/port.log"}},
    };
    for (const std::string& Text : Texts) {
        for (const std::vector<TWrite>& Writes : Sequences) {
            SCOPED_TRACE(Text);
            TIniDocument Document(Text);
            std::string OneByOne = Text;
            for (const TWrite& W : Writes) {
                Document.SetValue(W.Section, W.Key, W.Value);
                OneByOne = IniDetail::SetValue(OneByOne, W.Section, W.Key, W.Value);
            }
            EXPECT_EQ(Document.Text(), OneByOne);
            const TIniDocument Again(Document.Text());
            for (const std::string Section :
                 {"Param", "param", "Plot", "Traffic", "A", "B", "C", "New", "Other", "None"})
                for (const std::string Key :
                     {"ComName", "BaudRate", "Parity", "Extra", "Open", "Format", "LogFile", "k",
                      "j", "x", "K1", "K2", "K", "Late", "top"}) {
                    SCOPED_TRACE(Section + "." + Key);
                    const auto Expected = IniDetail::FindValue(OneByOne, Section, Key);
                    EXPECT_EQ(Document.FindValue(Section, Key), Expected);
                    EXPECT_EQ(Again.FindValue(Section, Key), Expected);
                }
        }
    }
}

class SettingsFileTest : public SettingsTestDir {
protected:
    std::string Own() const { return (Dir / "Config.ini").string(); }
    std::string Prepared() const { return (Dir / "prepared.ini").string(); }
};

// A TIniFile on the store's file name reads what the store read at its start: the file is not
// read again, whatever happens to it on the disk meanwhile.
TEST_F(SettingsFileTest, TheFileIsReadOnceAtTheStartForEverySection) {
    WriteAll(Own(), "[Param]\nComName=/dev/ttyUSB1\n[Traffic]\nLogFile=/tmp/a.log\n");
    TSysParameters Store(nullptr, Own());
    Store.LoadParams();
    WriteAll(Own(), "[Param]\nComName=changed\n");
    fs::remove(Own());
    EXPECT_EQ(TIniFile(Own()).ReadString("Traffic", "LogFile", ""), "/tmp/a.log");
    EXPECT_EQ(TIniFile(Own()).ReadInteger("Traffic", "Missing", 7), 7);
}

// A lab's prepared Config.ini is what every section reads while the user's own file does not
// exist, not the store's own section alone; once saved, the user's own file is read.
TEST_F(SettingsFileTest, ThePreparedFileIsReadForEverySectionWhileTheUsersOwnDoesNotExist) {
    const std::string Lab = "[Param]\nComName=/dev/ttyUSB3\n[Traffic]\nLogFile=/srv/lab.log\n"
                            "[Lines]\nDTR=0\n[Interface]\nLanguage=en\n";
    WriteAll(Prepared(), Lab);
    TSysParameters Store(nullptr, TSettingsLocation{Own(), "", Prepared()});
    Store.LoadParams();
    EXPECT_EQ(Store.ComName, "/dev/ttyUSB3");
    const TIniFile Section(Own());
    EXPECT_EQ(Section.ReadString("Traffic", "LogFile", ""), "/srv/lab.log");
    EXPECT_EQ(Section.ReadInteger("Lines", "DTR", 1), 0);
    EXPECT_EQ(Section.ReadString("Interface", "Language", ""), "en");

    Store.BeginSave();
    Store.SaveParams();
    TIniFile(Own()).WriteString("Traffic", "LogFile", "/home/me/own.log");
    Store.EndSave();
    EXPECT_EQ(Section.ReadString("Traffic", "LogFile", ""), "/home/me/own.log");
    EXPECT_EQ(Section.ReadInteger("Lines", "DTR", 1), 1) << "the user's own file is read now";
    EXPECT_EQ(ReadAll(Prepared()), Lab) << "the prepared file is never written";
}

// The whole save is one replace: until it ends the file is as it was, then it holds every
// section; a file whose save fails keeps its old content, and the failure names it once.
TEST_F(SettingsFileTest, ASaveOfEverySectionIsOneReplaceOfTheWholeFile) {
    const std::string Before = "[Param]\nComName=old\n";
    WriteAll(Own(), Before);
    TSysParameters Store(nullptr, Own());
    Store.LoadParams();
    struct stat Old {};
    ::stat(Own().c_str(), &Old);
    Store.ComName = "/dev/ttyUSB0";
    Store.BeginSave();
    Store.SaveParams();
    TIniFile(Own()).WriteInteger("Traffic", "Open", 1);
    TIniFile(Own()).WriteString("Plot", "Format", "text");
    EXPECT_EQ(ReadAll(Own()), Before) << "nothing written before the save ends";
    Store.EndSave();
    EXPECT_EQ(ReadAll(Own()), "[Param]\nComName=/dev/ttyUSB0\nBaudRate=2400\nParity=0\n"
                              "[socket]\nport=9999\nheart=1\n[Traffic]\nOpen=1\n"
                              "[Plot]\nFormat=text\n");
    struct stat New {};
    ::stat(Own().c_str(), &New);
    EXPECT_NE(New.st_ino, Old.st_ino) << "a new file took the old one's place";

    fs::remove(Own());
    fs::create_directory(Own()); // the file cannot be written now
    Store.BeginSave();
    TIniFile(Own()).WriteInteger("Traffic", "Open", 0);
    try {
        Store.EndSave();
        FAIL() << "no error";
    } catch (const Exception& Error) {
        EXPECT_EQ(std::string(Error.what()), "Unable to write to " + Own());
    }
}

// Temporary files of our own that a killed save left beside the file go at the next start;
// a fresh one (another copy of the program saving now) and other files stay.
TEST_F(SettingsFileTest, StaleTemporaryFilesOfACutShortSaveAreRemovedAtTheStart) {
    WriteAll(Own(), "[Param]\nComName=x\n");
    const std::vector<std::string> Stale = {"Config.ini.AbC123", "Config.ini.zz9ZZ9"};
    const std::vector<std::string> Kept = {"Config.ini.Fresh1", "Config.ini.AbC12",
                                           "Config.ini.bak123x", "Other.ini.AbC123",
                                           "Config.ini.sendlist.csv"};
    for (const std::string& Name : Stale) {
        WriteAll(Dir / Name, "[Param]\nCom");
        const timespec Times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
        ::utimensat(AT_FDCWD, (Dir / Name).c_str(), Times, 0);
    }
    for (const std::string& Name : Kept) {
        WriteAll(Dir / Name, "keep");
        if (Name != "Config.ini.Fresh1") {
            const timespec Times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
            ::utimensat(AT_FDCWD, (Dir / Name).c_str(), Times, 0);
        }
    }
    fs::create_directory(Dir / "Config.ini.Dir123");
    TSysParameters Store(nullptr, Own());
    Store.LoadParams();
    for (const std::string& Name : Stale)
        EXPECT_FALSE(fs::exists(Dir / Name)) << Name;
    for (const std::string& Name : Kept)
        EXPECT_TRUE(fs::exists(Dir / Name)) << Name;
    EXPECT_TRUE(fs::exists(Dir / "Config.ini.Dir123"));
    EXPECT_EQ(Store.ComName, "x");
}

} // namespace
