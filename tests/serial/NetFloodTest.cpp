// Network servers that send faster than the program takes their bytes: option requests, data and
// modem-line notices without pause. Memory stays bounded because the program stops reading and
// TCP holds the server back; once the program catches up, nothing the server sent is lost.
#include "CommEventLog.h"
#include "CommUnit.h"
#include "PtyDevice.h"
#include "Ser2Net.h"
#include "TelnetCodec.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>

namespace {

using namespace Telnet;
using TClock = std::chrono::steady_clock;

// Resident size of this process, in bytes.
size_t ResidentBytes() {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line)) {
        if (Line.rfind("VmRSS:", 0) == 0) {
            return std::stoul(Line.substr(6)) * 1024;
        }
    }
    return 0;
}

constexpr size_t MiB = 1024 * 1024;
// A failing program would take all of these in; enough to show a growth far past the bound.
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed blocks from reuse (its quarantine, 256 MiB by default) and adds
// its shadow: the decoder's short-lived vectors alone grow the resident size that far, so here
// the resident size shows nothing and a shorter flood serves the rest of the checks.
constexpr size_t MostFlood = 16 * MiB;
constexpr size_t AllowedGrowth = 640 * MiB;
#else
constexpr size_t MostFlood = 48 * MiB;
constexpr size_t AllowedGrowth = 24 * MiB;
#endif

// A server that sends First, then Unit again and again as fast as the client takes it, reading
// nothing. Held: its sends have found no room for a while (the client stopped reading). Once
// Finish is set it sends Last and then waits.
class TFloodServer {
public:
    TFloodServer(std::vector<uint8_t> First, std::vector<uint8_t> Unit,
                 std::vector<uint8_t> Last = {})
        : FFirst(std::move(First)), FUnit(std::move(Unit)), FLast(std::move(Last)),
          FServer([this](int Client, const std::atomic<bool>& Stop) { Serve(Client, Stop); }) {}
    std::string Url(const char* Scheme) const { return FServer.Url(Scheme); }
    bool Held() const { return FHeld.load(); }
    size_t Sent() const { return FSent.load(); }
    bool Done() const { return FDone.load(); }
    void Finish() { FFinish.store(true); }
    // Waits without running the event loop (the owner is busy) until the server is held back or
    // has sent MostFlood.
    bool WaitHeldOrFlooded() {
        const auto Deadline = TClock::now() + 20s;
        while (!Held() && Sent() < MostFlood && TClock::now() < Deadline) {
            std::this_thread::sleep_for(5ms);
        }
        return Held();
    }

private:
    void Serve(int Client, const std::atomic<bool>& Stop) {
        (void)send(Client, FFirst.data(), FFirst.size(), MSG_NOSIGNAL);
        std::vector<uint8_t> Chunk;
        while (Chunk.size() < 64 * 1024) {
            Chunk.insert(Chunk.end(), FUnit.begin(), FUnit.end());
        }
        size_t At = 0;
        TClock::time_point FullSince{};
        while (!Stop.load() && !FFinish.load() && FSent.load() < MostFlood) {
            const ssize_t Put =
                send(Client, Chunk.data() + At, Chunk.size() - At, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (Put > 0) {
                At = (At + static_cast<size_t>(Put)) % Chunk.size();
                FSent.fetch_add(static_cast<size_t>(Put));
                FullSince = {};
                continue;
            }
            if (Put < 0 && errno != EAGAIN) {
                return;
            }
            if (FullSince == TClock::time_point{}) {
                FullSince = TClock::now();
            } else if (TClock::now() - FullSince > 300ms) {
                FHeld.store(true);
            }
            pollfd Wait{Client, POLLOUT, 0};
            (void)poll(&Wait, 1, 10);
        }
        // The rest of the unit the last send cut, so the stream ends on a whole one.
        const size_t Rest = (FUnit.size() - At % FUnit.size()) % FUnit.size();
        std::vector<uint8_t> Tail(Chunk.begin() + static_cast<std::ptrdiff_t>(At),
                                  Chunk.begin() + static_cast<std::ptrdiff_t>(At + Rest));
        Tail.insert(Tail.end(), FLast.begin(), FLast.end());
        (void)send(Client, Tail.data(), Tail.size(), MSG_NOSIGNAL);
        FSent.fetch_add(Rest);
        FDone.store(true);
        while (!Stop.load()) {
            std::this_thread::sleep_for(5ms);
        }
    }

    std::vector<uint8_t> FFirst, FUnit, FLast;
    std::atomic<bool> FHeld{false}, FFinish{false}, FDone{false};
    std::atomic<size_t> FSent{0};
    TLoopbackServer FServer; // last: its thread ends before the members it uses go
};

class NetFlood : public testing::Test {
protected:
    void SetUp() override {
        Log.Attach(Comm);
        Comm.SetOutx_XonXoffFlow(false);
        Comm.SetInx_XonXoffFlow(false);
    }
    TComm Comm;
    TCommEventLog Log;
};

struct TOptionFlood {
    const char* What;
    std::vector<uint8_t> Unit;
    bool Answered; // every unit asks for answers: only the client's stop can bound them
};

const TOptionFlood OptionFloods[] = {
    {"a refused option asked for again and again", {IAC, WILL, 99, IAC, DO, 98}, false},
    {"an option offered and withdrawn again and again",
     {IAC, WILL, OptBinary, IAC, WONT, OptBinary},
     true},
};

TEST_F(NetFlood, OptionRequestsOfAServerThatNeverReadsKeepMemoryBounded) {
    for (const TOptionFlood& Case : OptionFloods) {
        SCOPED_TRACE(Case.What);
        TFloodServer Server({}, Case.Unit);
        Comm.SetCommName(Server.Url("rfc2217"));
        const size_t Before = ResidentBytes();
        Comm.OpenPort();
        const bool Held = Server.WaitHeldOrFlooded();
        const size_t Growth = ResidentBytes() - std::min(Before, ResidentBytes());
        EXPECT_LT(Growth, AllowedGrowth) << Server.Sent() << " bytes sent";
        if (Case.Answered) {
            EXPECT_TRUE(Held) << Server.Sent() << " bytes sent";
        }
        Comm.ClosePort(); // a close while the read thread waits for room
        EXPECT_EQ(Comm.PortHandle(), 0);
    }
}

// Byte Index of the fast source's stream.
uint8_t StreamByte(size_t Index) {
    return static_cast<uint8_t>(Index * 7 + Index / 251);
}

TEST_F(NetFlood, FastSourceIsHeldBackWhileTheOwnerIsBusyAndLosesNothing) {
    std::vector<uint8_t> Unit(251 * 256);
    for (size_t Index = 0; Index < Unit.size(); ++Index) {
        Unit[Index] = StreamByte(Index);
    }
    TFloodServer Server({}, Unit);
    Comm.SetCommName(Server.Url("tcp"));
    Comm.SetReadIntervalTimeout(5);
    const size_t Before = ResidentBytes();
    Comm.OpenPort();
    EXPECT_TRUE(Server.WaitHeldOrFlooded()) << Server.Sent() << " bytes sent";
    const size_t Growth = ResidentBytes() - std::min(Before, ResidentBytes());
    EXPECT_LT(Growth, AllowedGrowth) << Server.Sent() << " bytes sent";

    Server.Finish();
    ASSERT_TRUE(
        PumpUntil([&] { return Server.Done() && Log.BytesReceived() >= Server.Sent(); }, 30s))
        << Log.BytesReceived() << " of " << Server.Sent();
    const std::vector<uint8_t> Got = Log.AllReceived();
    ASSERT_EQ(Got.size(), Server.Sent());
    size_t FirstWrong = 0;
    while (FirstWrong < Got.size() && Got[FirstWrong] == StreamByte(FirstWrong % Unit.size())) {
        ++FirstWrong;
    }
    EXPECT_EQ(FirstWrong, Got.size()) << "first wrong byte";
}

TEST_F(NetFlood, ModemStateNoticesKeepMemoryBoundedAndTheNewestCounts) {
    const std::vector<uint8_t> Agree{IAC, DO, OptComPort, IAC, DO, OptBinary, IAC, WILL, OptBinary};
    const uint8_t Notice = ServerOffset + NotifyModemState;
    // CTS toggles with each notice; the last one brings carrier and a ring's end.
    const std::vector<uint8_t> Unit{IAC, SB, OptComPort, Notice, 0x11, IAC, SE,
                                    IAC, SB, OptComPort, Notice, 0x01, IAC, SE};
    const std::vector<uint8_t> Last{IAC, SB, OptComPort, Notice, 0xBC, IAC, SE};
    TFloodServer Server(Agree, Unit, Last);
    Comm.SetCommName(Server.Url("rfc2217"));
    const size_t Before = ResidentBytes();
    Comm.OpenPort();
    // Notices that fold into one may let the server run on: memory is what counts.
    (void)Server.WaitHeldOrFlooded();
    const size_t Growth = ResidentBytes() - std::min(Before, ResidentBytes());
    EXPECT_LT(Growth, AllowedGrowth) << Server.Sent() << " bytes sent";

    Server.Finish();
    ASSERT_TRUE(Server.Done() || PumpUntil([&] { return Server.Done(); }));
    // The newest lines, with the changes of the notices folded into it.
    EXPECT_TRUE(PumpUntil([&] { return (Comm.NetModemState() & 0xF0) == 0xB0; }))
        << int(Comm.NetModemState());
    ASSERT_FALSE(Log.ModemEvents.empty());
    EXPECT_EQ(Log.ModemEvents.back(), ModemEventRing | ModemEventCarrier);
}

} // namespace
