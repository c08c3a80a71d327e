#pragma once
// Debian's ser2net, started by a test on 127.0.0.1 with a free TCP port, serving a device path
// (a pseudo-terminal's slave, whose master the test plays) with RFC 2217 or as raw TCP. The
// destructor kills it. A missing ser2net fails the test: CI installs it (tools/install-deps.sh).
//
//   TSer2Net Server(Device.SlavePath());
//   ASSERT_TRUE(Server.Start());
//   Port.SetCommName(Server.Url());

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

class TSer2Net {
public:
    enum class TMode { Rfc2217, Tcp };
    explicit TSer2Net(std::string DevicePath, TMode Mode = TMode::Rfc2217);
    ~TSer2Net();
    TSer2Net(const TSer2Net&) = delete;
    TSer2Net& operator=(const TSer2Net&) = delete;

    // Starts it and waits until it listens; adds a test failure and returns false when it does
    // not. Again after Kill, on the same TCP port.
    bool Start();
    void Kill(); // SIGKILL, and reaped
    uint16_t Port() const { return FPort; }
    std::string Url() const; // rfc2217://127.0.0.1:PORT or tcp://127.0.0.1:PORT

private:
    std::string FDevicePath;
    TMode FMode;
    uint16_t FPort = 0;
    pid_t FPid = -1;
    QTemporaryDir FDir;
};

// A one-connection TCP server on 127.0.0.1, on a thread of its own: it accepts one client and
// then does what Serve says with the connection (closed after it); Stop is set by the destructor.
class TLoopbackServer {
public:
    using TServe = std::function<void(int Client, const std::atomic<bool>& Stop)>;
    explicit TLoopbackServer(TServe Serve);
    ~TLoopbackServer();
    TLoopbackServer(const TLoopbackServer&) = delete;
    TLoopbackServer& operator=(const TLoopbackServer&) = delete;
    std::string Url(const char* Scheme = "rfc2217") const;

private:
    int FListen = -1;
    uint16_t FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// A server's whole part: sends First, then reads and drops what comes until Stop or the end.
void SendThenRead(int Client, const std::atomic<bool>& Stop, const std::vector<uint8_t>& First);

// A TCP port on 127.0.0.1 that nobody listens on now.
uint16_t FreeLoopbackPort();
// Whether some socket listens on 127.0.0.1 (or any address) at Port.
bool ListensOn(uint16_t Port);
// Waits until the started Program (process Pid) listens at Port; adds a test failure and returns
// false when it ends first (Pid is then -1) or does not listen within 10 s.
bool WaitUntilListening(pid_t& Pid, uint16_t Port, const char* Program);

// A com-port command as a server got it: its code and first value byte.
struct TComPortCommand {
    uint8_t Code = 0;
    uint8_t Value = 0;
    bool operator==(const TComPortCommand&) const = default;
};
std::ostream& operator<<(std::ostream& Out, const TComPortCommand& Command);

// An RFC 2217 server played by the test, for one client: it agrees to the options, keeps every
// com-port command the client sends and confirms none (or answers as Answer says), and sends what
// the test gives it.
class TComPortServer {
public:
    // The value a command is answered with; nullopt: no answer.
    using TAnswer = std::function<std::optional<std::vector<uint8_t>>(
        uint8_t Code, const std::vector<uint8_t>& Value)>;
    explicit TComPortServer(TAnswer Answer = nullptr);
    std::string Url() const { return FServer.Url(); }
    std::vector<TComPortCommand> Commands();
    void ClearCommands();
    void Send(std::vector<uint8_t> Bytes);
    void SendModemState(uint8_t State); // a NOTIFY-MODEMSTATE with State

private:
    void Serve(int Client, const std::atomic<bool>& Stop);

    std::mutex FLock;
    std::vector<TComPortCommand> FCommands;
    std::vector<uint8_t> FOutgoing;
    TAnswer FAnswer;
    TLoopbackServer FServer; // last: its thread ends before the members it uses go
};
