// File transfers as the window runs them, over a line paced like a real one:
//   transfer_bench [BAUD [KIB]]        (defaults 115200 and 256)
// The port object (TComm) opens a pseudo-terminal's slave with the 1 ms read interval a transfer
// uses; a relay thread joins the master to lrzsz (rb or sb -k, on a socket pair) and lets bytes
// through at BAUD/10 bytes a second in each direction, as a UART with 8N1 would. For XMODEM-1K
// (to rx) and YMODEM (to rb, from sb) it prints the file's rate as a share of the line rate, over
// the data (until the last block is acknowledged) and over the whole transfer (lrzsz waits a
// second before it answers an EOT), and the CPU of the process outside the relay thread as a
// share of one core. The last case receives the same bytes raw (cat) through the same port and
// relay: the port's own cost of receiving them, which the transfer's CPU is compared with.
// TRANSFER_BENCH_TRACE=1 prints each block on standard error. Prints "key value" lines.

#include "CommUnit.h"
#include "TransferFilesUnit.h"
#include "TransferPumpUnit.h"
#include "TransferSessionUnit.h"
#include "XModemUnit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

double CpuSeconds(clockid_t Id) {
    timespec T{};
    clock_gettime(Id, &T);
    return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) / 1e9;
}

// Copies between A and B at Rate bytes a second each way, until Stop.
void PacedRelay(int A, int B, double Rate, std::atomic<bool>& Stop, double& CpuUsed) {
    // Each byte takes its time on the wire after the one before, or from when it came.
    Clock::time_point Due[2] = {Clock::now(), Clock::now()};
    const auto ByteTime = std::chrono::nanoseconds(static_cast<int64_t>(1e9 / Rate));
    char Buffer[256];
    while (!Stop.load()) {
        pollfd Fds[2] = {{A, POLLIN, 0}, {B, POLLIN, 0}};
        if (::poll(Fds, 2, 20) <= 0)
            continue;
        for (int Side = 0; Side < 2; ++Side) {
            if ((Fds[Side].revents & POLLIN) == 0)
                continue;
            const ssize_t N = ::read(Fds[Side].fd, Buffer, 16);
            if (N <= 0)
                continue;
            const int To = Side == 0 ? B : A;
            // The chunk's last byte is off the wire N byte times after the line was free: a line
            // idle for more than a millisecond starts afresh from now.
            const auto Now = Clock::now();
            if (Now > Due[Side] + std::chrono::milliseconds(1))
                Due[Side] = Now;
            Due[Side] += ByteTime * N;
            std::this_thread::sleep_until(Due[Side]);
            for (ssize_t Done = 0; Done < N;) {
                const ssize_t W = ::write(To, Buffer + Done, static_cast<size_t>(N - Done));
                if (W > 0) {
                    Done += W;
                    continue;
                }
                pollfd Out{To, POLLOUT, 0};
                ::poll(&Out, 1, 10);
            }
        }
    }
    CpuUsed = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

pid_t Spawn(const std::vector<std::string>& Words, int Fd, const std::string& Folder) {
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Fd, 0);
    posix_spawn_file_actions_adddup2(&Actions, Fd, 1);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&Actions, Folder.c_str());
    std::vector<std::string> Copy = Words;
    std::vector<char*> Argv;
    for (auto& W : Copy)
        Argv.push_back(W.data());
    Argv.push_back(nullptr);
    pid_t Pid = -1;
    posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    return Pid;
}

struct TResult {
    double DataShare = 0, WholeShare = 0, CpuShare = 0;
    bool Good = false;
};

TResult RunOne(const std::string& Name, bool Send, TXModemKind Kind, uint32_t Baud, size_t Bytes) {
    const std::string Folder =
        "/tmp/velmora-transfer-bench-" + std::to_string(::getpid()) + "-" + Name;
    std::system(("rm -rf " + Folder + " && mkdir -p " + Folder + "/in " + Folder + "/out").c_str());
    std::vector<char> Content(Bytes);
    std::mt19937 Random(1);
    for (auto& B : Content)
        B = static_cast<char>(Random());
    std::ofstream(Folder + "/out/fw.bin", std::ios::binary)
        .write(Content.data(), static_cast<std::streamsize>(Bytes));

    int Master = -1, Slave = -1;
    char SlaveName[256];
    termios Raw{};
    cfmakeraw(&Raw);
    openpty(&Master, &Slave, SlaveName, &Raw, nullptr);
    fcntl(Master, F_SETFL, O_NONBLOCK);
    int Pair[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, Pair);
    const bool Baseline = Name == "baseline_receive";
    std::vector<std::string> Words;
    if (Baseline)
        Words = {"cat", "fw.bin"};
    else if (Send)
        Words = {Kind == TXModemKind::YModem ? "rb" : "rx", "-q", "-b"};
    else
        Words = {"sb", "-q", "-k", "-b", "fw.bin"};
    if (Send && Kind != TXModemKind::YModem && !Baseline)
        Words.insert(Words.end(), {"-c", "fw.bin"});
    const pid_t Peer = Spawn(Words, Pair[1], Send ? Folder + "/in" : Folder + "/out");
    ::close(Pair[1]);

    TComm Port;
    Port.SetCommName(SlaveName);
    Port.SetBaudRate(Baud);
    // TRANSFER_BENCH_INTERVAL: another read interval than the 1 ms a transfer sets (15: the
    // window's).
    const char* Interval = std::getenv("TRANSFER_BENCH_INTERVAL");
    Port.SetReadIntervalTimeout(Interval != nullptr ? static_cast<uint32_t>(std::atoi(Interval))
                                                    : 1);
    Port.SetOutx_XonXoffFlow(false); // as the port manager makes its ports
    Port.SetInx_XonXoffFlow(false);
    Port.OpenPort();
    std::atomic<bool> Stop{false};
    double RelayCpu = 0;
    std::thread Relay(PacedRelay, Master, Pair[0], Baud / 10.0, std::ref(Stop), std::ref(RelayCpu));

    TFileListSource Source({Folder + "/out/fw.bin"});
    TFolderSink Sink(Folder + "/in");
    std::unique_ptr<TTransferEngine> Engine;
    if (Send)
        Engine = std::make_unique<TXModemSender>(Kind, Source);
    else
        Engine = std::make_unique<TXModemReceiver>(Kind, Sink);
    Engine->Trace = std::getenv("TRANSFER_BENCH_TRACE") != nullptr;
    double DataEnd = 0;
    TTransferSession Session(std::move(Engine), [&](const uint8_t* Data, size_t Length) {
        return Port.SendBytes(Data, static_cast<uint16_t>(Length));
    });
    QEventLoop Loop;
    size_t Plain = 0; // the baseline's bytes: counted and dropped, as a receive box would not
    Port.OnReceiveData = [&](TComm*, const uint8_t* Data, uint16_t Length) {
        if (!Baseline) {
            Session.Received(Data, Length);
            return;
        }
        Plain += Length;
        if (Plain >= Bytes)
            Loop.quit();
    };
    Session.OnChange = [&] {
        for (const auto& Line : Session.Engine().TakeTrace())
            std::fprintf(stderr, "%.3f %s\n", Session.Elapsed() / 1000.0, Line.c_str());
        if (DataEnd == 0 && Session.Engine().Progress().TotalDone >= static_cast<int64_t>(Bytes))
            DataEnd = Session.Elapsed() / 1000.0;
    };
    Session.OnEnd = [&] { Loop.quit(); };
    const double Cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto T0 = Clock::now();
    if (Baseline)
        Session.Engine().Cancel(0); // only its clock is used
    else
        Session.Start();
    Loop.exec();
    const double Whole = std::chrono::duration<double>(Clock::now() - T0).count();
    if (Baseline)
        DataEnd = Whole;
    Stop = true;
    Relay.join();
    const double Cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - Cpu0 - RelayCpu;
    Port.ClosePort();
    ::kill(Peer, SIGKILL);
    ::waitpid(Peer, nullptr, 0);
    ::close(Pair[0]);
    ::close(Master);
    ::close(Slave);
    const double Line = Baud / 10.0;
    TResult R;
    R.Good = Baseline ? Plain == Bytes : Session.Engine().State() == TTransferState::Succeeded;
    if (!R.Good)
        std::fprintf(stderr, "%s: failure %d %s\n", Name.c_str(),
                     static_cast<int>(Session.Engine().Failure()),
                     Session.Engine().Detail().c_str());
    R.DataShare = DataEnd > 0 ? static_cast<double>(Bytes) / DataEnd / Line : 0;
    R.WholeShare = static_cast<double>(Bytes) / Whole / Line;
    R.CpuShare = Cpu / Whole;
    std::system(("rm -rf " + Folder).c_str());
    return R;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication Application(argc, argv);
    const uint32_t Baud = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 115200;
    const size_t Bytes = (argc > 2 ? static_cast<size_t>(std::atoi(argv[2])) : 256) * 1024;
    struct TCase {
        const char* Name;
        bool Send;
        TXModemKind Kind;
    } Cases[] = {{"xmodem1k_send", true, TXModemKind::XModem1K},
                 {"ymodem_send", true, TXModemKind::YModem},
                 {"ymodem_receive", false, TXModemKind::YModem},
                 {"baseline_receive", false, TXModemKind::YModem}};
    std::printf("baud %u\nbytes %zu\n", Baud, Bytes);
    for (const auto& Case : Cases) {
        const TResult R = RunOne(Case.Name, Case.Send, Case.Kind, Baud, Bytes);
        std::printf("%s_ok %d\n%s_data_share %.3f\n%s_whole_share %.3f\n%s_cpu_share %.4f\n",
                    Case.Name, R.Good ? 1 : 0, Case.Name, R.DataShare, Case.Name, R.WholeShare,
                    Case.Name, R.CpuShare);
        std::fflush(stdout);
    }
    return 0;
}
