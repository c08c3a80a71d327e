// End-to-end receive measurements of the real program. Run under an X server (Xvfb):
//   receive_driver --program build-bench/app/velmora --probe
//   build-bench/bench/receive/libreceive_probe.so
// For each run it makes a pseudo-terminal, starts the program in a scratch directory whose
// Config.ini names the pseudo-terminal's slave (so Tmp.txt lands there too), with the probe
// library preloaded (ReceiveProbe.cpp) to learn when the window is shown and when the last byte
// is counted on screen. The master side plays the device:
//   - start-up: from fork to the window's first paint with the port open;
//   - idle: CPU of the whole program over a few seconds with the port open and nothing coming;
//   - throughput: 8 MiB written into the master as fast as the program takes them; the CPU of
//     the whole program (sum of every thread's time on a CPU, /proc/<pid>/task/*/schedstat)
//     per MiB, MiB/s, the resident size while receiving (largest sample) and a second after;
//     afterwards Tmp.txt must be exactly the display text of the first bytes sent, short of
//     less than 4096 characters (the part still in the box);
//   - latency: 20-byte bursts in the characters view, from the write of the last byte to the
//     first change of the receive box's pixels in the X server (XGetImage every millisecond);
//   - the limit: a plain poll/read loop on the slave of a fresh pseudo-terminal, same data.
// Prints "key value" lines (medians over the runs) on stdout; progress on stderr.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct TOptions {
    std::string Program;
    std::string Probe;
    size_t Bytes = 8u << 20;
    int Runs = 3;
    int Bursts = 40;
    double IdleSeconds = 5;
    std::string Only; // one case by its key, for profiling
};

int64_t NowNs() {
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return static_cast<int64_t>(Now.tv_sec) * 1000000000 + Now.tv_nsec;
}

[[noreturn]] void Fail(const std::string& What) {
    std::fprintf(stderr, "receive_driver: %s\n", What.c_str());
    std::exit(1);
}

double Median(std::vector<double> Values) {
    if (Values.empty())
        return -1;
    std::sort(Values.begin(), Values.end());
    const size_t Mid = Values.size() / 2;
    return Values.size() % 2 ? Values[Mid] : (Values[Mid - 1] + Values[Mid]) / 2;
}

double Percentile(std::vector<double> Values, double Fraction) {
    if (Values.empty())
        return -1;
    std::sort(Values.begin(), Values.end());
    const size_t Index =
        std::min(Values.size() - 1, static_cast<size_t>(Fraction * (Values.size() - 1) + 0.5));
    return Values[Index];
}

// ---- data ----

std::string RandomBytes(size_t Count) {
    std::string Data(Count, '\0');
    uint64_t State = 0x9E3779B97F4A7C15ull;
    for (char& C : Data) {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        C = static_cast<char>(State >> 24);
    }
    return Data;
}

// ASCII log lines ending in CR LF, as a device's debug output looks.
std::string LogLines(size_t Count) {
    std::string Data;
    Data.reserve(Count + 128);
    char Line[128];
    for (unsigned Seq = 0; Data.size() < Count; ++Seq) {
        const int Length = std::snprintf(
            Line, sizeof Line,
            "[%06u.%03u] INFO  sensor %u: temperature=%d.%u C humidity=%u%% status=ok\r\n",
            Seq / 100, Seq % 1000, Seq % 8, 18 + static_cast<int>(Seq % 9), Seq % 10,
            40 + Seq % 30);
        Data.append(Line, static_cast<size_t>(Length));
    }
    Data.resize(Count);
    return Data;
}

std::string HexWithBlanks(const std::string& Bytes) {
    static const char Digits[] = "0123456789ABCDEF";
    std::string Text;
    Text.reserve(Bytes.size() * 3);
    for (unsigned char B : Bytes) {
        Text += Digits[B >> 4];
        Text += Digits[B & 15];
        Text += ' ';
    }
    return Text;
}

// ---- the process ----

// Every thread's time on a CPU, in seconds (the scheduler's own count, in nanoseconds).
double ProcessCpuSeconds(pid_t Pid) {
    const std::string TaskDir = "/proc/" + std::to_string(Pid) + "/task";
    DIR* Dir = opendir(TaskDir.c_str());
    if (Dir == nullptr)
        return -1;
    uint64_t Total = 0;
    while (const dirent* Entry = readdir(Dir)) {
        if (Entry->d_name[0] == '.')
            continue;
        std::ifstream Stat(TaskDir + "/" + Entry->d_name + "/schedstat");
        uint64_t OnCpu = 0;
        if (Stat >> OnCpu)
            Total += OnCpu;
    }
    closedir(Dir);
    return Total / 1e9;
}

// Each thread's time on a CPU so far, by thread id, with the thread's name.
std::map<std::string, double> ThreadCpuSeconds(pid_t Pid) {
    std::map<std::string, double> Threads;
    const std::string TaskDir = "/proc/" + std::to_string(Pid) + "/task";
    DIR* Dir = opendir(TaskDir.c_str());
    if (Dir == nullptr)
        return Threads;
    while (const dirent* Entry = readdir(Dir)) {
        if (Entry->d_name[0] == '.')
            continue;
        const std::string Task = TaskDir + "/" + Entry->d_name;
        std::ifstream Stat(Task + "/schedstat");
        std::ifstream Comm(Task + "/comm");
        uint64_t OnCpu = 0;
        std::string Name;
        if (Stat >> OnCpu && std::getline(Comm, Name))
            Threads[std::string(Entry->d_name) + " " + Name] = OnCpu / 1e9;
    }
    closedir(Dir);
    return Threads;
}

double ResidentMiB(pid_t Pid) {
    std::ifstream StatusFile("/proc/" + std::to_string(Pid) + "/status");
    std::string Line;
    while (std::getline(StatusFile, Line))
        if (Line.rfind("VmRSS:", 0) == 0)
            return std::atof(Line.c_str() + 6) / 1024.0;
    return -1;
}

struct TPty {
    int Master = -1;
    std::string SlaveName;

    TPty() {
        int Slave = -1;
        char Name[256] = {};
        if (openpty(&Master, &Slave, Name, nullptr, nullptr) != 0)
            Fail("openpty failed");
        termios Raw{};
        tcgetattr(Slave, &Raw);
        cfmakeraw(&Raw);
        tcsetattr(Slave, TCSANOW, &Raw);
        // The driver keeps no slave descriptor: the master then reports a hang-up until the
        // program opens the port.
        close(Slave);
        SlaveName = Name;
    }
    ~TPty() { close(Master); }
    TPty(const TPty&) = delete;
    TPty& operator=(const TPty&) = delete;

    bool SlaveOpen() const {
        pollfd Poll{Master, 0, 0};
        return poll(&Poll, 1, 0) >= 0 && !(Poll.revents & POLLHUP);
    }

    void WriteAll(const char* Data, size_t Size) const {
        while (Size > 0) {
            const ssize_t Written = write(Master, Data, std::min<size_t>(Size, 65536));
            if (Written > 0) {
                Data += Written;
                Size -= static_cast<size_t>(Written);
            } else if (Written < 0 && errno != EINTR && errno != EAGAIN) {
                Fail(std::string("write to the master: ") + std::strerror(errno));
            }
        }
    }
};

// The program under a probe, in its own scratch directory.
class TProgram {
public:
    TProgram(const TOptions& Options, const std::string& Dir, const TPty& Pty,
             const std::string& View, size_t Expect, const std::string& Traffic)
        : FDir(Dir) {
        WriteText(Dir + "/Config.ini", "[Param]\nComName=" + Pty.SlaveName +
                                           "\nBaudRate=921600\nParity=0\n"
                                           "[socket]\nport=9999\nheart=1\n" +
                                           Traffic);
        WriteText(Dir + "/Tmp.txt", "");
        int Pipe[2];
        if (pipe2(Pipe, O_CLOEXEC) != 0)
            Fail("pipe failed");
        FStartNs = NowNs();
        FPid = fork();
        if (FPid == 0) {
            fcntl(Pipe[1], F_SETFD, 0);
            setenv("LD_PRELOAD", Options.Probe.c_str(), 1);
            setenv("VELMORA_PROBE_FD", std::to_string(Pipe[1]).c_str(), 1);
            setenv("VELMORA_PROBE_VIEW", View.c_str(), 1);
            setenv("VELMORA_PROBE_EXPECT", std::to_string(Expect).c_str(), 1);
            const int Log =
                open((Dir + "/program.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(Log, 1);
            dup2(Log, 2);
            if (chdir(Dir.c_str()) == 0)
                execl("./velmora", "velmora", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(Pipe[1]);
        FProbe = Pipe[0];
    }
    ~TProgram() {
        // SIGTERM first, so that a profiler wrapped around the program can write its data.
        kill(FPid, SIGTERM);
        for (int Tries = 0; Tries < 200 && waitpid(FPid, nullptr, WNOHANG) == 0; ++Tries)
            std::this_thread::sleep_for(50ms);
        if (waitpid(FPid, nullptr, WNOHANG) == 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        close(FProbe);
    }
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    pid_t Pid() const { return FPid; }
    int64_t StartNs() const { return FStartNs; }

    // The next probe line starting with Key, its rest; nullopt after Limit. Idle is called
    // while waiting, at least every 10 ms.
    std::optional<std::string> WaitFor(const std::string& Key, std::chrono::milliseconds Limit,
                                       const std::function<void()>& Idle = {}) {
        const int64_t Deadline = NowNs() + Limit.count() * 1000000;
        for (;;) {
            const size_t End = FBuffer.find('\n');
            if (End != std::string::npos) {
                const std::string Line = FBuffer.substr(0, End);
                FBuffer.erase(0, End + 1);
                if (Line.rfind(Key + " ", 0) == 0)
                    return Line.substr(Key.size() + 1);
                continue;
            }
            if (NowNs() >= Deadline)
                return std::nullopt;
            pollfd Poll{FProbe, POLLIN, 0};
            if (poll(&Poll, 1, 10) > 0) {
                char Chunk[512];
                const ssize_t Got = read(FProbe, Chunk, sizeof Chunk);
                if (Got <= 0)
                    return std::nullopt;
                FBuffer.append(Chunk, static_cast<size_t>(Got));
            }
            if (Idle)
                Idle();
        }
    }

    std::string CaptureFile() const {
        std::ifstream In(FDir + "/Tmp.txt", std::ios::binary);
        std::ostringstream Out;
        Out << In.rdbuf();
        return Out.str();
    }

    static void WriteText(const std::string& Path, const std::string& Text) {
        std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
        Out << Text;
    }

private:
    std::string FDir;
    pid_t FPid = -1;
    int FProbe = -1;
    int64_t FStartNs = 0;
    std::string FBuffer;
};

// ---- the screen ----

struct TRect {
    int X = 0, Y = 0, W = 0, H = 0;
};

class TScreen {
public:
    TScreen() : FDisplay(XOpenDisplay(nullptr)) {}
    ~TScreen() {
        if (FDisplay != nullptr)
            XCloseDisplay(FDisplay);
    }
    TScreen(const TScreen&) = delete;
    TScreen& operator=(const TScreen&) = delete;
    bool Valid() const { return FDisplay != nullptr; }

    std::vector<uint32_t> Grab(const TRect& R) const {
        XImage* Image =
            XGetImage(FDisplay, DefaultRootWindow(FDisplay), R.X, R.Y, static_cast<unsigned>(R.W),
                      static_cast<unsigned>(R.H), AllPlanes, ZPixmap);
        std::vector<uint32_t> Pixels;
        if (Image == nullptr)
            return Pixels;
        Pixels.reserve(static_cast<size_t>(R.W) * R.H);
        for (int Y = 0; Y < R.H; ++Y)
            for (int X = 0; X < R.W; ++X)
                Pixels.push_back(static_cast<uint32_t>(XGetPixel(Image, X, Y)));
        XDestroyImage(Image);
        return Pixels;
    }

private:
    Display* FDisplay;
};

size_t PixelsChanged(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B) {
    if (A.size() != B.size())
        return SIZE_MAX;
    size_t Changed = 0;
    for (size_t I = 0; I < A.size(); ++I)
        Changed += A[I] != B[I];
    return Changed;
}

// ---- one run ----

struct TRun {
    double StartupMs = -1;
    double IdleCpuMsPerS = -1;
    double CpuSeconds = -1;
    double Seconds = -1;
    double RssDuringMiB = -1;
    double RssAfterMiB = -1;
    bool Accounted = false;
    std::vector<double> LatenciesMs;
};

std::optional<TRect> ParseRect(const std::string& Text) {
    TRect R;
    if (std::sscanf(Text.c_str(), "%d %d %d %d", &R.X, &R.Y, &R.W, &R.H) != 4)
        return std::nullopt;
    return R;
}

// Bursts of 20 bytes; the time from the last byte written to the first change of the box's
// pixels. A change of a few pixels (the caret blinking) does not count.
std::vector<double> MeasureLatency(const TPty& Pty, const TRect& Box, int Bursts) {
    std::vector<double> Latencies;
    TScreen Screen;
    if (!Screen.Valid() || Box.W <= 0 || Box.H <= 0)
        return Latencies;
    constexpr size_t CaretPixels = 64;
    // Grabbing without a pause kept one core busy in the driver and another in the X server,
    // and on two cores that delayed the program itself by up to 200 ms in a few bursts.
    constexpr auto GrabPause = 1ms;
    const std::string Burst = "0123456789ABCDEFGHIJ";
    for (int I = 0; I < Bursts; ++I) {
        std::this_thread::sleep_for(60ms);
        const std::vector<uint32_t> Before = Screen.Grab(Box);
        Pty.WriteAll(Burst.data(), Burst.size());
        const int64_t Written = NowNs();
        for (;;) {
            std::this_thread::sleep_for(GrabPause);
            const int64_t Now = NowNs();
            if (Now - Written > 1000000000) {
                Latencies.push_back(1000);
                break;
            }
            const size_t Changed = PixelsChanged(Before, Screen.Grab(Box));
            if (Changed != SIZE_MAX && Changed > CaretPixels) {
                Latencies.push_back((Now - Written) / 1e6);
                std::fprintf(stderr, "burst written %lld seen %lld\n",
                             static_cast<long long>(Written), static_cast<long long>(Now));
                break;
            }
        }
    }
    return Latencies;
}

bool Accounted(const std::string& Capture, const std::string& Expected) {
    return Capture.size() <= Expected.size() && Expected.size() - Capture.size() < 4096 &&
           Expected.compare(0, Capture.size(), Capture) == 0;
}

TRun RunProgram(const TOptions& Options, const std::string& Dir, const std::string& View,
                const std::string& Data, const std::string& Expected, bool MeasureIdle,
                bool MeasureLatencyToo, const std::string& Traffic) {
    TRun Run;
    TPty Pty;
    TProgram Program(Options, Dir, Pty, View, Data.size(), Traffic);
    const std::optional<std::string> BoxText = Program.WaitFor("box", 60s);
    const std::optional<std::string> Ready = Program.WaitFor("ready", 60s);
    if (!Ready || !Pty.SlaveOpen())
        Fail("the program did not show its window with the port open (see " + Dir +
             "/program.log)");
    Run.StartupMs = (std::atoll(Ready->c_str()) - Program.StartNs()) / 1e6;

    std::this_thread::sleep_for(500ms); // let the first paints and start-up work settle
    if (MeasureIdle) {
        const double Before = ProcessCpuSeconds(Program.Pid());
        std::this_thread::sleep_for(std::chrono::duration<double>(Options.IdleSeconds));
        Run.IdleCpuMsPerS = (ProcessCpuSeconds(Program.Pid()) - Before) * 1e3 / Options.IdleSeconds;
    }

    const double CpuBefore = ProcessCpuSeconds(Program.Pid());
    const std::map<std::string, double> ThreadsBefore = ThreadCpuSeconds(Program.Pid());
    const int64_t Start = NowNs();
    std::thread Sender([&] { Pty.WriteAll(Data.data(), Data.size()); });
    double RssMax = 0;
    const std::optional<std::string> Done = Program.WaitFor(
        "done", 300s, [&] { RssMax = std::max(RssMax, ResidentMiB(Program.Pid())); });
    const double CpuAfter = ProcessCpuSeconds(Program.Pid());
    for (const auto& [Thread, Seconds] : ThreadCpuSeconds(Program.Pid())) {
        const auto Before = ThreadsBefore.find(Thread);
        const double Spent = Seconds - (Before == ThreadsBefore.end() ? 0 : Before->second);
        if (Spent > 0.001)
            std::fprintf(stderr, "  thread %-24s %.3f CPU s\n", Thread.c_str(), Spent);
    }
    Sender.join();
    if (!Done)
        Fail("the program did not count every byte (" + View + ")");
    Run.Seconds = (std::atoll(Done->c_str()) - Start) / 1e9;
    Run.CpuSeconds = CpuAfter - CpuBefore;
    Run.RssDuringMiB = RssMax;
    std::this_thread::sleep_for(1s);
    Run.RssAfterMiB = ResidentMiB(Program.Pid());
    Run.Accounted = Accounted(Program.CaptureFile(), Expected);
    if (MeasureLatencyToo)
        if (std::optional<TRect> Box = BoxText ? ParseRect(*BoxText) : std::nullopt)
            Run.LatenciesMs = MeasureLatency(Pty, *Box, Options.Bursts);
    return Run;
}

// The limit: the same bytes read by a plain poll/read loop of 2048-byte reads.
TRun RunPlainReadLoop(const std::string& Data) {
    TRun Run;
    TPty Pty;
    const int Slave = open(Pty.SlaveName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Slave < 0)
        Fail("cannot open " + Pty.SlaveName);
    termios Raw{};
    tcgetattr(Slave, &Raw);
    cfmakeraw(&Raw);
    tcsetattr(Slave, TCSANOW, &Raw);
    timespec CpuStart{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &CpuStart);
    const int64_t Start = NowNs();
    std::thread Sender([&] { Pty.WriteAll(Data.data(), Data.size()); });
    char Buffer[2048];
    size_t Received = 0;
    while (Received < Data.size()) {
        pollfd Poll{Slave, POLLIN, 0};
        if (poll(&Poll, 1, 1000) <= 0)
            continue;
        const ssize_t Got = read(Slave, Buffer, sizeof Buffer);
        if (Got > 0)
            Received += static_cast<size_t>(Got);
    }
    Run.Seconds = (NowNs() - Start) / 1e9;
    timespec CpuEnd{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &CpuEnd);
    Run.CpuSeconds = (CpuEnd.tv_sec - CpuStart.tv_sec) + (CpuEnd.tv_nsec - CpuStart.tv_nsec) / 1e9;
    Sender.join();
    close(Slave);
    return Run;
}

TOptions ParseOptions(int argc, char** argv) {
    TOptions Options;
    for (int I = 1; I + 1 < argc; I += 2) {
        const std::string Name = argv[I];
        const char* Value = argv[I + 1];
        if (Name == "--program")
            Options.Program = Value;
        else if (Name == "--probe")
            Options.Probe = Value;
        else if (Name == "--mib")
            Options.Bytes = static_cast<size_t>(std::atof(Value) * (1 << 20));
        else if (Name == "--runs")
            Options.Runs = std::atoi(Value);
        else if (Name == "--bursts")
            Options.Bursts = std::atoi(Value);
        else if (Name == "--idle-seconds")
            Options.IdleSeconds = std::atof(Value);
        else if (Name == "--only")
            Options.Only = Value;
        else
            Fail("unknown option " + Name);
    }
    if (Options.Program.empty() || Options.Probe.empty())
        Fail("usage: receive_driver --program PATH --probe PATH [--mib N] [--runs N] "
             "[--bursts N] [--idle-seconds S] [--only hex_random|chars_random|chars_log]");
    return Options;
}

std::string AbsolutePath(const std::string& Path) {
    char* Real = realpath(Path.c_str(), nullptr);
    if (Real == nullptr)
        Fail("no such file: " + Path);
    std::string Result = Real;
    std::free(Real);
    return Result;
}

struct TCase {
    const char* Key;  // prefix of the printed figures
    const char* View; // hex or characters
    std::string Data;
    std::string Expected; // the display text of Data
    std::string Traffic;  // the [Traffic] section: the traffic window open, or its log
};

} // namespace

int main(int argc, char** argv) {
    TOptions Options = ParseOptions(argc, argv);
    Options.Program = AbsolutePath(Options.Program);
    Options.Probe = AbsolutePath(Options.Probe);
    signal(SIGPIPE, SIG_IGN);

    char Template[] = "/tmp/velmora-bench-XXXXXX";
    if (mkdtemp(Template) == nullptr)
        Fail("mkdtemp failed");
    const std::string Dir = Template;
    if (std::system(("cp '" + Options.Program + "' '" + Dir + "/velmora'").c_str()) != 0)
        Fail("cannot copy the program");

    const std::string Random = RandomBytes(Options.Bytes);
    const std::string Log = LogLines(Options.Bytes);
    std::vector<TCase> Cases = {
        {"hex_random", "hex", Random, HexWithBlanks(Random), ""},
        {"chars_random", "characters", Random, Random, ""},
        {"chars_log", "characters", Log, Log, ""},
        // The same run with the traffic window open and following, and with its log running.
        {"hex_random_traffic", "hex", Random, HexWithBlanks(Random), "[Traffic]\nOpen=1\n"},
        {"hex_random_log", "hex", Random, HexWithBlanks(Random),
         "[Traffic]\nOpen=0\nLogFile=" + Dir + "/traffic.log\n"},
    };

    std::map<std::string, std::vector<double>> Figures;
    std::vector<double> Latencies;
    bool AllAccounted = true;
    const double MiB = Options.Bytes / double(1 << 20);
    for (int Round = 0; Round < Options.Runs; ++Round) {
        for (const TCase& Case : Cases) {
            if (!Options.Only.empty() && Options.Only != Case.Key)
                continue;
            const bool Idle = std::string(Case.Key) == "hex_random";
            const bool Log = std::string(Case.Key) == "chars_log";
            const TRun Run = RunProgram(Options, Dir, Case.View, Case.Data, Case.Expected, Idle,
                                        Log, Case.Traffic);
            std::remove((Dir + "/traffic.log").c_str());
            const std::string Key = Case.Key;
            Figures[Key + "_cpu_s_per_mib"].push_back(Run.CpuSeconds / MiB);
            Figures[Key + "_mib_per_s"].push_back(MiB / Run.Seconds);
            Figures["rss_during_mib"].push_back(Run.RssDuringMiB);
            Figures["rss_after_mib"].push_back(Run.RssAfterMiB);
            Figures["startup_ms"].push_back(Run.StartupMs);
            if (Run.IdleCpuMsPerS >= 0)
                Figures["idle_cpu_ms_per_s"].push_back(Run.IdleCpuMsPerS);
            Latencies.insert(Latencies.end(), Run.LatenciesMs.begin(), Run.LatenciesMs.end());
            AllAccounted = AllAccounted && Run.Accounted;
            std::fprintf(stderr,
                         "round %d %-12s %.3f CPU s/MiB, %.1f MiB/s, RSS %.1f/%.1f MiB, start-up "
                         "%.0f ms%s%s\n",
                         Round + 1, Case.Key, Run.CpuSeconds / MiB, MiB / Run.Seconds,
                         Run.RssDuringMiB, Run.RssAfterMiB, Run.StartupMs,
                         Run.Accounted ? "" : ", Tmp.txt WRONG",
                         Run.IdleCpuMsPerS >= 0
                             ? (", idle " + std::to_string(Run.IdleCpuMsPerS) + " ms/s").c_str()
                             : "");
        }
        const TRun Plain = RunPlainReadLoop(Random);
        Figures["plain_cpu_s_per_mib"].push_back(Plain.CpuSeconds / MiB);
        Figures["plain_mib_per_s"].push_back(MiB / Plain.Seconds);
        std::fprintf(stderr, "round %d plain read loop %.4f CPU s/MiB, %.1f MiB/s\n", Round + 1,
                     Plain.CpuSeconds / MiB, MiB / Plain.Seconds);
    }

    for (const auto& [Key, Values] : Figures) {
        const bool Largest = Key.rfind("rss_", 0) == 0;
        std::printf("%s %.4f\n", Key.c_str(),
                    Largest ? *std::max_element(Values.begin(), Values.end()) : Median(Values));
    }
    std::printf("latency_median_ms %.2f\n", Median(Latencies));
    std::printf("latency_p99_ms %.2f\n", Percentile(Latencies, 0.99));
    std::printf("latency_samples %zu\n", Latencies.size());
    std::printf("tmp_txt_accounted %d\n", AllAccounted ? 1 : 0);
    std::system(("rm -rf '" + Dir + "'").c_str());
    return AllAccounted ? 0 : 2;
}
