// Disks that fail under the window: a capture file that cannot take more bytes, and a settings
// file that cannot be written at exit.

#include "ConvertUnit.h"
#include "FaultWindow.h"
#include "RadioGroupUnit.h"
#include "SysParametersUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The capture file sits on a full disk: /dev/full takes the open and fails every write with
// ENOSPC, as a full file system does.
TEST_F(TDeviceWindowTest, CaptureFileOnAFullDiskKeepsEveryByteAndShowsTheError) {
    fs::remove(Path("Tmp.txt"));
    fs::create_symlink("/dev/full", Path("Tmp.txt"));
    Window->rgRecv->SetItemIndex(1);
    Window->chkWithSpace->setChecked(true);

    const std::string Data = Pattern(3000); // 9000 characters of hex text
    ASSERT_TRUE(Device->Send(Data));
    ASSERT_TRUE(PumpUntil([&] { return Window->RecvCount == 3000; }));
    const TBytes Bytes(Data.begin(), Data.end());
    EXPECT_EQ(Window->RecvText, BytesToHex(Bytes, true));
    ASSERT_EQ(Errors.size(), 1) << Errors.join('|').toStdString();
    EXPECT_EQ(Errors[0].toStdString(),
              "Cannot write file \"" + Path("Tmp.txt") + "\". No space left on device.");

    // Room again: the next block moves everything kept so far, in order, and nothing twice.
    fs::remove(Path("Tmp.txt"));
    WriteFile(Path("Tmp.txt"), "");
    ASSERT_TRUE(Device->Send("\x01"));
    ASSERT_TRUE(PumpUntil([&] { return Window->RecvCount == 3001; }));
    TBytes All = Bytes;
    All.push_back(0x01);
    EXPECT_EQ(ReadFile(Path("Tmp.txt")), BytesToHex(All, true));
    EXPECT_EQ(Window->RecvText, "");
    EXPECT_EQ(Errors.size(), 1);
}

// One box for one file, also when the traffic window's section would be saved to it too.
TEST_F(TFaultWindowTest, SettingsPathThatIsADirectoryIsReportedAtExitOnce) {
    fs::create_directory(ConfigPath);
    for (const bool TrafficUsed : {false, true}) {
        SCOPED_TRACE(TrafficUsed ? "traffic window used" : "traffic window not used");
        Errors.clear();
        TfrmMain& W = StartWindow();
        EXPECT_EQ(W.cbbBaud->currentText().toStdString(), "2400") << "a directory reads as no file";
        W.cbbCOMName->setEditText(QString::fromStdString(Path("no-such-port")));
        W.cbbBaud->setEditText(QStringLiteral("9600"));
        if (TrafficUsed)
            W.btnTraffic->click();
        CloseWindow();
        EXPECT_EQ(Errors,
                  QStringList{QString::fromStdString("Unable to write to " + ConfigPath + ".")});
        EXPECT_EQ(SysParameters, nullptr) << "the store goes with the window";
        EXPECT_TRUE(fs::is_directory(ConfigPath));
        EXPECT_TRUE(fs::is_empty(ConfigPath));
    }
}

// The program's start and exit (faults_exit_driver) run as an ordinary user on a settings file
// that this user may not write. Root ignores file modes, so a child of root gives up root
// first; any other user is subject to the modes already.
class ReadOnlySettingsTest : public TFaultWindowTest {
protected:
    static constexpr uid_t Nobody = 65534;

    struct TRun {
        int Status = -1;
        std::string Output;      // the error boxes, one a line
        std::string Diagnostics; // what the driver wrote to stderr
    };

    TRun RunDriverUnprivileged(const std::string& Config) {
        const bool DropRoot = geteuid() == 0;
        const std::string OutName = Path("driver.out");
        const std::string ErrName = Path("driver.err");
        const int Out = open(OutName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int Err = open(ErrName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const char* Driver = FAULTS_EXIT_DRIVER;
        const pid_t Child = fork();
        if (Child == 0) {
            // Only calls that are safe between fork and exec.
            dup2(Out, STDOUT_FILENO);
            dup2(Err, STDERR_FILENO);
            if (DropRoot &&
                (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
                _exit(120);
            execl(Driver, Driver, Config.c_str(), static_cast<char*>(nullptr));
            _exit(121);
        }
        close(Out);
        close(Err);
        TRun Run;
        if (Child < 0)
            return Run;
        // Generous: the driver starts Qt, and may run under a sanitizer.
        const auto Deadline = std::chrono::steady_clock::now() + 60s;
        while (waitpid(Child, &Run.Status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > Deadline) {
                kill(Child, SIGKILL);
                waitpid(Child, &Run.Status, 0);
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        Run.Output = ReadFile(OutName);
        Run.Diagnostics = ReadFile(ErrName);
        return Run;
    }
};

TEST_F(ReadOnlySettingsTest, UnwritableSettingsAreReportedAndTheProgramStillExitsCleanly) {
    struct TCase {
        const char* What;
        fs::perms DirectoryMode;
    };
    const TCase Cases[] = {
        {"read-only file in a read-only directory", fs::perms(0555)},
        {"read-only file in a directory open to all", fs::perms(01777)},
    };
    fs::permissions(Dir, fs::perms(0755));
    int Index = 0;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        const std::string Folder = Path("settings" + std::to_string(Index++));
        const std::string Config = Folder + "/Config.ini";
        const std::string Content =
            "[Param]\nComName=" + Path("no-such-port") + "\nBaudRate=4800\nParity=2\n";
        fs::create_directory(Folder);
        WriteFile(Config, Content);
        fs::permissions(Config, fs::perms(0444));
        fs::permissions(Folder, Case.DirectoryMode);

        const TRun Run = RunDriverUnprivileged(Config);
        ASSERT_TRUE(WIFEXITED(Run.Status)) << "status " << Run.Status << "\n" << Run.Diagnostics;
        EXPECT_EQ(WEXITSTATUS(Run.Status), 0) << Run.Diagnostics;
        EXPECT_EQ(Run.Output, "Unable to write to " + Config + ".\n") << Run.Diagnostics;
        EXPECT_EQ(ReadFile(Config), Content);
        EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1)
            << "no file left beside it";
        fs::permissions(Folder, fs::perms(0755)); // so that the fixture can remove it
    }
}

} // namespace
