// The built program's end from outside: SIGTERM, SIGHUP and Ctrl+C end it as "退出" does, and
// so does the loss of its X server. Each run reads the files the program left: the settings
// (the port and baud rate of the command line, the windows that were open) and the log, with
// the bytes received and the port's close. A second Ctrl+C ends a program at once.

#include "ChildProcess.h"
#include "PtyDevice.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string ProgramPath = VELMORA_PROGRAM_PATH;
const std::string SignalsDriverPath = EXIT_SIGNALS_DRIVER_PATH;
const std::string CloseBoxDriverPath = CLOSE_BOX_DRIVER_PATH;

std::string ReadAll(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

bool Contains(const std::string& Text, const std::string& Part) {
    return Text.find(Part) != std::string::npos;
}

// Whether the process holds File open.
bool HoldsOpen(pid_t Pid, const std::string& File) {
    std::error_code Error;
    const fs::path Wanted = fs::canonical(File, Error);
    for (const auto& Entry :
         fs::directory_iterator("/proc/" + std::to_string(Pid) + "/fd", Error)) {
        std::error_code LinkError;
        if (fs::read_symlink(Entry.path(), LinkError) == Wanted)
            return true;
    }
    return false;
}

template <typename Condition>
bool WaitUntil(Condition Done, std::chrono::milliseconds Limit = 10s) {
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    while (!Done()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class ProgramExitTest : public testing::Test {
protected:
    void SetUp() override {
        std::string Pattern = (fs::temp_directory_path() / "velmora-exit-XXXXXX").string();
        ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
        Dir = Pattern;
        ::chmod(Dir.c_str(), 0700); // XDG_RUNTIME_DIR must be private
        // The windows open at the start, as they were open at the last exit.
        std::ofstream(Dir / "Config.ini") << "[Traffic]\nOpen=1\n[Plot]\nOpen=1\n";
    }
    void TearDown() override {
        std::error_code Error;
        fs::remove_all(Dir, Error);
    }

    std::vector<std::string> Environment(const std::string& Platform) const {
        std::vector<std::string> Variables = {"PATH=/usr/bin:/bin", "HOME=" + Dir.string(),
                                              "QT_QPA_PLATFORM=" + Platform,
                                              "XDG_RUNTIME_DIR=" + Dir.string()};
        for (const char* Name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* Value = std::getenv(Name))
                Variables.push_back(std::string(Name) + "=" + Value);
        return Variables;
    }

    // The program on Device at 19200 baud with its log, once it has opened the port and the
    // device has sent a line.
    std::unique_ptr<TChildProcess> StartProgram(TPtyDevice& Device,
                                                std::vector<std::string> Environment) {
        auto Program = std::make_unique<TChildProcess>(
            ProgramPath,
            std::vector<std::string>{"--config", (Dir / "Config.ini").string(), "--port",
                                     Device.SlavePath(), "--baud", "19200", "--log",
                                     (Dir / "port.log").string()},
            Environment);
        EXPECT_TRUE(Program->Started());
        EXPECT_TRUE(WaitUntil([&] {
            return !Program->Running() || HoldsOpen(Program->Pid(), Device.SlavePath());
        })) << "the program did not open the port";
        // The open came before the windows of the last exit were shown: give them time.
        std::this_thread::sleep_for(300ms);
        const std::string Line = "temperature 21.5\n";
        EXPECT_EQ(::write(Device.Master(), Line.data(), Line.size()),
                  static_cast<ssize_t>(Line.size()));
        std::this_thread::sleep_for(200ms);
        return Program;
    }

    // What the program left after it ended: the settings of this run, and the log to its end.
    void ExpectEverythingSaved(const TPtyDevice& Device) {
        const std::string Config = ReadAll(Dir / "Config.ini");
        EXPECT_TRUE(Contains(Config, "ComName=" + Device.SlavePath())) << Config;
        EXPECT_TRUE(Contains(Config, "BaudRate=19200")) << Config;
        EXPECT_TRUE(Contains(Config, "LogFile=" + (Dir / "port.log").string())) << Config;
        EXPECT_FALSE(Contains(Config, "Open=0")) << "a window open at the exit is kept open\n"
                                                 << Config;
        const std::string Log = ReadAll(Dir / "port.log");
        EXPECT_TRUE(Contains(Log, "收 17 74 65 6D 70 65 72 61 74 75 72 65")) << Log;
        EXPECT_TRUE(Contains(Log, " 串口已关闭")) << Log;
    }

    fs::path Dir;
};

TEST_F(ProgramExitTest, SignalsEndTheProgramAsTheExitCommandDoes) {
    for (int Signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(Signal));
        SetUp();
        TPtyDevice Device;
        ASSERT_TRUE(Device.Valid());
        auto Program = StartProgram(Device, Environment("offscreen"));
        Program->Signal(Signal);
        EXPECT_EQ(Program->WaitForExit(), std::optional<int>(0)) << Program->HowItEnded() << "\n"
                                                                 << Program->AllErrors();
        ExpectEverythingSaved(Device);
        TearDown();
    }
}

// Qt ends the process itself when the connection to the X server breaks.
TEST_F(ProgramExitTest, ALostXServerEndsTheProgramWithEverythingSaved) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0)
        GTEST_SKIP() << "no Xvfb";
    int DisplayPipe[2];
    ASSERT_EQ(::pipe(DisplayPipe), 0);
    TChildProcess Server("/usr/bin/Xvfb",
                         {"-displayfd", std::to_string(DisplayPipe[1]), "-screen", "0",
                          "1024x768x24", "-nolisten", "tcp"},
                         {"PATH=/usr/bin:/bin"});
    ::close(DisplayPipe[1]);
    std::string Display;
    char C;
    while (::read(DisplayPipe[0], &C, 1) == 1 && C != '\n')
        Display += C;
    ::close(DisplayPipe[0]);
    ASSERT_FALSE(Display.empty()) << Server.AllErrors();

    TPtyDevice Device;
    ASSERT_TRUE(Device.Valid());
    std::vector<std::string> Variables = Environment("xcb");
    Variables.push_back("DISPLAY=:" + Display);
    auto Program = StartProgram(Device, Variables);
    ASSERT_TRUE(Program->Running()) << Program->AllErrors();
    Server.Signal(SIGKILL);
    const std::optional<int> Code = Program->WaitForExit();
    EXPECT_TRUE(Code.has_value()) << Program->HowItEnded() << "\n" << Program->AllErrors();
    ExpectEverythingSaved(Device);
}

TEST_F(ProgramExitTest, ClosingTheMainWindowEndsTheProgramWhateverElseIsOpen) {
    TPtyDevice Device;
    ASSERT_TRUE(Device.Valid());
    std::ofstream(Dir / "Config.ini", std::ios::trunc) << "";
    TChildProcess Driver(CloseBoxDriverPath, {(Dir / "Config.ini").string(), Device.SlavePath()},
                         Environment("offscreen"));
    EXPECT_EQ(Driver.WaitForExit(), std::optional<int>(0))
        << "the program went on after its main window closed: " << Driver.HowItEnded();
    const std::string Config = ReadAll(Dir / "Config.ini");
    EXPECT_TRUE(Contains(Config, "[Traffic]\nOpen=1")) << Config;
    EXPECT_TRUE(Contains(Config, "[Plot]\nOpen=1")) << Config;
    EXPECT_TRUE(Contains(Config, "ComName=" + Device.SlavePath())) << Config;
}

// The driver hears the signals and never ends by itself, as an exit that does not finish.
TEST(ExitSignals, ASecondCtrlCEndsTheProgramAtOnceAndOtherSignalsReachTheLoop) {
    TChildProcess Driver(SignalsDriverPath, {});
    ASSERT_EQ(Driver.ReadLine(), std::optional<std::string>("ready"));
    Driver.Signal(SIGTERM);
    EXPECT_EQ(Driver.ReadLine(), std::optional<std::string>("signal 15"));
    Driver.Signal(SIGHUP);
    EXPECT_EQ(Driver.ReadLine(), std::optional<std::string>("signal 1"));
    Driver.Signal(SIGINT);
    EXPECT_EQ(Driver.ReadLine(), std::optional<std::string>("signal 2"));
    EXPECT_TRUE(Driver.Running());
    Driver.Signal(SIGINT);
    EXPECT_EQ(Driver.WaitForExit(), std::optional<int>(130)) << Driver.HowItEnded();
}

} // namespace
