// The console at a steady line rate, against GtkTerm (Debian's, VTE) in the same run. Run under
// an X server (tools/terminal-bench.sh starts Xvfb):
//   terminal_steady_bench --program build/app/velmora [--gtkterm /usr/bin/gtkterm]
//                         [--seconds S] [--rate BAUD]
// For each case a pseudo-terminal plays the device: its master writes coloured log lines (an
// ESP-IDF-style log) at the line rate's pace (10 bits a byte) for S seconds, and the program's
// CPU share of one core (all its threads, /proc/<pid>/stat) is measured over them:
//   - velmora with the console never used (no [Terminal] section): what it costs today;
//   - velmora with the console open (kept open in [Terminal]);
//   - GtkTerm with a HOME of its own whose ~/.config/.gtktermrc names its port (its first start
//     would otherwise write one naming /dev/ttyS0, the machine's console), and the same port on
//     its command line. GtkTerm 1.2 keeps a port open only when udev knows its device, and a
//     pseudo-terminal's slave (/dev/pts/N) has no node in /sys: it closes it at once ("No open
//     port"). So it starts in a session of its own whose controlling terminal is the
//     pseudo-terminal, and its port is /dev/tty (known to udev), which opens that terminal;
//     the run checks that it holds /dev/tty and that its controlling terminal is the pty. It also
//     reads the modem lines every 100 ms and closes a port that has none (ENOTTY, as a pty
//     answers): a preloaded shim (ModemLinesShim.cpp) answers "no lines" for it.
// Prints "key value" lines; progress on stderr.

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Field Number (from 1, as proc(5) counts) of /proc/<pid>/stat, or 0.
unsigned long long StatField(pid_t Pid, int Number) {
    std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string Text((std::istreambuf_iterator<char>(Stat)), std::istreambuf_iterator<char>());
    const size_t Close = Text.rfind(')'); // the name may hold spaces and parentheses
    if (Close == std::string::npos)
        return 0;
    std::istringstream Fields(Text.substr(Close + 2));
    std::string Field;
    for (int Index = 3; Index <= Number && Fields >> Field; ++Index) {
        if (Index == Number)
            return Index == 3 ? 0 : std::stoull(Field);
    }
    return 0;
}

double CpuSeconds(pid_t Pid) {
    const unsigned long long Ticks = StatField(Pid, 14) + StatField(Pid, 15); // user + system
    return static_cast<double>(Ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The device number of the program's controlling terminal.
dev_t ControllingTerminal(pid_t Pid) {
    return static_cast<dev_t>(StatField(Pid, 7));
}

// Whether the process holds Path open.
bool Holds(pid_t Pid, const std::string& Path) {
    const std::string Dir = "/proc/" + std::to_string(Pid) + "/fd";
    DIR* Fds = opendir(Dir.c_str());
    if (Fds == nullptr)
        return false;
    bool Found = false;
    while (dirent* Entry = readdir(Fds)) {
        char Target[PATH_MAX] = {};
        const std::string Link = Dir + "/" + Entry->d_name;
        const ssize_t Length = readlink(Link.c_str(), Target, sizeof Target - 1);
        Found = Found || (Length > 0 && Path == std::string(Target, static_cast<size_t>(Length)));
    }
    closedir(Fds);
    return Found;
}

std::string LogLine(unsigned Number) {
    static const char* const Colours[] = {"0;32mI", "0;33mW", "0;31mE"};
    char Line[200];
    std::snprintf(Line, sizeof Line,
                  "\x1b[%s (%u) wifi: station connected, rssi -%u dBm, channel %u\x1b[0m\r\n",
                  Colours[Number % 3], Number * 7, 40 + Number % 50, 1 + Number % 13);
    return Line;
}

struct TCase {
    std::string Name;
    std::vector<std::string> Command;
    std::string Home;
    int ControllingTty = -1; // made the program's controlling terminal, when set
};

// One run: starts the program, feeds the line for Seconds at Rate, returns its CPU share.
double RunCase(const TCase& Case, const std::string& Slave, int Master, double Seconds, int Rate,
               bool& Opened) {
    const pid_t Child = fork();
    if (Child == 0) {
        if (Case.ControllingTty >= 0) {
            setsid();
            ioctl(Case.ControllingTty, TIOCSCTTY, 0);
            setenv("LD_PRELOAD", MODEM_LINES_SHIM, 1);
        }
        if (!Case.Home.empty()) {
            setenv("HOME", Case.Home.c_str(), 1);
            (void)!chdir(Case.Home.c_str());
        }
        std::vector<char*> Args;
        for (const std::string& Arg : Case.Command)
            Args.push_back(const_cast<char*>(Arg.c_str()));
        Args.push_back(nullptr);
        const int Null = open("/dev/null", O_WRONLY);
        dup2(Null, 1);
        dup2(Null, 2);
        execv(Args[0], Args.data());
        _exit(127);
    }
    // Started and holding the port.
    const auto Deadline = TClock::now() + std::chrono::seconds(15);
    while (!(Opened = Holds(Child, Slave)) && TClock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(2)); // its window up and settled
    const double BytesPerSecond = Rate / 10.0;
    const double CpuBefore = CpuSeconds(Child);
    const auto Start = TClock::now();
    double Sent = 0;
    unsigned Number = 0;
    std::string Pending;
    while (std::chrono::duration<double>(TClock::now() - Start).count() < Seconds) {
        const double Due =
            std::chrono::duration<double>(TClock::now() - Start).count() * BytesPerSecond;
        while (Sent + static_cast<double>(Pending.size()) < Due)
            Pending += LogLine(Number++);
        const ssize_t Wrote = write(Master, Pending.data(), Pending.size());
        if (Wrote > 0) {
            Sent += static_cast<double>(Wrote);
            Pending.erase(0, static_cast<size_t>(Wrote));
        } else if (Wrote < 0 && errno != EAGAIN) {
            std::fprintf(stderr, "write: %s\n", std::strerror(errno));
            break;
        }
        char Answer[256];
        while (read(Master, Answer, sizeof Answer) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double Elapsed = std::chrono::duration<double>(TClock::now() - Start).count();
    const double Cpu = CpuSeconds(Child) - CpuBefore;
    Opened = Holds(Child, Slave); // at the end: a child not yet started holds what it inherited
    struct stat Tty {};
    if (Case.ControllingTty >= 0)
        Opened = Opened && fstat(Case.ControllingTty, &Tty) == 0 &&
                 ControllingTerminal(Child) == Tty.st_rdev;
    kill(Child, SIGTERM);
    int Status = 0;
    waitpid(Child, &Status, 0);
    std::fprintf(stderr, "%s: %.0f bytes in %.1f s, %s\n", Case.Name.c_str(), Sent, Elapsed,
                 Opened ? "port open" : "PORT NOT OPEN");
    return 100.0 * Cpu / Elapsed;
}

void WriteFile(const std::string& Path, const std::string& Text) {
    std::ofstream(Path) << Text;
}

} // namespace

int main(int argc, char** argv) {
    std::string Program;
    std::string GtkTerm;
    double Seconds = 20;
    int Rate = 921600;
    for (int Index = 1; Index + 1 < argc; Index += 2) {
        const std::string Option = argv[Index];
        if (Option == "--program")
            Program = argv[Index + 1];
        else if (Option == "--gtkterm")
            GtkTerm = argv[Index + 1];
        else if (Option == "--seconds")
            Seconds = std::atof(argv[Index + 1]);
        else if (Option == "--rate")
            Rate = std::atoi(argv[Index + 1]);
    }
    if (Program.empty()) {
        std::fprintf(stderr,
                     "usage: %s --program VELMORA [--gtkterm GTKTERM] [--seconds S] "
                     "[--rate BAUD]\n",
                     argv[0]);
        return 2;
    }
    // The programs start in a scratch folder: a relative path would no longer name them.
    for (std::string* Path : {&Program, &GtkTerm}) {
        if (char* Full = Path->empty() ? nullptr : realpath(Path->c_str(), nullptr)) {
            *Path = Full;
            std::free(Full);
        }
    }
    char Template[] = "/tmp/velmora-terminal-bench-XXXXXX";
    const std::string Dir = mkdtemp(Template);
    std::vector<std::pair<TCase, std::string>> Cases; // with the [Terminal] section, if any
    Cases.push_back({{"velmora_unused", {Program, "--config", Dir + "/unused.ini"}, Dir}, ""});
    Cases.push_back({{"velmora_console", {Program, "--config", Dir + "/console.ini"}, Dir},
                     "[Terminal]\nOpen=1\nEncoding=1\nGeometry=\n"});
    if (!GtkTerm.empty())
        Cases.push_back({{"gtkterm", {GtkTerm}, Dir + "/gtkterm-home"}, ""});
    std::map<std::string, double> Shares; // the CPU shares of the cases that held their port
    for (auto& [Case, Terminal] : Cases) {
        int Master = -1;
        int SlaveFd = -1;
        char Name[256] = {};
        if (openpty(&Master, &SlaveFd, Name, nullptr, nullptr) != 0)
            return 1;
        termios Raw{};
        tcgetattr(SlaveFd, &Raw);
        cfmakeraw(&Raw);
        tcsetattr(SlaveFd, TCSANOW, &Raw);
        fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
        // The program must open the port itself, not inherit it.
        fcntl(Master, F_SETFD, FD_CLOEXEC);
        fcntl(SlaveFd, F_SETFD, FD_CLOEXEC);
        const std::string Slave = Name;
        std::string Port = Slave;
        if (Case.Name == "gtkterm") {
            Port = "/dev/tty"; // the pty, as its controlling terminal (see the top)
            Case.ControllingTty = SlaveFd;
            mkdir(Case.Home.c_str(), 0700);
            mkdir((Case.Home + "/.config").c_str(), 0700);
            WriteFile(Case.Home + "/.config/.gtktermrc", "[default]\nport = " + Port +
                                                             "\nspeed = " + std::to_string(Rate) +
                                                             "\nbits = 8\nstopbits = 1\n"
                                                             "parity = none\nflow = none\n");
            Case.Command.insert(Case.Command.end(),
                                {"--port", Port, "--speed", std::to_string(Rate)});
        } else {
            WriteFile(Case.Command.back(), "[Param]\nComName=" + Slave + "\nBaudRate=" +
                                               std::to_string(Rate) + "\nParity=0\n" + Terminal);
        }
        bool Opened = false;
        const double Pct = RunCase(Case, Port, Master, Seconds, Rate, Opened);
        if (Opened)
            Shares[Case.Name] = Pct;
        std::printf("steady_%d_%s_cpu_pct %.2f\n", Rate, Case.Name.c_str(), Pct);
        std::printf("steady_%d_%s_port_open %d\n", Rate, Case.Name.c_str(), Opened ? 1 : 0);
        std::fflush(stdout);
        close(SlaveFd);
        close(Master);
    }
    if (Shares.count("gtkterm") != 0 && Shares.count("velmora_console") != 0 &&
        Shares["gtkterm"] > 0)
        std::printf("steady_%d_console_to_gtkterm_ratio %.2f\n", Rate,
                    Shares["velmora_console"] / Shares["gtkterm"]);
    return 0;
}
