/*
 * Checks how TSysParameters turns an ini file into fields and back. Several cases write Config.ini
 * in the test's own directory, read it through Load, which builds a fresh store each time, and
 * compare the fields. Those that save then compare the text on disk or load it again, so nothing
 * kept in memory can hide a bad write.
 */
#include "SettingsTestDir.h"
#include "SysParametersUnit.h"
#include "SysUtilsUnit.h"

#include <QPointer>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SysParametersTest : public SettingsTestDir {
protected:
    std::unique_ptr<TSysParameters> Load() {
        auto Store = std::make_unique<TSysParameters>(nullptr, Path().string());
        Store->LoadParams();
        return Store;
    }
    fs::path Path() const { return Dir / "Config.ini"; }
};

TEST_F(SysParametersTest, WithoutAFileDefaultsAreLoadedAndSavedInTableOrder) {
    auto Store = Load();
    EXPECT_EQ(Store->ComName, "COM1");
    EXPECT_EQ(Store->BaudRate, 2400);
    EXPECT_EQ(Store->Parity, 0);
    EXPECT_EQ(Store->SocketPort, 9999);
    EXPECT_EQ(Store->SocketHeart, 1);
    EXPECT_FALSE(fs::exists(Path())) << "loading never creates the file";

    Store->SaveParams();
    EXPECT_EQ(ReadAll(Path()), "[Param]\nComName=COM1\nBaudRate=2400\nParity=0\n"
                               "[socket]\nport=9999\nheart=1\n");
}

// Before LoadParams the fields are empty and zero, neither COM7 from the file nor the defaults
// COM1 and 2400.
TEST_F(SysParametersTest, ConstructionReadsAndCreatesNothing) {
    WriteAll(Path(), "[Param]\nComName=COM7\n");
    TSysParameters Store(nullptr, Path().string());
    EXPECT_EQ(Store.ComName, "");
    EXPECT_EQ(Store.BaudRate, 0);
    TSysParameters Missing(nullptr, (Dir / "none.ini").string());
    EXPECT_FALSE(fs::exists(Dir / "none.ini"));
}

// Text that is no number, such as "fast" or "x2580", gives the default 2400, while a negative
// number is kept. Both 0x and $ mark hexadecimal: $2580 is 2*4096 + 5*256 + 8*16 = 9600.
TEST_F(SysParametersTest, IntegerValues) {
    struct Case {
        const char* Text;
        int32_t BaudRate;
    } Cases[] = {
        {"0x2580", 9600}, {"$2580", 9600}, {"fast", 2400},  {"", 2400},
        {" 9600 ", 9600}, {"-300", -300},  {"x2580", 2400}, {"\"19200\"", 19200},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        WriteAll(Path(), std::string("[Param]\nBaudRate=") + C.Text + "\n");
        EXPECT_EQ(Load()->BaudRate, C.BaudRate);
    }
}

// 258 is 0x102, whose low byte is 2, and -1 has all bits set, so its low byte is 255; the save
// writes the reduced value, not the text that was read.
TEST_F(SysParametersTest, ParityKeepsItsLowByte) {
    struct Case {
        const char* Text;
        int Parity;
        const char* Saved;
    } Cases[] = {{"258", 2, "Parity=2\n"}, {"-1", 255, "Parity=255\n"}, {"4", 4, "Parity=4\n"}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        WriteAll(Path(), std::string("[Param]\nParity=") + C.Text + "\n");
        auto Store = Load();
        EXPECT_EQ(Store->Parity, C.Parity);
        Store->SaveComParams();
        // The newline in Saved matters: a line left as Parity=258 contains Parity=2, but not
        // Parity=2 followed by a line end.
        EXPECT_NE(ReadAll(Path()).find(C.Saved), std::string::npos);
    }
}

TEST_F(SysParametersTest, ComNameText) {
    WriteAll(Path(), "[Param]\nComName=\n");
    EXPECT_EQ(Load()->ComName, "") << "present but empty is empty, not the default";

    const std::string Chinese = "\xB4\xAE\xBF\xDA"; // two GBK characters
    auto Store = Load();
    // The outer spaces must survive the round trip, although spaces around a hand-written value
    // are dropped on loading, as SaveKeepsEverythingItDoesNotOwn shows.
    Store->ComName = " /dev/" + Chinese + " ";
    Store->SaveComParams();
    EXPECT_EQ(Load()->ComName, " /dev/" + Chinese + " ");
}

TEST_F(SysParametersTest, SaveKeepsEverythingItDoesNotOwn) {
    const std::string Before = "; written by hand\r\n"
                               "\r\n"
                               "[param]\r\n"
                               "comname = /dev/ttyUSB0\r\n"
                               "Extra=keep  me \r\n"
                               "\r\n"
                               "[Other]\r\n"
                               "x=1\r\n"
                               "[SOCKET]\r\n"
                               "PORT=1234\r\n"
                               "heart=$10";
    WriteAll(Path(), Before);
    auto Store = Load();
    EXPECT_EQ(Store->ComName, "/dev/ttyUSB0");
    EXPECT_EQ(Store->BaudRate, 2400);
    EXPECT_EQ(Store->SocketPort, 1234);
    EXPECT_EQ(Store->SocketHeart, 16);
    Store->BaudRate = 115200;
    Store->SaveParams();
    // Keys already present keep their spelling and place but are rewritten as name=value, so $10
    // becomes 16. The missing BaudRate and Parity go after the section's last filled line, before
    // its blank one, with the file's CRLF.
    EXPECT_EQ(ReadAll(Path()), "; written by hand\r\n"
                               "\r\n"
                               "[param]\r\n"
                               "comname=/dev/ttyUSB0\r\n"
                               "Extra=keep  me \r\n"
                               "BaudRate=115200\r\n"
                               "Parity=0\r\n"
                               "\r\n"
                               "[Other]\r\n"
                               "x=1\r\n"
                               "[SOCKET]\r\n"
                               "PORT=1234\r\n"
                               "heart=16"); // the line keeps its own (missing) ending
    auto Again = Load();
    EXPECT_EQ(Again->SocketPort, 1234);
    EXPECT_EQ(Again->BaudRate, 115200);
}

TEST_F(SysParametersTest, WriteFailureNamesTheFileAndKeepsItsContent) {
    // This blocks the write even for root, which a read-only mode would not.
    fs::create_directory(Path()); // a directory where the file should be
    auto Store = Load();
    EXPECT_EQ(Store->ComName, "COM1");
    try {
        Store->SaveParams();
        FAIL() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(std::string(E.what()), "Unable to write to " + Path().string());
    }
    EXPECT_TRUE(fs::is_directory(Path()));
}

TEST_F(SysParametersTest, DefaultFileIsBesideTheExecutable) {
    const fs::path Exe = fs::read_symlink("/proc/self/exe");
    const fs::path Before = fs::current_path();
    fs::current_path(Dir);
    // Constructing from inside Dir exposes a name built on the current folder; the old folder is
    // restored before TearDown deletes Dir.
    TSysParameters Store(nullptr);
    fs::current_path(Before);
    EXPECT_EQ(Store.IniFileName(), (Exe.parent_path() / "Config.ini").string());
}

TEST_F(SysParametersTest, OwnerFreesTheStore) {
    auto Owner = std::make_unique<QObject>();
    QPointer<TSysParameters> Store = new TSysParameters(Owner.get(), Path().string());
    // Destroying a QObject deletes its children, and QPointer then turns null, so the test must
    // not delete the store itself.
    Owner.reset();
    EXPECT_TRUE(Store.isNull());
}

} // namespace
