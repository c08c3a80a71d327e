#pragma once
// The connection of a network port, made on a thread of its own so that the owner's thread
// never waits for a name lookup or a connect: the thread looks the host up, connects with a
// deadline of ConnectTime for both together, and holds a connection the server closes at once
// (a server that takes one client only) for a failure. The owner waits on DoneEvent while its
// event loop runs, and takes the socket or the reason of the failure.
//
// Cancel ends a connect at once. A name lookup cannot be interrupted: the thread ends when it
// returns, and the destructor waits for that.

#include "NetPortName.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

struct TNetAddress {
    sockaddr_storage Address{};
    socklen_t Length = 0;
};

// What a name lookup gives: the addresses, or an EAI_* code.
struct TNetLookupResult {
    int Error = 0;
    std::vector<TNetAddress> Addresses;
};
using TNetLookup = std::function<TNetLookupResult(const std::string& Host, uint16_t Port)>;
// Test seam: the name lookup (getaddrinfo when empty). Set it only while no connect runs.
void SetNetLookup(TNetLookup Lookup);
TNetLookupResult SystemLookup(const std::string& Host, uint16_t Port);

// TCP keepalive of a network port's connection: seconds idle before the first probe, seconds
// between probes, and the unanswered probes after which the connection counts as lost.
constexpr int NetKeepAliveIdle = 10;
constexpr int NetKeepAliveInterval = 3;
constexpr int NetKeepAliveProbes = 3;
void KeepAlive(int Socket);

class TNetConnector {
public:
    static constexpr std::chrono::milliseconds ConnectTime{3000};
    // How long a new connection is watched for the server closing it at once.
    static constexpr std::chrono::milliseconds QuickCloseWait{200};

    explicit TNetConnector(TNetPortName Name); // throws std::system_error without an eventfd
    ~TNetConnector();                          // cancels, and waits for the thread
    TNetConnector(const TNetConnector&) = delete;
    TNetConnector& operator=(const TNetConnector&) = delete;

    void Start(); // throws std::system_error when the thread cannot be made
    void Cancel();
    // Readable once the thread has a result (or was cancelled).
    int DoneEvent() const { return FDoneEvent; }
    bool Done() const { return FDone.load(std::memory_order_acquire); }
    // After Done: the connected socket (the caller owns it), or -1 with the reason set.
    int TakeSocket();
    const std::string& FailReason() const { return FReason; }
    int FailError() const { return FError; }
    const TNetFailure& Failure() const { return FFailure; }

private:
    void Run();
    bool Connect(); // false with the reason set
    bool ConnectTo(const TNetAddress& Address);
    bool WaitConnected(int Socket);
    bool ClosedAtOnce(int Socket);
    int MsLeft() const;
    void Fail(std::string Reason, int Error, TNetFailure::TKind Kind, std::string SystemText = {});

    TNetPortName FName;
    std::chrono::steady_clock::time_point FDeadline;
    int FStopEvent = -1;
    int FDoneEvent = -1;
    std::atomic<bool> FDone{false};
    int FSocket = -1;    // written by the thread before FDone
    std::string FReason; // written by the thread before FDone
    int FError = 0;
    TNetFailure FFailure; // written by the thread before FDone
    std::thread FThread;
};
