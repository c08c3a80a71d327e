// vttest's first screens (the menu, the cursor movements, the screen features) give the same
// screen text in the console's emulation as in tmux, an outside terminal running the same vttest.
#include "TermEmulatorUnit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using TClock = std::chrono::steady_clock;
constexpr int Rows = 24;
constexpr int Cols = 80;

bool Have(const char* Program) {
    const std::string Command = std::string("command -v ") + Program + " >/dev/null 2>&1";
    return std::system(Command.c_str()) == 0;
}

std::string Run(const std::string& Command) {
    std::string Out;
    if (FILE* Pipe = popen(Command.c_str(), "r")) {
        char Buffer[4096];
        size_t Got = 0;
        while ((Got = fread(Buffer, 1, sizeof Buffer, Pipe)) > 0)
            Out.append(Buffer, Got);
        pclose(Pipe);
    }
    return Out;
}

// vttest on a pseudo-terminal of 80 × 24, its output fed to the emulation, which answers it.
class TVttest {
public:
    TVttest() : FTerm(Rows, Cols) {
        winsize Size{Rows, Cols, 0, 0};
        FChild = forkpty(&FMaster, nullptr, nullptr, &Size);
        if (FChild == 0) {
            setenv("TERM", "xterm", 1);
            execlp("vttest", "vttest", static_cast<char*>(nullptr));
            _exit(127);
        }
        FTerm.OnOutput = [this](std::string_view Bytes) {
            (void)!write(FMaster, Bytes.data(), Bytes.size());
        };
    }
    ~TVttest() {
        if (FChild > 0) {
            kill(FChild, SIGKILL);
            waitpid(FChild, nullptr, 0);
        }
        if (FMaster >= 0)
            close(FMaster);
    }
    void Type(const std::string& Keys) { (void)!write(FMaster, Keys.data(), Keys.size()); }
    // Feeds output until some came and the line has then been quiet for Quiet (or Limit passed).
    void Settle(std::chrono::milliseconds Quiet = 150ms, std::chrono::seconds Limit = 10s) {
        const auto End = TClock::now() + Limit;
        auto LastByte = TClock::now();
        bool Heard = false;
        while (TClock::now() < End && (!Heard || TClock::now() - LastByte < Quiet)) {
            pollfd Fd{FMaster, POLLIN, 0};
            if (poll(&Fd, 1, 50) <= 0)
                continue;
            char Buffer[4096];
            const ssize_t Got = read(FMaster, Buffer, sizeof Buffer);
            if (Got <= 0)
                break;
            FTerm.Feed(std::string_view(Buffer, static_cast<size_t>(Got)), 1);
            LastByte = TClock::now();
            Heard = true;
        }
    }
    std::vector<std::string> Screen() const {
        std::vector<std::string> Lines;
        for (int Row = 0; Row < Rows; ++Row)
            Lines.push_back(FTerm.LineText(FTerm.ScrollbackRows() + Row));
        return Lines;
    }
    bool Started() const { return FChild > 0 && FMaster >= 0; }

private:
    TTermEmulator FTerm;
    int FMaster = -1;
    pid_t FChild = -1;
};

// The same vttest in a tmux session of its own server.
class TTmuxVttest {
public:
    TTmuxVttest() : FSocket("velmora-vttest-" + std::to_string(getpid())) {
        Tmux("new-session -d -x 80 -y 24 -s vt 'TERM=xterm vttest'");
    }
    ~TTmuxVttest() { Tmux("kill-server"); }
    void Type(const std::string& Keys) { Tmux("send-keys -t vt " + Keys); }
    // The pane's text once it stopped changing.
    std::vector<std::string> Screen() const {
        std::string Last;
        const auto End = TClock::now() + 10s;
        for (;;) {
            std::this_thread::sleep_for(100ms);
            const std::string Now = Tmux("capture-pane -p -t vt");
            if ((Now == Last && !Now.empty()) || TClock::now() > End)
                break;
            Last = Now;
        }
        std::vector<std::string> Lines;
        size_t Start = 0;
        while (Lines.size() < Rows) {
            const size_t Feed = Last.find('\n', Start);
            Lines.push_back(Last.substr(Start, Feed == std::string::npos ? Feed : Feed - Start));
            if (Feed == std::string::npos)
                break;
            Start = Feed + 1;
        }
        Lines.resize(Rows);
        for (std::string& Line : Lines)
            Line.erase(Line.find_last_not_of(' ') + 1);
        return Lines;
    }

private:
    std::string Tmux(const std::string& Arguments) const {
        return Run("tmux -L " + FSocket + " " + Arguments + " 2>/dev/null");
    }
    std::string FSocket;
};

TEST(TermVttest, FirstScreensMatchTmux) {
    if (!Have("vttest") || !Have("tmux"))
        GTEST_SKIP() << "vttest or tmux missing";
    TVttest Console;
    ASSERT_TRUE(Console.Started());
    TTmuxVttest Reference;
    // The menu; then "1": the cursor movements' screens, each left with Return; then the menu
    // again and "2": the screen features' screens. Compared: false for the screens vttest draws
    // after switching between 80 and 132 columns (DECCOLM), which neither terminal has: tmux
    // clears the screen on the switch, libvterm 0.1.4 does not.
    struct TStep {
        std::string Console;
        std::string Tmux;
        bool Compared;
    };
    const std::vector<TStep> Steps = {
        {"", "", true},         {"1\r", "1 Enter", true}, {"\r", "Enter", false},
        {"\r", "Enter", false}, {"\r", "Enter", false},   {"\r", "Enter", true},
        {"\r", "Enter", true},  {"2\r", "2 Enter", true}, {"\r", "Enter", true},
        {"\r", "Enter", true},  {"\r", "Enter", true},    {"\r", "Enter", true},
    };
    for (size_t Step = 0; Step < Steps.size(); ++Step) {
        if (!Steps[Step].Console.empty()) {
            Console.Type(Steps[Step].Console);
            Reference.Type(Steps[Step].Tmux);
        }
        Console.Settle(Step == 0 ? 500ms : 150ms); // vttest pauses as it starts
        if (!Steps[Step].Compared) {
            (void)Reference.Screen(); // settled before the next key
            continue;
        }
        const std::vector<std::string> Ours = Console.Screen();
        const std::vector<std::string> Theirs = Reference.Screen();
        for (int Row = 0; Row < Rows; ++Row)
            EXPECT_EQ(Ours[Row], Theirs[Row]) << "step " << Step << ", row " << Row;
    }
}

} // namespace
