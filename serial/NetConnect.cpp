/*
 * Opens a TCP connection on a thread of its own, so the caller neither blocks nor loses the power
 * to cancel. The owner calls Start once; the thread looks the name up, tries the addresses found
 * in turn and checks that the server keeps the connection open. It leaves either a non-blocking
 * socket or a reason, an error number and a failure kind, then sets the done flag and signals the
 * done event. One deadline spans the lookup and every address, while one stop event interrupts the
 * waits on a socket.
 */
#include "NetConnect.h"

#include "CommThreadLink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace {

std::mutex LookupLock;
TNetLookup LookupSeam;

// Returns a copy, so the lookup itself runs without the lock and a slow one never holds up
// SetNetLookup.
TNetLookup CurrentLookup() {
    std::lock_guard Lock(LookupLock);
    return LookupSeam;
}

std::string HostPort(const TNetPortName& Name) {
    // A colon in the host means an IPv6 literal, which needs brackets to keep the port apart:
    // "::1" with port 23 becomes "[::1]:23".
    const bool Brackets = Name.Host.find(':') != std::string::npos;
    return (Brackets ? "[" + Name.Host + "]" : Name.Host) + ":" + std::to_string(Name.Port);
}

} // namespace

// An empty function brings SystemLookup back. A connector that already took its copy keeps using
// it.
void SetNetLookup(TNetLookup Lookup) {
    std::lock_guard Lock(LookupLock);
    LookupSeam = std::move(Lookup);
}

TNetLookupResult SystemLookup(const std::string& Host, uint16_t Port) {
    addrinfo Hints{};
    Hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once for each type.
    Hints.ai_socktype = SOCK_STREAM;
    Hints.ai_flags = AI_NUMERICSERV;
    addrinfo* List = nullptr;
    TNetLookupResult Result;
    Result.Error = getaddrinfo(Host.c_str(), std::to_string(Port).c_str(), &Hints, &List);
    if (Result.Error != 0) {
        return Result;
    }
    for (const addrinfo* Entry = List; Entry != nullptr; Entry = Entry->ai_next) {
        TNetAddress Address;
        // The entries belong to the list freed below, so each address is copied out whole.
        std::memcpy(&Address.Address, Entry->ai_addr, Entry->ai_addrlen);
        Address.Length = Entry->ai_addrlen;
        Result.Addresses.push_back(Address);
    }
    freeaddrinfo(List);
    return Result;
}

TNetConnector::TNetConnector(TNetPortName Name) : FName(std::move(Name)) {
    FStopEvent = CreateStopEvent();
    FDoneEvent = CreateStopEvent();
    if (FStopEvent < 0 || FDoneEvent < 0) {
        // Saved first, because close may overwrite errno. The destructor does not run after a
        // throw from a constructor, hence the close by hand.
        const int Error = errno;
        if (FStopEvent >= 0) {
            close(FStopEvent);
        }
        throw std::system_error(Error, std::generic_category(), "eventfd");
    }
}

// The join comes before the closes because the thread still polls the stop event and signals the
// done event. A lookup under way does not see the cancel, so the join can last until it returns.
TNetConnector::~TNetConnector() {
    Cancel();
    if (FThread.joinable()) {
        FThread.join();
    }
    if (FSocket >= 0) {
        close(FSocket);
    }
    close(FStopEvent);
    close(FDoneEvent);
}

void TNetConnector::Start() {
    // Set before the thread exists, so the thread can read it without a lock.
    FDeadline = std::chrono::steady_clock::now() + ConnectTime;
    FThread = std::thread([this] { Run(); });
}

void TNetConnector::Cancel() {
    SignalStop(FStopEvent);
}

// Passes ownership to the caller: the destructor then leaves the socket alone, and a second call
// returns -1. FSocket has no lock, so call this only once the connector is done.
int TNetConnector::TakeSocket() {
    const int Socket = FSocket;
    FSocket = -1;
    return Socket;
}

void TNetConnector::Run() {
    // A stop noticed right after the lookup returns without a reason; it is filled in here.
    if (!Connect() && FReason.empty()) {
        Fail("The connect was cancelled", ECANCELED, TNetFailure::TKind::Cancelled);
    }
    // The release store comes after every result is written, so a thread that reads true with
    // acquire order also sees the socket and the reason.
    FDone.store(true, std::memory_order_release);
    SignalStop(FDoneEvent);
}

void TNetConnector::Fail(std::string Reason, int Error, TNetFailure::TKind Kind,
                         std::string SystemText) {
    FReason = std::move(Reason);
    FError = Error;
    // A lookup failure concerns the host alone, so the port is left out of its text.
    const bool ByName =
        Kind == TNetFailure::TKind::NameNotFound || Kind == TNetFailure::TKind::LookupFailed;
    FFailure = TNetFailure{Kind, ByName ? FName.Host : HostPort(FName), std::move(SystemText)};
}

int TNetConnector::MsLeft() const {
    const auto Left =
        std::chrono::ceil<std::chrono::milliseconds>(FDeadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<int64_t>(Left.count(), 0));
}

bool TNetConnector::Connect() {
    const TNetLookup Seam = CurrentLookup();
    const TNetLookupResult Found =
        Seam ? Seam(FName.Host, FName.Port) : SystemLookup(FName.Host, FName.Port);
    if (IsStopSignalled(FStopEvent)) {
        return false;
    }
    // The lookup cannot be cut short, so it may end past the deadline; that counts as a time-out
    // even when it found addresses.
    if (MsLeft() == 0) {
        Fail("No answer from " + HostPort(FName) + ": timed out after 3 s", ETIMEDOUT,
             TNetFailure::TKind::TimedOut);
        return false;
    }
    if (Found.Error != 0 || Found.Addresses.empty()) {
        // A lookup without error but with no addresses also counts as an unknown name. The error
        // number passed is 0, as EAI codes are not errno values.
        const bool Unknown = Found.Error == EAI_NONAME || Found.Error == EAI_NODATA ||
                             Found.Error == EAI_FAIL || Found.Addresses.empty();
        Fail(Unknown ? "Name not found: " + FName.Host
                     : "Name lookup of " + FName.Host + " failed: " + gai_strerror(Found.Error),
             0, Unknown ? TNetFailure::TKind::NameNotFound : TNetFailure::TKind::LookupFailed,
             Unknown ? std::string() : std::string(gai_strerror(Found.Error)));
        return false;
    }
    for (const TNetAddress& Address : Found.Addresses) {
        if (ConnectTo(Address)) {
            return true;
        }
        if (FError != ECONNREFUSED) {
            return false; // timed out, cancelled or closed at once: the time is used up
        }
    }
    return false;
}

// With no traffic, a server that went away without a word (powered off, its cable pulled) would
// never be noticed: the system probes an idle connection, and after the probes go unanswered the
// read fails and the port reports the loss.
void KeepAlive(int Socket) {
    const int On = 1;
    (void)setsockopt(Socket, SOL_SOCKET, SO_KEEPALIVE, &On, sizeof On);
    (void)setsockopt(Socket, IPPROTO_TCP, TCP_KEEPIDLE, &NetKeepAliveIdle, sizeof NetKeepAliveIdle);
    (void)setsockopt(Socket, IPPROTO_TCP, TCP_KEEPINTVL, &NetKeepAliveInterval,
                     sizeof NetKeepAliveInterval);
    (void)setsockopt(Socket, IPPROTO_TCP, TCP_KEEPCNT, &NetKeepAliveProbes,
                     sizeof NetKeepAliveProbes);
}

bool TNetConnector::ConnectTo(const TNetAddress& Address) {
    FReason.clear(); // an earlier address's refusal
    FError = 0;
    const int Socket =
        socket(Address.Address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Socket < 0) {
        const int Error = errno;
        Fail(std::string("No socket: ") + std::strerror(Error), Error, TNetFailure::TKind::NoSocket,
             std::strerror(Error));
        return false;
    }
    // A non-blocking connect normally reports EINPROGRESS, and WaitConnected then sees it through.
    if (connect(Socket, reinterpret_cast<const sockaddr*>(&Address.Address), Address.Length) != 0 &&
        (errno != EINPROGRESS || !WaitConnected(Socket))) {
        // A cancel or time-out has already set its reason; otherwise errno tells what failed.
        if (FReason.empty()) {
            const int Error = errno;
            Fail(Error == ECONNREFUSED
                     ? "Connection refused by " + HostPort(FName)
                     : "No connection to " + HostPort(FName) + ": " + std::strerror(Error),
                 Error,
                 Error == ECONNREFUSED ? TNetFailure::TKind::Refused
                                       : TNetFailure::TKind::NoConnection,
                 std::strerror(Error));
        }
        close(Socket);
        return false;
    }
    // Small frames go at once rather than waiting to be joined with the next ones.
    const int On = 1;
    (void)setsockopt(Socket, IPPROTO_TCP, TCP_NODELAY, &On, sizeof On);
    KeepAlive(Socket);
    if (ClosedAtOnce(Socket)) {
        close(Socket);
        return false;
    }
    FReason.clear();
    FError = 0;
    // Stored only once usable, so failed attempts close their own descriptor.
    FSocket = Socket;
    return true;
}

// Waits for a connect under way; false with errno set (or the reason, for the deadline).
bool TNetConnector::WaitConnected(int Socket) {
    for (;;) {
        pollfd Fds[2] = {{FStopEvent, POLLIN, 0}, {Socket, POLLOUT, 0}};
        // The time left is worked out anew after an interrupting signal, so signals cannot stretch
        // the wait.
        const int Ready = poll(Fds, 2, MsLeft());
        if (Ready < 0 && errno == EINTR) {
            continue;
        }
        if (Ready < 0) {
            return false;
        }
        if (Fds[0].revents != 0) {
            Fail("The connect was cancelled", ECANCELED, TNetFailure::TKind::Cancelled);
            return false;
        }
        if (Ready == 0) {
            Fail("No answer from " + HostPort(FName) + ": timed out after 3 s", ETIMEDOUT,
                 TNetFailure::TKind::TimedOut);
            return false;
        }
        // Being writable only means the attempt has ended; SO_ERROR holds its outcome, handed to
        // ConnectTo through errno.
        int Error = 0;
        socklen_t Length = sizeof Error;
        if (getsockopt(Socket, SOL_SOCKET, SO_ERROR, &Error, &Length) != 0) {
            return false;
        }
        errno = Error;
        return Error == 0;
    }
}

// A server that serves one client at a time takes a second one and closes the connection at once
// (ser2net may first say why): the port is not usable, so the open fails.
bool TNetConnector::ClosedAtOnce(int Socket) {
    const auto Until = std::chrono::steady_clock::now() + QuickCloseWait;
    for (;;) {
        const auto Left =
            std::chrono::ceil<std::chrono::milliseconds>(Until - std::chrono::steady_clock::now());
        if (Left.count() <= 0) {
            return false;
        }
        // POLLIN is not asked for on the socket, so early bytes from the server neither end the
        // wait nor get consumed.
        pollfd Fds[2] = {{FStopEvent, POLLIN, 0}, {Socket, POLLRDHUP, 0}};
        const int Ready = poll(Fds, 2, static_cast<int>(Left.count()));
        if (Ready < 0 && errno == EINTR) {
            continue;
        }
        if (Ready == 0) {
            return false;
        }
        if (Ready < 0 || Fds[0].revents != 0) {
            Fail("The connect was cancelled", ECANCELED, TNetFailure::TKind::Cancelled);
            return true;
        }
        if ((Fds[1].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
            Fail("The server at " + HostPort(FName) +
                     " closed the connection at once: it may serve one client at a time",
                 ECONNRESET, TNetFailure::TKind::ClosedAtOnce);
            return true;
        }
    }
}
