// The built program under a file-size limit, as `ulimit -f` sets one: the move to the capture
// file that crosses it fails, the part it wrote is taken back, and the program goes on. (What
// the window reports and keeps after such a failure is tested in-process with the receive side.)

#include "ChildProcess.h"
#include "PtyDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string ProgramPath = VELMORA_PROGRAM_PATH;

std::string ReadAll(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

// When the file last changed, to the nanosecond.
timespec ChangeTimeOf(const fs::path& Path) {
    struct stat Info {};
    ::stat(Path.c_str(), &Info);
    return Info.st_ctim;
}

bool operator==(const timespec& A, const timespec& B) {
    return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
}

class ProgramFileSizeLimitTest : public testing::Test {
protected:
    void SetUp() override {
        std::string Pattern = (fs::temp_directory_path() / "velmora-fsize-XXXXXX").string();
        ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
        Dir = Pattern;
    }
    void TearDown() override {
        std::error_code Error;
        fs::remove_all(Dir, Error);
    }

    // The window's platform, and the sanitizers' settings when the suite runs under them.
    std::vector<std::string> Environment() const {
        std::vector<std::string> Variables = {"PATH=/usr/bin:/bin", "HOME=" + Dir.string(),
                                              "QT_QPA_PLATFORM=offscreen",
                                              "XDG_RUNTIME_DIR=" + Dir.string()};
        for (const char* Name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* Value = std::getenv(Name))
                Variables.push_back(std::string(Name) + "=" + Value);
        return Variables;
    }

    fs::path Dir;
};

TEST_F(ProgramFileSizeLimitTest, AMoveBeyondTheLimitIsTakenBackAndTheProgramGoesOn) {
    TPtyDevice Device;
    ASSERT_TRUE(Device.Valid());
    const std::string Before = "captured before\n";
    const fs::path Capture = Dir / "Tmp.txt";
    std::ofstream(Capture, std::ios::binary) << Before;
    ::chmod(Dir.c_str(), 0700); // XDG_RUNTIME_DIR must be private
    const timespec Unchanged = ChangeTimeOf(Capture);

    // Room for part of the first move (4096 characters or more): one write gets that part in,
    // the next one crosses the limit.
    const std::string Limit = std::to_string(Before.size() + 1000);
    TChildProcess Program("/usr/bin/prlimit",
                          {"--fsize=" + Limit, "--", "/usr/bin/env", "-C", Dir.string(),
                           ProgramPath, "--config", (Dir / "Config.ini").string(), "--port",
                           Device.SlavePath()},
                          Environment());
    ASSERT_TRUE(Program.Started());

    // The program's open of the port throws away what came before it, so the device keeps
    // sending until the move has happened: the file changed and is back to its old content. A
    // chunk that finds the line full is dropped (the master side does not block).
    const std::string Chunk(512, '\x5A');
    bool TakenBack = false;
    const auto Deadline = std::chrono::steady_clock::now() + 20s;
    while (!TakenBack && Program.Running() && std::chrono::steady_clock::now() < Deadline) {
        if (::write(Device.Master(), Chunk.data(), Chunk.size()) < 0) {
            // full: the program is behind, or gone, which the loop's condition sees
        }
        std::this_thread::sleep_for(20ms);
        TakenBack = !(ChangeTimeOf(Capture) == Unchanged) && ReadAll(Capture) == Before;
    }
    EXPECT_TRUE(TakenBack) << ReadAll(Capture).size() << " bytes in the capture file";
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(Program.Running()) << "the program ended: " << Program.HowItEnded() << "\n"
                                   << Program.AllErrors();
    const std::string Left = ReadAll(Capture);
    EXPECT_TRUE(Left == Before) << Left.size() << " bytes in the capture file at the end";
}

} // namespace
