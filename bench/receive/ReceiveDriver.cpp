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

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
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
    // Steady streams instead of bursts: each case at each line rate for Seconds.
    bool Steady = false;
    double Seconds = 60;
    std::vector<int> Rates = {115200, 921600, 3000000};
    std::string CuteCom; // the other program, run beside Velmora when given
    // Frames a gap apart instead, with the traffic window open, for Seconds.
    bool Frames = false;
    double FramesGapMs = 3;
    int64_t FramesMostRows = 10'000; // [Traffic] MostRows (the byte bound may come first)
    bool FramesLog = false;          // the log on too, to tell merged frames from split ones
    bool FramesWindow = true;        // the traffic window open (without it the log counts the rows)
    bool FramesModbus = false;       // Modbus RTU answers with right CRCs, and "Modbus RTU" on
    // The program opens rfc2217://127.0.0.1:PORT, which Debian's ser2net serves from the
    // pseudo-terminal (chardelay off), instead of the pseudo-terminal itself.
    bool Ser2Net = false;
    int Ser2NetBufSize = 0; // its dev-to-net-bufsize; 0 leaves its default (64 bytes)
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

// Lines of 8 values, about 92 bytes each: at 921600 baud some 1000 sets a second, as a device
// printing its readings for a plot sends them.
std::string PlotLines(size_t Count) {
    std::string Data;
    Data.reserve(Count + 160);
    char Line[160];
    for (unsigned Seq = 0; Data.size() < Count; ++Seq) {
        const double T = Seq * 1e-3;
        const int Length = std::snprintf(
            Line, sizeof Line, "%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.5f,%.5f\r\n", std::sin(T),
            std::cos(T), std::sin(3 * T), std::cos(5 * T), std::fmod(T, 1.0), Seq % 100 * 0.1,
            std::fmod(T, 100.0), -std::fmod(T, 100.0));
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

// Calls Visit with the /proc folder of each of the process's threads and the thread's id; false
// when the process is gone.
bool ForEachThread(pid_t Pid, const std::function<void(const std::string&, const char*)>& Visit) {
    const std::string TaskDir = "/proc/" + std::to_string(Pid) + "/task";
    DIR* Dir = opendir(TaskDir.c_str());
    if (Dir == nullptr)
        return false;
    while (const dirent* Entry = readdir(Dir))
        if (Entry->d_name[0] != '.')
            Visit(TaskDir + "/" + Entry->d_name, Entry->d_name);
    closedir(Dir);
    return true;
}

// A thread's time on a CPU so far, in seconds (the scheduler's own count, in nanoseconds).
double ThreadOnCpu(const std::string& Task) {
    std::ifstream Stat(Task + "/schedstat");
    uint64_t OnCpu = 0;
    return Stat >> OnCpu ? OnCpu / 1e9 : 0;
}

// Every thread's time on a CPU, in seconds.
double ProcessCpuSeconds(pid_t Pid) {
    double Total = 0;
    const bool Alive = ForEachThread(
        Pid, [&](const std::string& Task, const char*) { Total += ThreadOnCpu(Task); });
    return Alive ? Total : -1;
}

// Each thread's time on a CPU so far, by thread id, with the thread's name.
std::map<std::string, double> ThreadCpuSeconds(pid_t Pid) {
    std::map<std::string, double> Threads;
    ForEachThread(Pid, [&](const std::string& Task, const char* Id) {
        std::ifstream Comm(Task + "/comm");
        std::string Name;
        if (std::getline(Comm, Name))
            Threads[std::string(Id) + " " + Name] = ThreadOnCpu(Task);
    });
    return Threads;
}

// How often the process's threads went to sleep and were woken again so far (the scheduler's
// voluntary context switches, summed over the threads).
double ProcessWakeups(pid_t Pid) {
    double Total = 0;
    const bool Alive = ForEachThread(Pid, [&](const std::string& Task, const char*) {
        std::ifstream TaskStatus(Task + "/status");
        std::string Line;
        while (std::getline(TaskStatus, Line))
            if (Line.rfind("voluntary_ctxt_switches:", 0) == 0)
                Total += std::atof(Line.c_str() + 24);
    });
    return Alive ? Total : -1;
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

// SIGTERM first, so that a profiler wrapped around the program can write its data; SIGKILL
// after ten seconds.
void EndChild(pid_t Pid) {
    kill(Pid, SIGTERM);
    for (int Tries = 0; Tries < 200 && waitpid(Pid, nullptr, WNOHANG) == 0; ++Tries)
        std::this_thread::sleep_for(50ms);
    if (waitpid(Pid, nullptr, WNOHANG) == 0) {
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
    }
}

// ser2net serving a pseudo-terminal's slave with RFC 2217 on 127.0.0.1, until destroyed.
class TSer2Net {
public:
    TSer2Net(const std::string& Dir, const std::string& Device, int BufSize) {
        const int Socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t Length = sizeof Address;
        if (bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
            getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) != 0)
            Fail("no free port on 127.0.0.1");
        close(Socket);
        FPort = ntohs(Address.sin_port);
        std::ofstream(Dir + "/ser2net.yaml")
            << ("connection: &bench\n    accepter: telnet(rfc2217),tcp,"
                "127.0.0.1," +
                std::to_string(FPort) + "\n    connector: serialdev," + Device +
                ",921600n81,local\n    options:\n"
                "      chardelay: false\n" +
                (BufSize > 0 ? "      dev-to-net-bufsize: " + std::to_string(BufSize) + "\n"
                             : std::string()));
        FPid = fork();
        if (FPid == 0) {
            execlp("ser2net", "ser2net", "-n", "-u", "-P", (Dir + "/ser2net.pid").c_str(), "-c",
                   (Dir + "/ser2net.yaml").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Listening once a connect is taken; the probe connect is closed at once.
        for (int Tries = 0; Tries < 1000; ++Tries) {
            const int Probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const bool Up =
                connect(Probe, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
            close(Probe);
            if (Up) {
                std::this_thread::sleep_for(100ms); // ser2net lets go of the probe's session
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
        Fail("ser2net does not listen (is it installed?)");
    }
    ~TSer2Net() {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
    }
    std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(FPort); }

private:
    pid_t FPid = -1;
    uint16_t FPort = 0;
};

// The program under a probe, in its own scratch directory.
class TProgram {
public:
    TProgram(const TOptions& Options, const std::string& Dir, const TPty& Pty,
             const std::string& View, int64_t Expect, const std::string& Traffic)
        : FDir(Dir) {
        const bool TrafficRows = Traffic.find("Open=1") != std::string::npos;
        if (Options.Ser2Net)
            FSer2Net = std::make_unique<TSer2Net>(Dir, Pty.SlaveName, Options.Ser2NetBufSize);
        const std::string PortName = FSer2Net ? FSer2Net->Url() : Pty.SlaveName;
        WriteText(Dir + "/Config.ini", "[Param]\nComName=" + PortName +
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
            setenv("VELMORA_PROBE_TRAFFIC", TrafficRows ? "1" : "0", 1);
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
        EndChild(FPid);
        close(FProbe);
        FSer2Net.reset();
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
                const size_t Blank = Line.find(' ');
                if (Blank != std::string::npos)
                    FLatest[Line.substr(0, Blank)] = Line.substr(Blank + 1);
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

    // The rest of the newest line starting with Key the probe has said so far; empty for none.
    // Takes every line that is there (a later WaitFor no longer sees them).
    std::string Latest(const std::string& Key) {
        for (;;) {
            pollfd Poll{FProbe, POLLIN, 0};
            char Chunk[4096];
            if (poll(&Poll, 1, 0) <= 0)
                break;
            const ssize_t Got = read(FProbe, Chunk, sizeof Chunk);
            if (Got <= 0)
                break;
            FBuffer.append(Chunk, static_cast<size_t>(Got));
        }
        for (size_t End; (End = FBuffer.find('\n')) != std::string::npos;) {
            const std::string Line = FBuffer.substr(0, End);
            FBuffer.erase(0, End + 1);
            const size_t Blank = Line.find(' ');
            if (Blank != std::string::npos)
                FLatest[Line.substr(0, Blank)] = Line.substr(Blank + 1);
        }
        const auto Found = FLatest.find(Key);
        return Found == FLatest.end() ? std::string() : Found->second;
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
    std::unique_ptr<TSer2Net> FSer2Net;
    std::string FDir;
    pid_t FPid = -1;
    int FProbe = -1;
    int64_t FStartNs = 0;
    std::string FBuffer;
    std::map<std::string, std::string> FLatest;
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
    TProgram Program(Options, Dir, Pty, View, static_cast<int64_t>(Data.size()), Traffic);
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

// The pty's slave side, non-blocking and raw, as the plain read loops read it.
int OpenRawSlave(const TPty& Pty) {
    const int Slave = open(Pty.SlaveName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Slave < 0)
        Fail("cannot open " + Pty.SlaveName);
    termios Raw{};
    tcgetattr(Slave, &Raw);
    cfmakeraw(&Raw);
    tcsetattr(Slave, TCSANOW, &Raw);
    return Slave;
}

// The limit: the same bytes read by a plain poll/read loop of 2048-byte reads.
TRun RunPlainReadLoop(const std::string& Data) {
    TRun Run;
    TPty Pty;
    const int Slave = OpenRawSlave(Pty);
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

// ---- steady streams ----

// The line rate's bytes a second: 10 bits a byte (8N1).
double BytesPerSecond(int Baud) {
    return Baud / 10.0;
}

std::string LoadAverage() {
    std::ifstream In("/proc/loadavg");
    std::string One, Five, Fifteen;
    In >> One >> Five >> Fifteen;
    return One + " " + Five + " " + Fifteen;
}

double LoadAverageOne() {
    return std::atof(LoadAverage().c_str());
}

// Writes Data over and over into the master at the line rate, in ticks of TickMs as a USB
// adapter hands the bytes on, until Seconds have passed; Sample runs about once a second.
// Returns the bytes written.
size_t WriteSteadily(const TPty& Pty, const std::string& Data, int Baud, double Seconds,
                     const std::function<void()>& Sample) {
    constexpr int64_t TickNs = 10 * 1000000;
    const double Rate = BytesPerSecond(Baud);
    const int64_t Start = NowNs();
    const int64_t End = Start + static_cast<int64_t>(Seconds * 1e9);
    int64_t NextSample = Start + 1000000000;
    size_t Written = 0;
    size_t At = 0;
    for (int64_t Tick = Start; Tick < End; Tick += TickNs) {
        const timespec Wake{static_cast<time_t>(Tick / 1000000000),
                            static_cast<long>(Tick % 1000000000)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &Wake, nullptr);
        const size_t Due = static_cast<size_t>(Rate * (Tick - Start + TickNs) / 1e9);
        while (Written < Due) {
            const size_t Piece = std::min(Due - Written, Data.size() - At);
            Pty.WriteAll(Data.data() + At, Piece);
            Written += Piece;
            At = (At + Piece) % Data.size();
        }
        if (Tick >= NextSample) {
            Sample();
            NextSample += 1000000000;
        }
    }
    return Written;
}

struct TSteadyRun {
    double CpuPercent = -1; // of one core, the whole process
    double RssFirstMiB = -1;
    double RssLastMiB = -1;
    double RssMaxMiB = -1;
    double Load = -1; // the one-minute load average, mean of before and after
    double WakeupsPerSecond = -1;
};

// The stream for Seconds after a settling second; CPU and resident size of Pid over that time.
TSteadyRun MeasureSteady(pid_t Pid, const TPty& Pty, const std::string& Data, int Baud,
                         double Seconds) {
    TSteadyRun Run;
    WriteSteadily(Pty, Data, Baud, 1.0, [] {});
    const double LoadBefore = LoadAverageOne();
    const double CpuBefore = ProcessCpuSeconds(Pid);
    const double WakeupsBefore = ProcessWakeups(Pid);
    const int64_t Start = NowNs();
    Run.RssFirstMiB = ResidentMiB(Pid);
    Run.RssMaxMiB = Run.RssFirstMiB;
    WriteSteadily(Pty, Data, Baud, Seconds, [&] {
        Run.RssLastMiB = ResidentMiB(Pid);
        Run.RssMaxMiB = std::max(Run.RssMaxMiB, Run.RssLastMiB);
    });
    const double Cpu = ProcessCpuSeconds(Pid) - CpuBefore;
    const double Elapsed = (NowNs() - Start) / 1e9;
    Run.CpuPercent = Cpu / Elapsed * 100;
    Run.WakeupsPerSecond = (ProcessWakeups(Pid) - WakeupsBefore) / Elapsed;
    Run.RssLastMiB = ResidentMiB(Pid);
    Run.RssMaxMiB = std::max(Run.RssMaxMiB, Run.RssLastMiB);
    Run.Load = (LoadBefore + LoadAverageOne()) / 2;
    return Run;
}

TSteadyRun RunVelmoraSteady(const TOptions& Options, const std::string& Dir,
                            const std::string& View, const std::string& Data, int Baud,
                            const std::string& Traffic) {
    TPty Pty;
    TProgram Program(Options, Dir, Pty, View, -1, Traffic);
    const std::optional<std::string> Ready = Program.WaitFor("ready", 60s);
    if (!Ready || !Pty.SlaveOpen())
        Fail("the program did not show its window with the port open (see " + Dir +
             "/program.log)");
    std::this_thread::sleep_for(500ms);
    return MeasureSteady(Program.Pid(), Pty, Data, Baud, Options.Seconds);
}

// The limit: a plain poll/read loop of 2048-byte reads on the slave, at the same rate; the CPU
// share of its thread.
double RunPlainSteady(const std::string& Data, int Baud, double Seconds) {
    TPty Pty;
    const int Slave = OpenRawSlave(Pty);
    std::atomic<bool> Done{false};
    double CpuSeconds = 0;
    std::thread Reader([&] {
        char Buffer[2048];
        while (!Done.load()) {
            pollfd Poll{Slave, POLLIN, 0};
            if (poll(&Poll, 1, 100) > 0)
                (void)!read(Slave, Buffer, sizeof Buffer);
        }
        timespec Cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Cpu);
        CpuSeconds = Cpu.tv_sec + Cpu.tv_nsec / 1e9;
    });
    const int64_t Start = NowNs();
    WriteSteadily(Pty, Data, Baud, Seconds, [] {});
    const double Elapsed = (NowNs() - Start) / 1e9;
    Done = true;
    Reader.join();
    close(Slave);
    return CpuSeconds / Elapsed * 100;
}

// CuteCom on the same pseudo-terminal, in a home of its own whose session names the port; the
// port is opened (and the hex view chosen) with the keys of its buttons, through xdotool.
TSteadyRun RunCuteComSteady(const TOptions& Options, const std::string& Dir, bool Hex,
                            const std::string& Data, int Baud) {
    TPty Pty;
    const std::string Home = Dir + "/cutecom-home";
    std::system(("rm -rf '" + Home + "' && mkdir -p '" + Home + "/.config/CuteCom'").c_str());
    TProgram::WriteText(Home + "/.config/CuteCom/CuteCom5.conf",
                        "[CuteCom]\nsession=bench\n\n[sessions]\n1\\BaudRate=921600\n"
                        "1\\DataBits=8\n1\\Device=" +
                            Pty.SlaveName +
                            "\n1\\FlowControl=0\n1\\OpenMode=3\n1\\Parity=0\n1\\StopBits=1\n"
                            "1\\autoReconnect=false\n1\\name=bench\n1\\showCtrlCharacters=false\n"
                            "1\\showTimestamp=false\nsize=1\n");
    const pid_t Pid = fork();
    if (Pid == 0) {
        setenv("HOME", Home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Home + "/.config").c_str(), 1);
        const int Log = open((Dir + "/cutecom.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(Log, 1);
        dup2(Log, 2);
        execl(Options.CuteCom.c_str(), "cutecom", "-s", "bench", static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string Keys = "xdotool search --sync --name 'CuteCom - bench' windowfocus --sync "
                             "key --clearmodifiers alt+o" +
                             std::string(Hex ? " sleep 0.5 key --clearmodifiers alt+x" : "") +
                             " >>'" + Dir + "/cutecom.log' 2>&1";
    std::this_thread::sleep_for(2s);
    const bool Keyed = std::system(Keys.c_str()) == 0;
    for (int Tries = 0; Tries < 100 && !Pty.SlaveOpen(); ++Tries)
        std::this_thread::sleep_for(50ms);
    TSteadyRun Run;
    if (Keyed && Pty.SlaveOpen()) {
        std::this_thread::sleep_for(1s);
        Run = MeasureSteady(Pid, Pty, Data, Baud, Options.Seconds);
    } else {
        std::fprintf(stderr, "CuteCom did not open the port (see %s/cutecom.log)\n", Dir.c_str());
    }
    EndChild(Pid);
    return Run;
}

// Whether the comma-separated List has Name.
bool ListNames(const std::string& List, const std::string& Name) {
    size_t Begin = 0;
    while (Begin <= List.size()) {
        const size_t End = std::min(List.find(',', Begin), List.size());
        if (List.compare(Begin, End - Begin, Name) == 0)
            return true;
        Begin = End + 1;
    }
    return false;
}

// Every case at every rate, Velmora and then CuteCom (when given) on the same stream; "key
// value" lines of the medians over the rounds on stdout.
int RunSteady(const TOptions& Options, const std::string& Dir) {
    const std::string Random = RandomBytes(4u << 20);
    const std::string Log = LogLines(4u << 20);
    const std::string Values = PlotLines(4u << 20);
    struct TSteadyCase {
        const char* Key;
        const char* View;
        const std::string* Data;
        const char* Traffic; // the [Traffic] or [Plot] section of Config.ini
        bool Named = false;  // run only when --only names it
    };
    const TSteadyCase Cases[] = {
        {"chars_log", "characters", &Log, ""},
        {"chars_random", "characters", &Random, ""},
        {"hex_random", "hex", &Random, ""},
        {"chars_log_traffic", "characters", &Log, "[Traffic]\nOpen=1\n"},
        // Lines of 8 values: the plot never used, in use with its window closed, and open
        // showing 10 s.
        {"plot_unused", "characters", &Values, "", true},
        {"plot_closed", "characters", &Values, "[Plot]\nFormat=0\nOpen=0\n", true},
        {"plot_window", "characters", &Values, "[Plot]\nFormat=0\nOpen=1\nSpan=10\n", true},
    };
    std::map<std::string, std::vector<double>> Figures;
    for (int Round = 0; Round < Options.Runs; ++Round) {
        for (const int Baud : Options.Rates) {
            for (const TSteadyCase& Case : Cases) {
                if (Options.Only.empty() ? Case.Named : !ListNames(Options.Only, Case.Key))
                    continue;
                const bool Hex = std::string(Case.View) == "hex";
                std::vector<std::pair<std::string, TSteadyRun>> Runs;
                const bool Traffic = *Case.Traffic != '\0';
                Runs.emplace_back("velmora", RunVelmoraSteady(Options, Dir, Case.View, *Case.Data,
                                                              Baud, Case.Traffic));
                if (!Options.CuteCom.empty() && !Traffic)
                    Runs.emplace_back("cutecom",
                                      RunCuteComSteady(Options, Dir, Hex, *Case.Data, Baud));
                if (std::string(Case.Key) == "chars_log") {
                    const double Plain = RunPlainSteady(*Case.Data, Baud, Options.Seconds);
                    Figures["steady_" + std::to_string(Baud) + "_plain_cpu_pct"].push_back(Plain);
                    std::fprintf(stderr, "round %d %7d baud plain read loop %6.3f%% CPU\n",
                                 Round + 1, Baud, Plain);
                }
                for (const auto& [Program, Run] : Runs) {
                    if (Run.CpuPercent < 0)
                        continue;
                    const std::string Key =
                        "steady_" + std::to_string(Baud) + "_" + Case.Key + "_" + Program;
                    Figures[Key + "_cpu_pct"].push_back(Run.CpuPercent);
                    Figures[Key + "_rss_max_mib"].push_back(Run.RssMaxMiB);
                    Figures[Key + "_rss_growth_mib"].push_back(Run.RssLastMiB - Run.RssFirstMiB);
                    Figures[Key + "_load"].push_back(Run.Load);
                    Figures[Key + "_wakeups_per_s"].push_back(Run.WakeupsPerSecond);
                    std::fprintf(stderr,
                                 "round %d %7d baud %-12s %-7s %6.2f%% CPU, %5.0f wake-ups/s, RSS "
                                 "%.1f -> %.1f (largest %.1f) MiB, load %.2f\n",
                                 Round + 1, Baud, Case.Key, Program.c_str(), Run.CpuPercent,
                                 Run.WakeupsPerSecond, Run.RssFirstMiB, Run.RssLastMiB,
                                 Run.RssMaxMiB, Run.Load);
                }
            }
        }
    }
    for (const auto& [Key, Values] : Figures) {
        const bool Largest = Key.find("_rss_") != std::string::npos;
        std::printf("%s %.4f\n", Key.c_str(),
                    Largest ? *std::max_element(Values.begin(), Values.end()) : Median(Values));
    }
    std::printf("steady_seconds %.0f\n", Options.Seconds);
    std::printf("steady_runs %d\n", Options.Runs);
    return 0;
}

// ---- frames ----

// Frames of 8 to 64 random bytes, each written into the master in one call, a gap apart: the
// next frame waits until the gap has passed since the last one was written (clock_nanosleep to
// an absolute time), so a late wake-up makes a gap longer, never shorter. The program cuts frames
// at FrameGap=1 ms with the traffic window open and following; every frame must be a row of its
// own. The rows are counted by the probe from the window's status line (kept + dropped, read
// when the line is painted, a few times a second), not by the log, which would add its own cost.
// With --frames-modbus 1 the frames are Modbus RTU answers and "Modbus RTU" is on: the gap is
// then 1.75 ms (the line is set to 921600 baud), and frames that one late read brings together
// are cut apart by their lengths and CRCs.
struct TFramesRun {
    size_t Frames = 0;
    int64_t RowsBefore = -1;
    int64_t RowsAfter = -1;
    int64_t Shown = -1; // rows the table shows at the end
    int64_t Kept = -1;
    double Seconds = 0;
    double CpuPercent = -1;
    double WakeupsPerSecond = -1;
    double Load = -1;
    std::vector<std::pair<double, double>> Rss; // seconds into the run, MiB
    double RssFullMiB = -1;                     // when the kept rows became full
    double SecondsFull = -1;
    std::vector<double> GapsMs;  // between the starts of two writes
    std::vector<double> LatesMs; // a write after its time
    std::vector<size_t> Lengths;
    int64_t Merged = -1, Split = -1; // with the log: rows of several frames, frames of several rows
};

// "kept dropped shown" of the probe's rows line.
bool ParseRows(const std::string& Text, int64_t& Kept, int64_t& Dropped, int64_t& Shown) {
    long long K = 0, D = 0, S = 0;
    if (std::sscanf(Text.c_str(), "%lld %lld %lld", &K, &D, &S) != 3)
        return false;
    Kept = K;
    Dropped = D;
    Shown = S;
    return true;
}

struct TFramesWritten {
    size_t Frames = 0;
    double Seconds = 0;
    std::vector<double> GapsMs;  // between the starts of two writes
    std::vector<double> LatesMs; // a write after its time
    std::vector<size_t> Lengths;
};

// Writes the frames for Seconds; Sample runs about once a second with the seconds so far and
// the frames written.
// CRC-16/MODBUS, low byte first on the wire.
uint16_t ModbusCrc(const char* Data, size_t Count) {
    uint16_t Crc = 0xFFFF;
    for (size_t Index = 0; Index < Count; ++Index) {
        Crc ^= static_cast<uint8_t>(Data[Index]);
        for (int Bit = 0; Bit < 8; ++Bit)
            Crc = (Crc & 1) != 0 ? static_cast<uint16_t>((Crc >> 1) ^ 0xA001)
                                 : static_cast<uint16_t>(Crc >> 1);
    }
    return Crc;
}

// With Modbus, a frame of Length bytes is an answer to "read holding registers": address,
// function 03, its byte count, the bytes and the CRC.
TFramesWritten WriteFrames(const TPty& Pty, double GapMs, double Seconds, bool Modbus,
                           const std::function<void(double, size_t)>& Sample) {
    TFramesWritten Out;
    const int64_t GapNs = static_cast<int64_t>(GapMs * 1e6);
    const int64_t Start = NowNs();
    const int64_t End = Start + static_cast<int64_t>(Seconds * 1e9);
    int64_t NextSample = Start + 1000000000;
    uint64_t State = 0x2545F4914F6CDD1Dull;
    const auto Next = [&State] {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        return State;
    };
    int64_t Due = Start;
    int64_t LastWrite = -1;
    char Frame[64];
    while (Due < End) {
        const timespec Wake{static_cast<time_t>(Due / 1000000000),
                            static_cast<long>(Due % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &Wake, nullptr) == EINTR) {
        }
        const size_t Length = 8 + Next() % 57;
        for (size_t Index = 0; Index < Length; ++Index)
            Frame[Index] = static_cast<char>(Next() >> 24);
        if (Modbus) {
            Frame[0] = static_cast<char>(1 + static_cast<uint8_t>(Frame[0]) % 247);
            Frame[1] = 0x03;
            Frame[2] = static_cast<char>(Length - 5);
            const uint16_t Crc = ModbusCrc(Frame, Length - 2);
            Frame[Length - 2] = static_cast<char>(Crc & 0xFF);
            Frame[Length - 1] = static_cast<char>(Crc >> 8);
        }
        const int64_t Written = NowNs();
        Pty.WriteAll(Frame, Length);
        ++Out.Frames;
        Out.Lengths.push_back(Length);
        Out.LatesMs.push_back((Written - Due) / 1e6);
        if (LastWrite >= 0)
            Out.GapsMs.push_back((Written - LastWrite) / 1e6);
        LastWrite = Written;
        Due = Written + GapNs;
        if (Written >= NextSample) {
            Sample((Written - Start) / 1e9, Out.Frames);
            NextSample += 1000000000;
        }
    }
    Out.Seconds = (NowNs() - Start) / 1e9;
    return Out;
}

// The limit: the same frames read by a plain poll/read loop on the slave, cut as the program
// cuts them (a read a millisecond or more after the last one starts a row). Returns the rows.
size_t RunPlainFrames(const TOptions& Options, TFramesWritten& Written) {
    TPty Pty;
    const int Slave = OpenRawSlave(Pty);
    std::atomic<bool> Done{false};
    size_t Rows = 0;
    std::thread Reader([&] {
        char Buffer[2048];
        int64_t LastRead = -1;
        while (!Done.load()) {
            pollfd Poll{Slave, POLLIN, 0};
            if (poll(&Poll, 1, 100) <= 0 || read(Slave, Buffer, sizeof Buffer) <= 0)
                continue;
            const int64_t Now = NowNs();
            if (LastRead < 0 || Now - LastRead >= 1000000)
                ++Rows;
            LastRead = Now;
        }
    });
    Written = WriteFrames(Pty, Options.FramesGapMs, Options.Seconds, Options.FramesModbus,
                          [](double, size_t) {});
    std::this_thread::sleep_for(200ms);
    Done = true;
    Reader.join();
    close(Slave);
    return Rows;
}

// With the log on: the received rows' lengths from it ("<date> <time> 收 <length> <hex>").
std::vector<size_t> LoggedLengths(const std::string& FileName) {
    std::ifstream In(FileName);
    std::vector<size_t> Lengths;
    std::string Date, Time, Direction;
    size_t Length = 0;
    for (std::string Line; std::getline(In, Line);) {
        std::istringstream Fields(Line);
        if (Fields >> Date >> Time >> Direction >> Length && Direction == "收")
            Lengths.push_back(Length);
    }
    return Lengths;
}

// Lines up the rows with the frames: a row as long as several frames in a row is a merge, a
// frame as long as several rows a split. False when they cannot be lined up.
bool CompareRows(const std::vector<size_t>& Frames, const std::vector<size_t>& Rows, size_t& Merged,
                 size_t& Split) {
    Merged = Split = 0;
    size_t F = 0, R = 0;
    while (F < Frames.size() && R < Rows.size()) {
        size_t FrameBytes = Frames[F++], RowBytes = Rows[R++];
        while (FrameBytes != RowBytes) {
            if (FrameBytes < RowBytes && F < Frames.size()) {
                FrameBytes += Frames[F++];
                ++Merged;
            } else if (RowBytes < FrameBytes && R < Rows.size()) {
                RowBytes += Rows[R++];
                ++Split;
            } else {
                return false;
            }
        }
    }
    return F == Frames.size() && R == Rows.size();
}

TFramesRun RunFramesOnce(const TOptions& Options, const std::string& Dir) {
    TFramesRun Run;
    TPty Pty;
    const std::string LogFile = Dir + "/frames.log";
    std::remove(LogFile.c_str());
    const std::string Traffic = std::string("[Traffic]\nOpen=") +
                                (Options.FramesWindow ? "1" : "0") +
                                "\nFrameGap=1\nMostRows=" + std::to_string(Options.FramesMostRows) +
                                "\n" + (Options.FramesModbus ? "Modbus=1\n" : "") +
                                (Options.FramesLog ? "LogFile=" + LogFile + "\n" : std::string());
    TProgram Program(Options, Dir, Pty, "hex", -1, Traffic);
    const std::optional<std::string> Ready = Program.WaitFor("ready", 60s);
    if (!Ready || !Pty.SlaveOpen())
        Fail("the program did not show its window with the port open (see " + Dir +
             "/program.log)");
    std::this_thread::sleep_for(1s);
    int64_t Kept = 0, Dropped = 0, Shown = 0;
    if (Options.FramesWindow && !ParseRows(Program.Latest("rows"), Kept, Dropped, Shown))
        Fail("the probe found no traffic window (see " + Dir + "/program.log)");
    Run.RowsBefore = Kept + Dropped;

    const pid_t Pid = Program.Pid();
    const double LoadBefore = LoadAverageOne();
    const double CpuBefore = ProcessCpuSeconds(Pid);
    const double WakeupsBefore = ProcessWakeups(Pid);
    Run.Rss.emplace_back(0, ResidentMiB(Pid));
    const TFramesWritten Written = WriteFrames(
        Pty, Options.FramesGapMs, Options.Seconds, Options.FramesModbus, [&](double At, size_t) {
            Run.Rss.emplace_back(At, ResidentMiB(Pid));
            // Full once the ring drops rows: its bound in rows or in bytes, whichever comes first.
            // Reading the probe's lines keeps its pipe from filling, too.
            int64_t NowKept = 0, NowDropped = 0, NowShown = 0;
            const bool Counted = ParseRows(Program.Latest("rows"), NowKept, NowDropped, NowShown);
            if (Run.SecondsFull < 0 && Counted && NowDropped > Dropped) {
                Run.SecondsFull = At;
                Run.RssFullMiB = Run.Rss.back().second;
            }
        });
    Run.Frames = Written.Frames;
    Run.Lengths = Written.Lengths;
    Run.GapsMs = Written.GapsMs;
    Run.LatesMs = Written.LatesMs;
    Run.Seconds = Written.Seconds;
    Run.CpuPercent = (ProcessCpuSeconds(Pid) - CpuBefore) / Run.Seconds * 100;
    Run.WakeupsPerSecond = (ProcessWakeups(Pid) - WakeupsBefore) / Run.Seconds;
    Run.Load = (LoadBefore + LoadAverageOne()) / 2;
    Run.Rss.emplace_back(Run.Seconds, ResidentMiB(Pid));

    // The last frame ends a millisecond after it came; the status line shows it within a
    // quarter of a second. Two seconds without a change end the wait.
    std::string Last = Program.Latest("rows");
    for (int64_t Quiet = NowNs(); NowNs() - Quiet < 2000000000;) {
        std::this_thread::sleep_for(100ms);
        const std::string Now = Program.Latest("rows");
        if (Now != Last) {
            Last = Now;
            Quiet = NowNs();
        }
    }
    if (!Options.FramesWindow) {
        Run.RowsAfter = static_cast<int64_t>(LoggedLengths(LogFile).size());
    } else if (ParseRows(Last, Kept, Dropped, Shown)) {
        Run.RowsAfter = Kept + Dropped;
        Run.Kept = Kept;
        Run.Shown = Shown;
    }
    if (Options.FramesLog) {
        size_t Merged = 0, Split = 0;
        if (CompareRows(Run.Lengths, LoggedLengths(LogFile), Merged, Split)) {
            Run.Merged = static_cast<int64_t>(Merged);
            Run.Split = static_cast<int64_t>(Split);
        }
    }
    return Run;
}

int RunFrames(const TOptions& Options, const std::string& Dir) {
    std::map<std::string, std::vector<double>> Figures;
    bool AllExact = true;
    for (int Round = 0; Round < Options.Runs; ++Round) {
        const TFramesRun Run = RunFramesOnce(Options, Dir);
        const int64_t Rows = Run.RowsAfter - Run.RowsBefore;
        const bool Exact = Rows == static_cast<int64_t>(Run.Frames) && Run.Shown == Run.Kept;
        AllExact = AllExact && Exact;
        double RssMax = 0;
        std::string Curve;
        for (size_t Index = 0; Index < Run.Rss.size(); ++Index) {
            const auto& [At, MiB] = Run.Rss[Index];
            RssMax = std::max(RssMax, MiB);
            const int Second = static_cast<int>(At + 0.5);
            if (Index == 0 || Second % 5 == 0 || Index + 1 == Run.Rss.size()) {
                char Point[32];
                std::snprintf(Point, sizeof Point, "%s%d:%.1f", Index == 0 ? "" : ",", Second, MiB);
                Curve += Point;
            }
        }
        const double RssLast = Run.Rss.back().second;
        Figures["frames_sent"].push_back(static_cast<double>(Run.Frames));
        Figures["frames_per_s"].push_back(Run.Frames / Run.Seconds);
        Figures["frames_rows"].push_back(static_cast<double>(Rows));
        Figures["frames_cpu_pct"].push_back(Run.CpuPercent);
        Figures["frames_wakeups_per_s"].push_back(Run.WakeupsPerSecond);
        Figures["frames_load"].push_back(Run.Load);
        Figures["frames_rss_max_mib"].push_back(RssMax);
        Figures["frames_rss_first_mib"].push_back(Run.Rss.front().second);
        if (Run.RssFullMiB >= 0)
            Figures["frames_rss_growth_after_full_mib"].push_back(RssLast - Run.RssFullMiB);
        Figures["frames_gap_min_ms"].push_back(
            *std::min_element(Run.GapsMs.begin(), Run.GapsMs.end()));
        Figures["frames_gap_max_ms"].push_back(
            *std::max_element(Run.GapsMs.begin(), Run.GapsMs.end()));
        Figures["frames_late_p99_ms"].push_back(Percentile(Run.LatesMs, 0.99));
        std::fprintf(
            stderr,
            "round %d frames: %zu sent (%.1f a second), %lld rows (%lld kept, %lld shown)%s, "
            "%.2f%% CPU, %.0f wake-ups/s, load %.2f; gaps %.3f..%.3f ms, late p99 %.3f "
            "ms; kept rows full at %.0f s; RSS MiB by second %s\n",
            Round + 1, Run.Frames, Run.Frames / Run.Seconds, static_cast<long long>(Rows),
            static_cast<long long>(Run.Kept), static_cast<long long>(Run.Shown),
            Exact ? "" : " WRONG", Run.CpuPercent, Run.WakeupsPerSecond, Run.Load,
            *std::min_element(Run.GapsMs.begin(), Run.GapsMs.end()),
            *std::max_element(Run.GapsMs.begin(), Run.GapsMs.end()), Percentile(Run.LatesMs, 0.99),
            Run.SecondsFull, Curve.c_str());
        if (Round == 0)
            std::printf("frames_rss_curve %s\n", Curve.c_str());
        if (Options.FramesLog) {
            std::fprintf(stderr, "round %d frames, from the log: %lld merged, %lld split%s\n",
                         Round + 1, static_cast<long long>(Run.Merged),
                         static_cast<long long>(Run.Split),
                         Run.Merged < 0 ? " (the rows do not line up with the frames)" : "");
            Figures["frames_log_merged"].push_back(static_cast<double>(Run.Merged));
            Figures["frames_log_split"].push_back(static_cast<double>(Run.Split));
        }
        TFramesWritten Plain;
        const size_t PlainRows = RunPlainFrames(Options, Plain);
        Figures["frames_plain_rows_short"].push_back(static_cast<double>(Plain.Frames) -
                                                     static_cast<double>(PlainRows));
        std::fprintf(stderr,
                     "round %d frames, plain read loop: %zu sent, %zu rows by the read times, "
                     "gaps %.3f..%.3f ms\n",
                     Round + 1, Plain.Frames, PlainRows,
                     *std::min_element(Plain.GapsMs.begin(), Plain.GapsMs.end()),
                     *std::max_element(Plain.GapsMs.begin(), Plain.GapsMs.end()));
    }
    for (const auto& [Key, Values] : Figures) {
        const bool Largest =
            Key.find("_rss_") != std::string::npos || Key.find("_max_") != std::string::npos;
        const bool Least = Key.find("_min_") != std::string::npos;
        std::printf("%s %.4f\n", Key.c_str(),
                    Largest ? *std::max_element(Values.begin(), Values.end())
                    : Least ? *std::min_element(Values.begin(), Values.end())
                            : Median(Values));
    }
    std::printf("frames_rows_exact %d\n", AllExact ? 1 : 0);
    std::printf("frames_seconds %.0f\n", Options.Seconds);
    std::printf("frames_runs %d\n", Options.Runs);
    return AllExact ? 0 : 2;
}

std::vector<int> ParseRates(const std::string& Text) {
    std::vector<int> Rates;
    std::istringstream In(Text);
    std::string Item;
    while (std::getline(In, Item, ','))
        if (std::atoi(Item.c_str()) > 0)
            Rates.push_back(std::atoi(Item.c_str()));
    return Rates;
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
        else if (Name == "--ser2net")
            Options.Ser2Net = std::string(Value) == "1";
        else if (Name == "--ser2net-bufsize")
            Options.Ser2NetBufSize = std::atoi(Value);
        else if (Name == "--only")
            Options.Only = Value;
        else if (Name == "--steady")
            Options.Steady = std::string(Value) == "1";
        else if (Name == "--seconds")
            Options.Seconds = std::atof(Value);
        else if (Name == "--rates")
            Options.Rates = ParseRates(Value);
        else if (Name == "--cutecom")
            Options.CuteCom = Value;
        else if (Name == "--frames")
            Options.Frames = std::string(Value) == "1";
        else if (Name == "--frames-gap-ms")
            Options.FramesGapMs = std::atof(Value);
        else if (Name == "--frames-window")
            Options.FramesWindow = std::string(Value) == "1";
        else if (Name == "--frames-log")
            Options.FramesLog = std::string(Value) == "1";
        else if (Name == "--frames-modbus")
            Options.FramesModbus = std::string(Value) == "1";
        else if (Name == "--frames-most-rows")
            Options.FramesMostRows = std::atoll(Value);
        else
            Fail("unknown option " + Name);
    }
    if (Options.Program.empty() || Options.Probe.empty())
        Fail("usage: receive_driver --program PATH --probe PATH [--mib N] [--runs N] "
             "[--bursts N] [--idle-seconds S] [--only hex_random|chars_random|chars_log]\n"
             "       receive_driver --program PATH --probe PATH --steady 1 [--seconds S] "
             "[--rates 115200,921600,3000000] [--cutecom PATH] [--runs N] "
             "[--only "
             "chars_log|chars_random|hex_random|chars_log_traffic|plot_unused,plot_closed,plot_"
             "window]\n"
             "       receive_driver --program PATH --probe PATH --frames 1 [--seconds S] "
             "[--frames-gap-ms 3] [--frames-most-rows 10000] [--frames-log 1] [--frames-window 0] "
             "[--frames-modbus 1] "
             "[--runs N]\n"
             "       any of them with --ser2net 1: the program opens the pseudo-terminal through "
             "ser2net (RFC 2217 on 127.0.0.1) [--ser2net-bufsize N]");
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
    if (!Options.FramesWindow)
        Options.FramesLog = true; // without the window only the log counts the rows
    Options.Program = AbsolutePath(Options.Program);
    Options.Probe = AbsolutePath(Options.Probe);
    signal(SIGPIPE, SIG_IGN);

    char Template[] = "/tmp/velmora-bench-XXXXXX";
    if (mkdtemp(Template) == nullptr)
        Fail("mkdtemp failed");
    const std::string Dir = Template;
    if (std::system(("cp '" + Options.Program + "' '" + Dir + "/velmora'").c_str()) != 0)
        Fail("cannot copy the program");

    if (Options.Steady || Options.Frames) {
        const int Result = Options.Frames ? RunFrames(Options, Dir) : RunSteady(Options, Dir);
        std::system(("rm -rf '" + Dir + "'").c_str());
        return Result;
    }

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
            const std::string Key = Case.Key;
            const bool Idle = Key == "hex_random";
            const bool Latency = Key == "chars_log";
            const TRun Run = RunProgram(Options, Dir, Case.View, Case.Data, Case.Expected, Idle,
                                        Latency, Case.Traffic);
            std::remove((Dir + "/traffic.log").c_str());
            Figures[Key + "_cpu_s_per_mib"].push_back(Run.CpuSeconds / MiB);
            Figures[Key + "_mib_per_s"].push_back(MiB / Run.Seconds);
            // The resident size's target is the receive path's with the traffic window closed
            // and no log; the window's table and fonts, and the log's queue while its thread
            // catches up, are shown apart.
            const std::string Rss = Key == "hex_random_traffic" ? "rss_traffic_"
                                    : Key == "hex_random_log"   ? "rss_log_"
                                                                : "rss_";
            Figures[Rss + "during_mib"].push_back(Run.RssDuringMiB);
            Figures[Rss + "after_mib"].push_back(Run.RssAfterMiB);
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
