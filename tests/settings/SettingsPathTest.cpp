#include "SettingsPathUnit.h"
#include "SettingsTestDir.h"
#include "SysParametersUnit.h"
#include "SysUtilsUnit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(UserSettingsDirectoryTest, FollowsTheXdgRules) {
    struct Case {
        const char* What;
        const char* XdgConfigHome; // nullptr: unset
        const char* Home;
        const char* Directory;
    } Cases[] = {
        {"absolute variable", "/srv/conf", "/home/ana", "/srv/conf/velmora/"},
        {"trailing slashes", "/srv/conf//", "/home/ana", "/srv/conf/velmora/"},
        {"unset", nullptr, "/home/ana", "/home/ana/.config/velmora/"},
        {"empty", "", "/home/ana", "/home/ana/.config/velmora/"},
        {"relative: invalid, ignored", "conf", "/home/ana", "/home/ana/.config/velmora/"},
        {"dot-relative", "./conf", "/home/ana/", "/home/ana/.config/velmora/"},
        {"the root folder", "/", "/home/ana", "/velmora/"},
        {"home is the root folder", nullptr, "/", "/.config/velmora/"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        EXPECT_EQ(SettingsPath::UserSettingsDirectory(C.XdgConfigHome, C.Home), C.Directory);
    }
}

TEST(SettingsFolderTest, FolderOfAFileName) {
    struct Case {
        const char* FileName;
        const char* Folder;
    } Cases[] = {
        {"x.ini", "."},
        {"/x.ini", "/"},
        {"a/b/x.ini", "a/b"},
        {"a//x.ini", "a"},
        {"/etc/v/x.ini", "/etc/v"},
        {"./x.ini", "."},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.FileName);
        EXPECT_EQ(SettingsPath::FolderOf(C.FileName), C.Folder);
    }
}

std::string ModeOf(const fs::path& Path) {
    struct stat Info;
    if (::stat(Path.c_str(), &Info) != 0)
        return "missing";
    char Text[8];
    std::snprintf(Text, sizeof(Text), "%04o", Info.st_mode & 07777);
    return Text;
}

// An executable's folder and a home in a temporary directory. Root may write anywhere, so the
// cases of a user who may not write beside the executable run in a child that gives up root
// (to nobody) when it has it; any other user is bound by the modes already.
class SettingsLocationTest : public SettingsTestDir {
protected:
    static constexpr uid_t Nobody = 65534;

    void SetUp() override {
        SettingsTestDir::SetUp();
        fs::permissions(Dir, fs::perms(0755));
        fs::create_directory(Home());
    }
    void TearDown() override {
        // Let a non-root user remove what the cases locked.
        for (const auto& Entry : fs::recursive_directory_iterator(Dir))
            if (Entry.is_directory() && !Entry.is_symlink())
                fs::permissions(Entry.path(), fs::perms(0755));
        SettingsTestDir::TearDown();
    }

    fs::path Home() const { return Dir / "home"; }

    // A folder for the executable, mode 0555, holding Config.ini with ConfigMode when >= 0.
    std::string ReadOnlyExeFolder(const std::string& Name, int ConfigMode = -1,
                                  const std::string& Content = "[Param]\nComName=/dev/ttyUSB3\n") {
        const fs::path Folder = Dir / Name;
        fs::create_directory(Folder);
        if (ConfigMode >= 0) {
            WriteAll(Folder / "Config.ini", Content);
            fs::permissions(Folder / "Config.ini", fs::perms(ConfigMode));
        }
        fs::permissions(Folder, fs::perms(0555));
        return Folder.string() + "/";
    }

    // Hands the whole tree to nobody when the test runs as root, so that nobody's view of the
    // modes is the one a user has of an installed program's folder.
    void GiveTreeToTheUser() {
        if (::geteuid() != 0)
            return;
        ASSERT_EQ(::lchown(Dir.c_str(), Nobody, Nobody), 0);
        for (const auto& Entry : fs::recursive_directory_iterator(Dir))
            ASSERT_EQ(::lchown(Entry.path().c_str(), Nobody, Nobody), 0);
    }

    // Runs Body as the unprivileged user in a child with HOME set to Home() and
    // XDG_CONFIG_HOME as given (nullptr: unset); the child exits 0 when Body returns no
    // problem, else writes it to stderr and exits 1.
    [[noreturn]] void InChildAsUser(const char* XdgConfigHome,
                                    const std::function<std::string()>& Body) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) {
            std::fputs("cannot give up root\n", stderr);
            std::_Exit(2);
        }
        ::setenv("HOME", Home().c_str(), 1);
        if (XdgConfigHome == nullptr)
            ::unsetenv("XDG_CONFIG_HOME");
        else
            ::setenv("XDG_CONFIG_HOME", XdgConfigHome, 1);
        std::string Problem;
        try {
            Problem = Body();
        } catch (const std::exception& E) {
            Problem = std::string("unexpected error: ") + E.what();
        }
        std::fputs((Problem + "\n").c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(Problem.empty() ? 0 : 1);
    }

    // Loads and saves with the default location for ExeFolder; Problem names what differs.
    static std::string LoadAndSave(const std::string& ExeFolder, const std::string& Expected) {
        TSettingsLocation Location = SettingsPath::DefaultLocation(ExeFolder);
        if (Location.FileName != Expected)
            return "file " + Location.FileName + ", expected " + Expected;
        TSysParameters Store(nullptr, Location);
        Store.LoadParams();
        if (!Location.FolderToCreate.empty() && fs::exists(Location.FolderToCreate))
            return "loading created " + Location.FolderToCreate;
        Store.SaveParams();
        return "";
    }
};

TEST_F(SettingsLocationTest, AWritableExecutableFolderKeepsTheFileBesideIt) {
    const std::string ExeFolder = Dir.string() + "/";
    TSettingsLocation Location = SettingsPath::DefaultLocation(ExeFolder);
    EXPECT_EQ(Location.FileName, ExeFolder + "Config.ini");
    EXPECT_EQ(Location.FolderToCreate, "");
}

TEST_F(SettingsLocationTest, AFolderTheUserCannotWriteSendsTheFileToTheConfigurationFolder) {
    struct Case {
        const char* What;
        int ConfigMode; // -1: no Config.ini beside the executable
        bool Beside;
    } Cases[] = {
        {"no Config.ini", -1, false},
        {"a Config.ini the user can write", 0666, true},
        {"a read-only Config.ini", 0444, false},
    };
    int Index = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        const std::string Name = "case" + std::to_string(Index++);
        const std::string ExeFolder = ReadOnlyExeFolder(Name + "-bin", C.ConfigMode);
        const std::string Xdg = (Dir / (Name + "-conf")).string();
        const std::string Expected =
            C.Beside ? ExeFolder + "Config.ini" : Xdg + "/velmora/Config.ini";
        GiveTreeToTheUser();
        EXPECT_EXIT(InChildAsUser(Xdg.c_str(), [&] { return LoadAndSave(ExeFolder, Expected); }),
                    testing::ExitedWithCode(0), "");

        if (C.Beside) {
            EXPECT_FALSE(fs::exists(Xdg)) << "nothing made for a file that stays beside";
            EXPECT_EQ(ReadAll(Expected), "[Param]\nComName=/dev/ttyUSB3\nBaudRate=2400\n"
                                         "Parity=0\n[socket]\nport=9999\nheart=1\n");
        } else {
            EXPECT_EQ(ModeOf(Xdg + "/velmora"), "0700");
            const std::string Port = C.ConfigMode >= 0 ? "/dev/ttyUSB3" : "COM1";
            EXPECT_EQ(ReadAll(Expected), "[Param]\nComName=" + Port +
                                             "\nBaudRate=2400\nParity=0\n"
                                             "[socket]\nport=9999\nheart=1\n")
                << "a fresh file, written by the usual rules from what was read";
        }
        EXPECT_EQ(fs::exists(ExeFolder + "Config.ini"), C.ConfigMode >= 0)
            << "nothing new beside the executable";
    }
}

TEST_F(SettingsLocationTest, WithoutAUsableVariableTheFileGoesToDotConfigInHome) {
    struct Case {
        const char* What;
        const char* XdgConfigHome;
    } Cases[] = {{"unset", nullptr}, {"empty", ""}, {"relative", "conf"}};
    int Index = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        fs::remove_all(Home() / ".config");
        const std::string ExeFolder = ReadOnlyExeFolder("bin" + std::to_string(Index++));
        const std::string Expected = (Home() / ".config/velmora/Config.ini").string();
        GiveTreeToTheUser();
        EXPECT_EXIT(
            InChildAsUser(C.XdgConfigHome, [&] { return LoadAndSave(ExeFolder, Expected); }),
            testing::ExitedWithCode(0), "");
        EXPECT_EQ(ModeOf(Home() / ".config"), "0700") << "every folder made is private";
        EXPECT_EQ(ModeOf(Home() / ".config/velmora"), "0700");
        EXPECT_TRUE(fs::is_regular_file(Expected));
        EXPECT_FALSE(fs::exists(Home() / "conf")) << "a relative variable is not used at all";
    }
}

TEST(SettingsFolderTest, UnderUsrMeansInstalledByThePackageManager) {
    struct Case {
        const char* Directory;
        bool UnderUsr;
    } Cases[] = {
        {"/usr/bin/", true},
        {"/usr/local/bin/", true},
        {"/usr/lib/velmora/", true},
        {"/usr/", true},
        {"/usrlocal/bin/", false},
        {"/opt/velmora/bin/", false},
        {"/home/ana/v/build/app/", false},
        {"", false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Directory);
        EXPECT_EQ(SettingsPath::IsUnderUsr(C.Directory), C.UnderUsr);
    }
}

// Root may write /usr/bin, and owns it, but a file left there belongs to no package: a program
// installed under /usr keeps its settings in the configuration folder, for root too, and reads
// a Config.ini beside it only as prepared settings.
TEST_F(SettingsLocationTest, AProgramUnderUsrKeepsItsSettingsInTheConfigurationFolder) {
    const std::string Xdg = (Dir / "conf").string();
    EXPECT_EXIT(
        {
            ::setenv("XDG_CONFIG_HOME", Xdg.c_str(), 1);
            const TSettingsLocation Location = SettingsPath::DefaultLocation("/usr/bin/");
            const bool Right = Location.FileName == Xdg + "/velmora/Config.ini" &&
                               Location.FolderToCreate == Xdg + "/velmora" &&
                               Location.PreparedFileName == "/usr/bin/Config.ini";
            std::fprintf(stderr, "%s\n", Location.FileName.c_str());
            std::_Exit(Right ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A folder the user may write is still not the user's place for the file unless the user owns
// the folder or the file in it, as in a shared folder of programs. Only root can make a
// folder of another user, so the cases need root.
TEST_F(SettingsLocationTest, TheFileStaysBesideOnlyWhereTheUserOwnsTheFolderOrTheFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a folder of another user needs root";
    struct Case {
        const char* What;
        bool UsersFile; // a Config.ini of the user's in the shared folder
        bool Beside;
    } Cases[] = {
        {"a shared folder", false, false},
        {"a shared folder holding the user's Config.ini", true, true},
    };
    int Index = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        const std::string Name = "shared" + std::to_string(Index++);
        const fs::path Shared = Dir / Name;
        fs::create_directory(Shared);
        if (C.UsersFile)
            WriteAll(Shared / "Config.ini", "[Param]\nComName=/dev/ttyUSB3\n");
        const std::string Xdg = (Dir / (Name + "-conf")).string();
        const std::string ExeFolder = Shared.string() + "/";
        const std::string Expected =
            C.Beside ? ExeFolder + "Config.ini" : Xdg + "/velmora/Config.ini";
        GiveTreeToTheUser();
        // The folder goes back to root, writable by all as /tmp is.
        ASSERT_EQ(::lchown(Shared.c_str(), 0, 0), 0);
        fs::permissions(Shared, fs::perms(0777));
        EXPECT_EXIT(InChildAsUser(Xdg.c_str(), [&] { return LoadAndSave(ExeFolder, Expected); }),
                    testing::ExitedWithCode(0), "");
        EXPECT_EQ(fs::exists(Shared / "Config.ini"), C.UsersFile)
            << "nothing new in a folder that is not the user's";
    }
}

// A lab's prepared settings beside the executable, read-only to the user: read while the user's
// own file does not exist; the save goes to the user's own, which is what is read from then on.
TEST_F(SettingsLocationTest, PreparedSettingsBesideTheExecutableAreReadUntilTheUsersOwnExist) {
    const std::string Prepared = "[Param]\nComName=/dev/ttyUSB3\nBaudRate=115200\nParity=2\n"
                                 "[socket]\nport=7000\nheart=0\n";
    const std::string ExeFolder = ReadOnlyExeFolder("lab", 0444, Prepared);
    const std::string Xdg = (Dir / "conf").string();
    const std::string Own = Xdg + "/velmora/Config.ini";
    GiveTreeToTheUser();
    EXPECT_EXIT(InChildAsUser(Xdg.c_str(),
                              [&]() -> std::string {
                                  const TSettingsLocation Location =
                                      SettingsPath::DefaultLocation(ExeFolder);
                                  if (Location.FileName != Own)
                                      return "file " + Location.FileName;
                                  TSysParameters First(nullptr, Location);
                                  First.LoadParams();
                                  if (First.ComName != "/dev/ttyUSB3" || First.BaudRate != 115200 ||
                                      First.Parity != 2 || First.SocketPort != 7000 ||
                                      First.SocketHeart != 0)
                                      return "the prepared settings were not read";
                                  First.ComName = "/dev/ttyACM0";
                                  First.SaveParams();
                                  TSysParameters Second(nullptr, Location);
                                  Second.LoadParams();
                                  if (Second.ComName != "/dev/ttyACM0")
                                      return "the user's own file was not read: " + Second.ComName;
                                  return "";
                              }),
                testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadAll(Own), "[Param]\nComName=/dev/ttyACM0\nBaudRate=115200\nParity=2\n"
                            "[socket]\nport=7000\nheart=0\n");
    EXPECT_EQ(ReadAll(ExeFolder + "Config.ini"), Prepared) << "the prepared file is never written";
}

// What a named settings file (--config) is checked for before the window starts, seen by an
// unprivileged user: every case that returns 0 must take the save, every other must not.
TEST_F(SettingsLocationTest, SettingsFileErrorTellsWhetherTheSaveCanWork) {
    struct Case {
        const char* What;
        std::string FileName;
        int Error;
    };
    fs::create_directory(Dir / "open");
    WriteAll(Dir / "plain", "");
    const std::vector<Case> Cases = {
        {"a new file in a folder the user may write", (Dir / "open/x.ini").string(), 0},
        {"a new file in a read-only folder", ReadOnlyExeFolder("ro") + "x.ini", EACCES},
        {"a writable file in a read-only folder", ReadOnlyExeFolder("rw", 0666) + "Config.ini", 0},
        {"a read-only file in a read-only folder", ReadOnlyExeFolder("rr", 0444) + "Config.ini",
         EACCES},
        {"a folder that does not exist", (Dir / "none/x.ini").string(), ENOENT},
        {"a file where the folder should be", (Dir / "plain/x.ini").string(), ENOTDIR},
        {"a folder as the file", (Dir / "open").string(), EISDIR},
    };
    GiveTreeToTheUser();
    EXPECT_EXIT(InChildAsUser(nullptr,
                              [&] {
                                  std::string Problems;
                                  for (const Case& C : Cases) {
                                      const int Error = SettingsPath::SettingsFileError(C.FileName);
                                      if (Error != C.Error)
                                          Problems += std::string(C.What) + ": " +
                                                      std::strerror(Error) + "; ";
                                      if (Error != 0 && Error != EISDIR)
                                          continue;
                                      try {
                                          TSysParameters Store(nullptr, C.FileName);
                                          Store.LoadParams();
                                          Store.SaveParams();
                                          if (Error != 0)
                                              Problems += std::string(C.What) + ": saved; ";
                                      } catch (const Exception&) {
                                          if (Error == 0)
                                              Problems += std::string(C.What) + ": not saved; ";
                                      }
                                  }
                                  return Problems;
                              }),
                testing::ExitedWithCode(0), "");
}

TEST_F(SettingsLocationTest, AConfigurationFolderThatCannotBeMadeFailsTheSaveWithItsPath) {
    const std::string ExeFolder = ReadOnlyExeFolder("bin");
    const fs::path Locked = Dir / "locked";
    fs::create_directory(Locked);
    fs::permissions(Locked, fs::perms(0555));
    const std::string Expected = Locked.string() + "/velmora/Config.ini";
    GiveTreeToTheUser();
    EXPECT_EXIT(InChildAsUser(Locked.c_str(),
                              [&]() -> std::string {
                                  try {
                                      const std::string Problem = LoadAndSave(ExeFolder, Expected);
                                      if (!Problem.empty())
                                          return Problem;
                                  } catch (const Exception& E) {
                                      const std::string Message = E.what();
                                      return Message == "Unable to write to " + Expected
                                                 ? ""
                                                 : "message: " + Message;
                                  }
                                  return "the save did not fail";
                              }),
                testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists(Locked / "velmora"));
}

} // namespace
