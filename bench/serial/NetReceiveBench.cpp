// Measures what receiving through Debian's ser2net over loopback costs the port object, against
// the same pseudo-terminal opened directly: CPU seconds per MiB of the process without the
// thread that plays the device (user + system, so the system calls and the wake-ups of the read
// thread count), and the bytes each read took on average. ser2net runs with its defaults
// (dev-to-net-bufsize 64) and with dev-to-net-bufsize 4096, chardelay off in both, RFC 2217 on
// 127.0.0.1. Built with the project, run by hand: bench/serial/net_receive_bench [MiB] [rounds]
#include "BenchPty.h"
#include "CommThreadLink.h"
#include "CommUnit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

uint16_t FreePort() {
    const int Socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    uint16_t Port = 0;
    if (bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 &&
        getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
        Port = ntohs(Address.sin_port);
    close(Socket);
    return Port;
}

bool Accepts(uint16_t Port) {
    const int Socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Address.sin_port = htons(Port);
    const bool Connected =
        connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
    close(Socket);
    return Connected;
}

// ser2net serving the pseudo-terminal's slave until destroyed.
class TSer2Net {
public:
    TSer2Net(const std::string& Device, int BufSize) : FPort(FreePort()) {
        char Template[] = "/tmp/net-receive-bench-XXXXXX";
        FDir = mkdtemp(Template);
        std::ofstream Config(FDir + "/ser2net.yaml");
        Config << "connection: &bench\n"
               << "    accepter: telnet(rfc2217),tcp,127.0.0.1," << FPort << "\n"
               << "    connector: serialdev," << Device << ",9600n81,local\n"
               << "    options:\n"
               << "      chardelay: false\n";
        if (BufSize > 0)
            Config << "      dev-to-net-bufsize: " << BufSize << "\n";
        Config.close();
        FPid = fork();
        if (FPid == 0) {
            const int Null = open("/dev/null", O_WRONLY);
            dup2(Null, 1);
            dup2(Null, 2);
            execlp("ser2net", "ser2net", "-n", "-u", "-P", (FDir + "/pid").c_str(), "-c",
                   (FDir + "/ser2net.yaml").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int Try = 0; Try < 500 && !Accepts(FPort); ++Try)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(100ms); // the probe's connection is let go
    }
    ~TSer2Net() {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
        std::system(("rm -rf " + FDir).c_str());
    }
    std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(FPort); }

private:
    uint16_t FPort;
    pid_t FPid = -1;
    std::string FDir;
};

double ProcessCpu() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    auto Seconds = [](const timeval& T) { return T.tv_sec + T.tv_usec / 1e6; };
    return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

double ThreadCpu() {
    timespec Now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
    return Now.tv_sec + Now.tv_nsec / 1e9;
}

struct TFigures {
    double CpuPerMiB = 0;
    double MiBPerSecond = 0;
    double BytesPerRead = 0;
};

// Log lines without 0xFF, as a device that prints text sends them.
std::vector<uint8_t> LogLines() {
    const std::string Line = "12:00:01.250 sensor 3 temperature 21.5 C humidity 40 % ok\r\n";
    std::vector<uint8_t> Text;
    while (Text.size() < 16384)
        Text.insert(Text.end(), Line.begin(), Line.end());
    Text.resize(16384);
    return Text;
}

// Writes Count bytes into the master as fast as it takes them; its own CPU goes to WriterCpu.
std::thread StartWriter(int Master, size_t Count, double& WriterCpu) {
    return std::thread([Master, Count, &WriterCpu] {
        const std::vector<uint8_t> Chunk = LogLines();
        size_t Sent = 0;
        while (Sent < Count) {
            const ssize_t Written =
                write(Master, Chunk.data(), std::min(Chunk.size(), Count - Sent));
            if (Written > 0)
                Sent += static_cast<size_t>(Written);
            else if (errno != EINTR && errno != EAGAIN)
                break;
        }
        WriterCpu = ThreadCpu();
    });
}

TFigures Receive(TPty& Pty, const std::string& Name, size_t Bytes) {
    TComm Comm;
    Comm.SetCommName(Name);
    Comm.SetOutx_XonXoffFlow(false);
    Comm.SetInx_XonXoffFlow(false);
    Comm.SetReadIntervalTimeout(15); // as the window sets it
    size_t Received = 0;
    Comm.OnReceiveData = [&](TComm*, const uint8_t*, uint16_t Length) { Received += Length; };
    Comm.OpenPort();
    QEventLoop Settle; // the negotiation and the purge
    QTimer::singleShot(300ms, &Settle, &QEventLoop::quit);
    Settle.exec();
    Received = 0;
    const uint64_t ReadsBefore = CommReadCalls.load();
    const double CpuBefore = ProcessCpu();
    const TClock::time_point Start = TClock::now();
    double WriterCpu = 0;
    std::thread Writer = StartWriter(Pty.Master, Bytes, WriterCpu);
    while (Received < Bytes)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double Seconds = std::chrono::duration<double>(TClock::now() - Start).count();
    Writer.join();
    const double Cpu = ProcessCpu() - CpuBefore - WriterCpu;
    const uint64_t Reads = CommReadCalls.load() - ReadsBefore;
    Comm.ClosePort();
    const double MiB = static_cast<double>(Bytes) / (1 << 20);
    return {Cpu / MiB, MiB / Seconds, Reads == 0 ? 0 : static_cast<double>(Bytes) / Reads};
}

void Print(const char* Case, const TFigures& Figures, double Base) {
    std::printf("%-26s %8.4f CPU s/MiB (%5.2f x pty) %7.1f MiB/s %8.0f bytes/read\n", Case,
                Figures.CpuPerMiB, Base > 0 ? Figures.CpuPerMiB / Base : 0.0, Figures.MiBPerSecond,
                Figures.BytesPerRead);
}

} // namespace

// Arguments: MiB per run (8), rounds (3), and the cases to run ("pty,64,4096", all by default;
// one case alone is what a profiler wants).
int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    const size_t MiB = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 8;
    const int Rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string Cases = argc > 3 ? argv[3] : "pty,64,4096";
    auto Runs = [&Cases](const char* Case) {
        return ("," + Cases + ",").find(std::string(",") + Case + ",") != std::string::npos;
    };
    const size_t Bytes = MiB << 20;
    std::printf("receive %zu MiB of log lines, %d rounds (the median of each case)\n", MiB, Rounds);
    std::vector<TFigures> Pty, Default, Large;
    for (int Round = 0; Round < Rounds; ++Round) {
        if (Runs("pty")) {
            TPty Device;
            Pty.push_back(Receive(Device, Device.Path, Bytes));
        }
        for (const int BufSize : {0, 4096}) {
            if (!Runs(BufSize == 0 ? "64" : "4096"))
                continue;
            TPty Device;
            close(Device.Slave); // ser2net opens it by name; the bench keeps the master only
            Device.Slave = -1;
            TSer2Net Server(Device.Path, BufSize);
            (BufSize == 0 ? Default : Large).push_back(Receive(Device, Server.Url(), Bytes));
        }
    }
    auto Median = [](std::vector<TFigures> Runs) {
        std::sort(Runs.begin(), Runs.end(),
                  [](const TFigures& A, const TFigures& B) { return A.CpuPerMiB < B.CpuPerMiB; });
        return Runs.empty() ? TFigures{} : Runs[Runs.size() / 2];
    };
    const TFigures Base = Median(Pty);
    if (!Pty.empty())
        Print("local pty", Base, Base.CpuPerMiB);
    if (!Default.empty())
        Print("ser2net, defaults", Median(Default), Base.CpuPerMiB);
    if (!Large.empty())
        Print("ser2net, bufsize 4096", Median(Large), Base.CpuPerMiB);
    return 0;
}
