#include "Ser2Net.h"

#include "TelnetCodec.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

uint16_t FreeLoopbackPort() {
    const int Socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    uint16_t Port = 0;
    // Address has port 0, so the kernel chooses a free one and getsockname reads it back. The
    // result is 0 when either call fails.
    if (bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 &&
        getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
        Port = ntohs(Address.sin_port);
    // The number is given back here so that the program started next can bind it.
    close(Socket);
    return Port;
}

// /proc/net/tcp lists each socket as "sl local rem st ...", the addresses in hex; 0A is LISTEN.
bool ListensOn(uint16_t Port) {
    for (const char* Table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream In(Table);
        std::string Line;
        // The first line holds the column headings.
        std::getline(In, Line);
        while (std::getline(In, Line)) {
            std::istringstream Fields(Line);
            std::string Slot, Local, Remote, State;
            Fields >> Slot >> Local >> Remote >> State;
            const size_t Colon = Local.rfind(':');
            // Only the port is compared, whatever the address: 0100007F:1F90 gives 0x1F90, which
            // is 8080.
            if (State == "0A" && Colon != std::string::npos &&
                std::stoul(Local.substr(Colon + 1), nullptr, 16) == Port)
                return true;
        }
    }
    return false;
}

TSer2Net::TSer2Net(std::string DevicePath, TMode Mode)
    : FDevicePath(std::move(DevicePath)), FMode(Mode), FPort(FreeLoopbackPort()) {}

TSer2Net::~TSer2Net() {
    Kill();
}

std::string TSer2Net::Url() const {
    return (FMode == TMode::Rfc2217 ? "rfc2217://127.0.0.1:" : "tcp://127.0.0.1:") +
           std::to_string(FPort);
}

bool TSer2Net::Start() {
    // Ends a server left from an earlier Start. FPort does not change, so Url stays the same over
    // a restart.
    Kill();
    const std::string Config = FDir.filePath("ser2net.yaml").toStdString();
    {
        // The block closes the stream, so the whole configuration is in the file before ser2net
        // reads it.
        std::ofstream Out(Config);
        Out << "connection: &test\n"
            << "    accepter: " << (FMode == TMode::Rfc2217 ? "telnet(rfc2217),tcp," : "tcp,")
            << "127.0.0.1," << FPort << "\n"
            << "    connector: serialdev," << FDevicePath << ",9600n81,local\n"
            << "    options:\n"
            << "      chardelay: false\n";
    }
    const std::string PidFile = FDir.filePath("ser2net.pid").toStdString();
    const std::string Log = FDir.filePath("ser2net.log").toStdString();
    FPid = fork();
    if (FPid == 0) {
        const int Out = open(Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(Out, 1);
        dup2(Out, 2);
        execlp("ser2net", "ser2net", "-n", "-u", "-P", PidFile.c_str(), "-c", Config.c_str(),
               static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit leaves out the exit handlers and stream buffers
        // copied from the test program.
        _exit(127);
    }
    // FPid goes by reference: if the child has ended and been reaped, it becomes -1 and Kill sends
    // no signal to that number.
    return WaitUntilListening(FPid, FPort, "ser2net");
}

bool WaitUntilListening(pid_t& Pid, uint16_t Port, const char* Program) {
    const auto Deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < Deadline) {
        if (ListensOn(Port))
            return true;
        int Status = 0;
        // With WNOHANG this gives 0 while the program still runs, so the loop looks again after 5
        // ms.
        if (waitpid(Pid, &Status, WNOHANG) == Pid) {
            Pid = -1;
            ADD_FAILURE() << Program << " ended at once (exit status " << Status
                          << "); it must be installed: tools/install-deps.sh";
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    ADD_FAILURE() << Program << " does not listen on 127.0.0.1:" << Port;
    return false;
}

void TSer2Net::Kill() {
    if (FPid <= 0)
        return;
    ::kill(FPid, SIGKILL);
    // Waits until the process is really gone, so no zombie stays and its listening socket is
    // closed before Start uses the port again.
    waitpid(FPid, nullptr, 0);
    FPid = -1;
}

TLoopbackServer::TLoopbackServer(TServe Serve) {
    FListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    if (bind(FListen, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
        listen(FListen, 4) != 0 ||
        getsockname(FListen, reinterpret_cast<sockaddr*>(&Address), &Length) != 0)
        ADD_FAILURE() << "no listening socket on 127.0.0.1";
    // The socket already listens when the constructor returns, so a client may connect before the
    // thread reaches accept4.
    FPort = ntohs(Address.sin_port);
    FThread = std::thread([this, Serve = std::move(Serve)] {
        pollfd Wait{FListen, POLLIN, 0};
        // Poll gives 0 when its 20 ms pass without a client; the short wait lets the thread notice
        // FStop.
        while (!FStop.load() && poll(&Wait, 1, 20) == 0) {
        }
        if (FStop.load())
            return;
        const int Client = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        // Serve has to return soon after Stop is set, because the destructor joins this thread.
        Serve(Client, FStop);
        close(Client);
    });
}

TLoopbackServer::~TLoopbackServer() {
    FStop.store(true);
    // The thread uses FListen until it ends, so the join comes before the close.
    FThread.join();
    close(FListen);
}

std::string TLoopbackServer::Url(const char* Scheme) const {
    return std::string(Scheme) + "://127.0.0.1:" + std::to_string(FPort);
}

void SendThenRead(int Client, const std::atomic<bool>& Stop, const std::vector<uint8_t>& First) {
    (void)send(Client, First.data(), First.size(), MSG_NOSIGNAL);
    char Buffer[4096];
    while (!Stop.load()) {
        pollfd Wait{Client, POLLIN, 0};
        // A result of 0 from recv is the client closing the connection, a negative one an error;
        // both end the reading.
        if (poll(&Wait, 1, 20) > 0 && recv(Client, Buffer, sizeof Buffer, 0) <= 0)
            return;
    }
}

std::ostream& operator<<(std::ostream& Out, const TComPortCommand& Command) {
    return Out << "{" << int(Command.Code) << ", " << int(Command.Value) << "}";
}

// FServer's constructor starts the thread, which may call Serve before this constructor is done.
// The members Serve uses are declared before FServer and so exist by then.
TComPortServer::TComPortServer(TAnswer Answer)
    : FAnswer(std::move(Answer)),
      FServer([this](int Client, const std::atomic<bool>& Stop) { Serve(Client, Stop); }) {}

std::vector<TComPortCommand> TComPortServer::Commands() {
    // The caller gets a copy, which stays as it is while the server's thread adds commands.
    std::lock_guard Lock(FLock);
    return FCommands;
}

void TComPortServer::ClearCommands() {
    std::lock_guard Lock(FLock);
    FCommands.clear();
}

void TComPortServer::Send(std::vector<uint8_t> Bytes) {
    std::lock_guard Lock(FLock);
    // Bytes queued before a client has connected are kept and go out after the option requests
    // that Serve sends first.
    FOutgoing.insert(FOutgoing.end(), Bytes.begin(), Bytes.end());
}

void TComPortServer::SendModemState(uint8_t State) {
    using namespace Telnet;
    Send({IAC, SB, OptComPort, ServerOffset + NotifyModemState, State, IAC, SE});
}

void TComPortServer::Serve(int Client, const std::atomic<bool>& Stop) {
    using namespace Telnet;
    const std::vector<uint8_t> Agree{IAC, DO, OptComPort, IAC, DO, OptBinary, IAC, WILL, OptBinary};
    (void)send(Client, Agree.data(), Agree.size(), MSG_NOSIGNAL);
    // Kept across the rounds, as TCP may split a command between two reads.
    TTelnetState Decoder;
    uint8_t Buffer[4096];
    while (!Stop.load()) {
        std::vector<uint8_t> Out;
        {
            std::lock_guard Lock(FLock);
            // Takes the bytes out under the lock and sends them without it, so a slow send does
            // not hold up the test's thread.
            Out.swap(FOutgoing);
        }
        if (!Out.empty())
            (void)send(Client, Out.data(), Out.size(), MSG_NOSIGNAL);
        pollfd Wait{Client, POLLIN, 0};
        // The 5 ms bound how long newly queued bytes or a stop request wait while the client is
        // silent.
        if (poll(&Wait, 1, 5) <= 0)
            continue;
        const ssize_t Got = recv(Client, Buffer, sizeof Buffer, 0);
        if (Got <= 0)
            return;
        // The client's sub-negotiations read as a server's do: only the codes differ.
        const TTelnetDecoded Decoded = TelnetDecode(Decoder, Buffer, static_cast<size_t>(Got));
        // The lock is held while FAnswer runs, so FAnswer must not call Commands, ClearCommands,
        // Send or SendModemState of this server: the mutex is not recursive and the thread would
        // block itself.
        std::lock_guard Lock(FLock);
        for (const TComPortReply& Reply : Decoded.Replies) {
            // Only the first value byte is recorded, 0 for an empty value: the four bytes 00 00 25
            // 80 (9600) are kept as 0. FAnswer gets the whole value.
            FCommands.push_back({Reply.Code, Reply.Value.empty() ? uint8_t{0} : Reply.Value[0]});
            if (!FAnswer)
                continue;
            if (const std::optional<std::vector<uint8_t>> Value =
                    FAnswer(Reply.Code, Reply.Value)) {
                const std::vector<uint8_t> Answer =
                    ComPortCommand(static_cast<uint8_t>(Reply.Code + ServerOffset), *Value);
                // Answers join the same queue in the order of their commands and leave at the
                // start of the next round.
                FOutgoing.insert(FOutgoing.end(), Answer.begin(), Answer.end());
            }
        }
    }
}
