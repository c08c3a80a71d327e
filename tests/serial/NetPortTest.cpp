// Network ports against Debian's ser2net on 127.0.0.1, serving a pseudo-terminal the test plays,
// and against small servers of the test's own: the settings reach the device, bytes pass exact
// both ways, a lost server is a hang-up behind every byte read, and the ways an open fails.
#include "CommEventLog.h"
#include "CommThreadLink.h"
#include "CommUnit.h"
#include "LineProbe.h"
#include "NetConnect.h"
#include "PtyDevice.h"
#include "Ser2Net.h"
#include "SlowLookup.h"
#include "Sredird.h"
#include "TelnetCodec.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <condition_variable>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

class NetPort : public testing::Test {
protected:
    void SetUp() override {
        Log.Attach(Comm);
        Comm.SetOutx_XonXoffFlow(false);
        Comm.SetInx_XonXoffFlow(false);
        Comm.SetReadIntervalTimeout(15);
    }
    void TearDown() override {
        SetNetLookup(nullptr);
        Slow.Release();
    }

    bool WaitForBytes(size_t Count) {
        return PumpUntil([&] { return Log.BytesReceived() >= Count; });
    }
    // What the open raised: its reason, or "" when it opened.
    std::string OpenFailure() {
        try {
            Comm.OpenPort();
        } catch (const ECommsError& Error) {
            return Error.SystemReason();
        }
        return "";
    }

    // Opens Url at 19200 baud, odd parity and 2 stop bits, and expects the device's line to get
    // them: a pseudo-terminal keeps the speed, the stop bits and PARODD; it forces 8 bits, no
    // PARENB.
    void OpenAndSeeTheLineSet(const std::string& Url) {
        Comm.SetCommName(Url);
        Comm.SetBaudRate(19200);
        Comm.SetParity(TParity::Odd);
        Comm.SetStopBits(TStopBits::_2);
        Comm.OpenPort();
        TLineProbe Line;
        EXPECT_TRUE(PumpUntil([&] {
            return ProbeLine(Device.Slave(), Line) && Line.BaudRate == 19200 &&
                   Line.StopBits == 2 && Line.ParityOdd;
        })) << Line.BaudRate
            << " " << Line.StopBits << " " << Line.ParityOdd;
    }

    // Before the port object: its connector may still be in a lookup when a test ends, and the
    // port object waits for that when it goes.
    TSlowLookup Slow;
    TPtyDevice Device;
    TComm Comm;
    TCommEventLog Log;
};

TEST_F(NetPort, LineSettingsReachTheDeviceAtOpenAndAtEachChange) {
    TSer2Net Server(Device.SlavePath());
    ASSERT_TRUE(Server.Start());
    OpenAndSeeTheLineSet(Server.Url());
    EXPECT_TRUE(Comm.SendsLineSettings());
    TLineProbe Line;

    Comm.SetBaudRate(57600);
    Comm.SetStopBits(TStopBits::_1);
    Comm.SetParity(TParity::Mark);
    Comm.ApplyLineSettings();
    EXPECT_TRUE(PumpUntil([&] {
        return ProbeLine(Device.Slave(), Line) && Line.BaudRate == 57600 && Line.StopBits == 1 &&
               Line.StickParity && Line.ParityOdd;
    })) << Line.BaudRate
        << " " << Line.StopBits << " " << Line.StickParity;
    // ser2net confirms each line setting with the value asked for. DTR and RTS it cannot set on
    // a pseudo-terminal, and leaves unconfirmed.
    PumpFor(TComm::SettingConfirmTime + 200ms);
    EXPECT_EQ(Comm.UnconfirmedSettings(), "DTR, RTS");
    EXPECT_TRUE(Comm.ServerSettings().empty()) << Comm.ServerSettings().front().Setting << " "
                                               << ServerSettingValue(Comm.ServerSettings().front());
    EXPECT_NE(Comm.PortHandle(), 0);
}

// sredird, a second RFC 2217 server: the line settings reach its device, it confirms them and the
// break, and the device gets the user's bytes and nothing else (no stray byte at the open).
TEST_F(NetPort, SredirdSetsTheLineAndPassesOnlyTheUsersBytes) {
    TSredird Server(Device.SlavePath());
    ASSERT_TRUE(Server.Start());
    OpenAndSeeTheLineSet(Server.Url());
    ASSERT_TRUE(Comm.SendBreak(20));
    PumpFor(TComm::SettingConfirmTime + 200ms);
    EXPECT_EQ(Comm.UnconfirmedSettings().find("BREAK"), std::string::npos)
        << Comm.UnconfirmedSettings();
    // A pseudo-terminal clears PARENB (it keeps PARODD): sredird reads the line back and reports
    // no parity, which is named; the rest it set as asked.
    std::vector<std::string> Named;
    for (const TServerSetting& Setting : Comm.ServerSettings())
        Named.push_back(Setting.Setting + " " + ServerSettingValue(Setting));
    EXPECT_EQ(Named, std::vector<std::string>{"parity none"});

    const std::string Sent = std::string("AT\r\xFF\x00", 5) + Pattern(200, 4);
    ASSERT_TRUE(Comm.SendBytes(reinterpret_cast<const uint8_t*>(Sent.data()),
                               static_cast<uint16_t>(Sent.size())));
    std::string Got = Device.Receive(Sent.size());
    Got += Device.ReceiveWithin(200ms);
    EXPECT_TRUE(Got == Sent) << Got.size() << " bytes: " << testing::PrintToString(Got);
    const std::string Back = "OK\r\n";
    ASSERT_TRUE(Device.Send(Back));
    ASSERT_TRUE(WaitForBytes(Back.size()));
    EXPECT_EQ(Log.AllReceived(), BytesOf(Back));
}

TEST_F(NetPort, BytesPassExactBothWays) {
    TSer2Net Server(Device.SlavePath());
    ASSERT_TRUE(Server.Start());
    Comm.SetCommName(Server.Url());
    Comm.OpenPort();
    // Let the negotiation settle, so the settings' own bytes are not what is being looked at.
    PumpFor(300ms);
    Device.Drain();

    // A lone 0xFF closes the device's first write; its double comes in the next segment.
    const std::string Pieces[] = {"ab\xFF",
                                  "\xFF\xFF\xFF\xFF"
                                  "c",
                                  std::string(300, '\xFF')};
    std::string Sent;
    for (const std::string& Piece : Pieces) {
        ASSERT_TRUE(Device.Send(Piece));
        Sent += Piece;
        ASSERT_TRUE(WaitForBytes(Sent.size())) << Log.BytesReceived();
    }
    std::string Block = Pattern(64 * 1024, 3);
    Block.replace(1000, 50, std::string(50, '\xFF'));
    ASSERT_TRUE(Device.Send(Block, 20s));
    Sent += Block;
    ASSERT_TRUE(WaitForBytes(Sent.size())) << Log.BytesReceived();
    EXPECT_EQ(Log.AllReceived(), BytesOf(Sent));

    // The port's bytes: each 0xFF goes doubled on the wire and reaches the device once.
    std::string Out = std::string(100, '\xFF') + Pattern(64 * 1024, 5) + "\xFF";
    for (size_t At = 0; At < Out.size(); At += 60000) {
        const std::string Part = Out.substr(At, 60000);
        ASSERT_TRUE(Comm.SendBytes(reinterpret_cast<const uint8_t*>(Part.data()),
                                   static_cast<uint16_t>(Part.size())));
    }
    const std::string Got = Device.Receive(Out.size(), 20s);
    EXPECT_EQ(Got.size(), Out.size());
    EXPECT_TRUE(Got == Out);
}

TEST_F(NetPort, ServerKilledIsAHangupBehindEveryByteRead) {
    TSer2Net Server(Device.SlavePath());
    ASSERT_TRUE(Server.Start());
    Comm.SetCommName(Server.Url());
    Comm.OpenPort();
    PumpFor(200ms);
    const std::string Last = Pattern(5000, 9);
    const uint64_t ReadBefore = CommBytesRead.load();
    ASSERT_TRUE(Device.Send(Last));
    // Once the read thread has read them from the socket, the loss must not cost one of them:
    // the window's loop does not run meanwhile, so they are still on their way at the loss.
    const auto Deadline = std::chrono::steady_clock::now() + 10s;
    while (CommBytesRead.load() - ReadBefore < Last.size() &&
           std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_GE(CommBytesRead.load() - ReadBefore, Last.size());
    Server.Kill();
    ASSERT_TRUE(PumpUntil([&] { return Log.Hangups == 1; }));
    EXPECT_EQ(Log.AllReceived(), BytesOf(Last));
    Comm.ClosePort();

    // Back on the same port, the same name opens again.
    ASSERT_TRUE(Server.Start());
    EXPECT_EQ(OpenFailure(), "");
    ASSERT_TRUE(Device.Send("again"));
    EXPECT_TRUE(WaitForBytes(Last.size() + 5));
}

// A server gone without a word is found by TCP's probes of an idle connection.
TEST_F(NetPort, IdleConnectionIsProbed) {
    TLoopbackServer Server(
        [](int Client, const std::atomic<bool>& Stop) { SendThenRead(Client, Stop, {}); });
    Comm.SetCommName(Server.Url("tcp"));
    Comm.OpenPort();
    const auto Option = [&](int Level, int Name) {
        int Value = -1;
        socklen_t Length = sizeof Value;
        getsockopt(Comm.PortHandle(), Level, Name, &Value, &Length);
        return Value;
    };
    EXPECT_EQ(Option(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(Option(IPPROTO_TCP, TCP_KEEPIDLE), 10);
    EXPECT_EQ(Option(IPPROTO_TCP, TCP_KEEPCNT), 3);
}

TEST_F(NetPort, SecondClientOfABusyServerFailsAsClosedAtOnce) {
    TSer2Net Server(Device.SlavePath());
    ASSERT_TRUE(Server.Start());
    Comm.SetCommName(Server.Url());
    Comm.OpenPort();
    TComm Second;
    Second.SetCommName(Server.Url());
    try {
        Second.OpenPort();
        ADD_FAILURE() << "a second client of a one-client server opened";
    } catch (const ECommsError& Error) {
        EXPECT_NE(Error.SystemReason().find("closed the connection at once"), std::string::npos)
            << Error.SystemReason();
    }
    EXPECT_NE(Comm.PortHandle(), 0);
}

TEST_F(NetPort, RawTcpSendsBytesAsTheyAreAndNoSettings) {
    TSer2Net Server(Device.SlavePath(), TSer2Net::TMode::Tcp);
    ASSERT_TRUE(Server.Start());
    Comm.SetCommName(Server.Url());
    Comm.SetBaudRate(300);
    Comm.OpenPort();
    EXPECT_TRUE(Comm.IsNetworkPort());
    EXPECT_FALSE(Comm.SendsLineSettings());
    const std::string Bytes = std::string("\xFF\xFF\x01\xFF", 4) + Pattern(1000, 1);
    ASSERT_TRUE(Comm.SendBytes(reinterpret_cast<const uint8_t*>(Bytes.data()),
                               static_cast<uint16_t>(Bytes.size())));
    EXPECT_TRUE(Device.Receive(Bytes.size()) == Bytes);
    ASSERT_TRUE(Device.Send(Bytes));
    ASSERT_TRUE(WaitForBytes(Bytes.size()));
    EXPECT_EQ(Log.AllReceived(), BytesOf(Bytes));
    TLineProbe Line;
    ASSERT_TRUE(ProbeLine(Device.Slave(), Line));
    EXPECT_EQ(Line.BaudRate, 9600u); // ser2net's own setting; 300 was never sent
}

TEST_F(NetPort, ServerSpeakingNoTelnetStillDeliversItsBytes) {
    const std::string Greeting = "hello \xFF world";
    TLoopbackServer Server([&](int Client, const std::atomic<bool>& Stop) {
        SendThenRead(Client, Stop, std::vector<uint8_t>(Greeting.begin(), Greeting.end()));
    });
    Comm.SetCommName(Server.Url("tcp"));
    Comm.OpenPort();
    ASSERT_TRUE(WaitForBytes(Greeting.size()));
    EXPECT_EQ(Log.AllReceived(), BytesOf(Greeting));
}

TEST_F(NetPort, ServerThatNeverConfirmsLeavesThePortOpenAndNamesTheSettings) {
    using namespace Telnet;
    TLoopbackServer Server([](int Client, const std::atomic<bool>& Stop) {
        // Agrees to every option, then stays silent: no com-port command is ever confirmed.
        SendThenRead(Client, Stop,
                     {IAC, DO, OptComPort, IAC, DO, OptBinary, IAC, WILL, OptBinary, 'o', 'k'});
    });
    int Notes = 0;
    Comm.OnSettingsUnconfirmed = [&](QObject*) { ++Notes; };
    Comm.SetCommName(Server.Url());
    Comm.OpenPort();
    // The line settings and the control lines have deadlines of their own: on a slow machine
    // their notes come one after the other, and the list grows to name them all.
    const std::string All = "baud rate, data bits, parity, stop bits, flow control, DTR, RTS";
    ASSERT_TRUE(PumpUntil([&] { return Notes > 0 && Comm.UnconfirmedSettings() == All; }))
        << Comm.UnconfirmedSettings();
    EXPECT_NE(Comm.PortHandle(), 0);
    EXPECT_TRUE(WaitForBytes(2));
    EXPECT_EQ(Log.AllReceived(), BytesOf("ok"));
}

// A server some way off agrees late: a send right after the open waits, so that the purge and
// the line settings reach its device first.
// A server that sends First after Delay, then keeps all that comes, as it came.
class TRecordingServer {
public:
    TRecordingServer(std::vector<uint8_t> First, std::chrono::milliseconds Delay)
        : FServer(
              [this, First = std::move(First), Delay](int Client, const std::atomic<bool>& Stop) {
                  std::this_thread::sleep_for(Delay);
                  (void)send(Client, First.data(), First.size(), MSG_NOSIGNAL);
                  char Buffer[4096];
                  while (!Stop.load()) {
                      pollfd Wait{Client, POLLIN, 0};
                      if (poll(&Wait, 1, 5) <= 0)
                          continue;
                      const ssize_t Count = recv(Client, Buffer, sizeof Buffer, 0);
                      if (Count <= 0)
                          return;
                      std::lock_guard Guard(FLock);
                      FGot.append(Buffer, static_cast<size_t>(Count));
                  }
              }) {}
    std::string Url() const { return FServer.Url(); }
    std::string Got() {
        std::lock_guard Guard(FLock);
        return FGot;
    }

private:
    std::mutex FLock;
    std::string FGot;
    TLoopbackServer FServer; // last: its thread ends before the members it uses go
};

TEST_F(NetPort, BytesSentAtOnceGoAfterTheSettings) {
    using namespace Telnet;
    TRecordingServer Server({IAC, DO, OptComPort, IAC, DO, OptBinary, IAC, WILL, OptBinary}, 300ms);
    Comm.SetCommName(Server.Url());
    Comm.OpenPort();
    const std::string Data = "at once";
    ASSERT_TRUE(Comm.SendBytes(reinterpret_cast<const uint8_t*>(Data.data()),
                               static_cast<uint16_t>(Data.size())));
    ASSERT_TRUE(PumpUntil([&] { return Server.Got().find(Data) != std::string::npos; }));
    const std::string Wire = Server.Got();
    const size_t Baud =
        Wire.find(std::string{char(IAC), char(SB), char(OptComPort), char(SetBaudRate)});
    ASSERT_NE(Baud, std::string::npos);
    EXPECT_LT(Baud, Wire.find(Data));
    EXPECT_EQ(Comm.ComPortAnswer(), TComm::TComPortAnswer::Agreed);
}

// A server that speaks no Telnet never answers the option: after a second the port says so, the
// sends held meanwhile go out, and no setting is said to have been sent.
TEST_F(NetPort, ServerThatNeverAnswersTheOptionIsToldApart) {
    TRecordingServer Server({}, 0ms);
    int Notes = 0;
    Comm.OnSettingsUnconfirmed = [&](QObject*) { ++Notes; };
    Comm.SetCommName(Server.Url());
    Comm.OpenPort();
    ASSERT_TRUE(Comm.SendBytes(reinterpret_cast<const uint8_t*>("ping"), 4));
    ASSERT_TRUE(PumpUntil([&] { return Notes > 0; }));
    EXPECT_EQ(Comm.ComPortAnswer(), TComm::TComPortAnswer::None);
    EXPECT_TRUE(PumpUntil([&] { return Server.Got().find("ping") != std::string::npos; }));
    PumpFor(TComm::SettingConfirmTime + 200ms);
    EXPECT_EQ(Comm.UnconfirmedSettings(), "");
}

TEST_F(NetPort, FailedOpensSayWhy) {
    // Nobody listens on a port just freed.
    Comm.SetCommName("tcp://127.0.0.1:" + std::to_string(FreeLoopbackPort()));
    EXPECT_NE(OpenFailure().find("Connection refused"), std::string::npos);

    SetNetLookup([](const std::string&, uint16_t) { return TNetLookupResult{EAI_NONAME, {}}; });
    Comm.SetCommName("rfc2217://no-such-host.invalid:2217");
    EXPECT_EQ(OpenFailure(), "Name not found: no-such-host.invalid");
    SetNetLookup(nullptr);

    // A server that takes one client only closes a second one at once.
    TLoopbackServer Closer([](int, const std::atomic<bool>&) {});
    Comm.SetCommName(Closer.Url());
    EXPECT_NE(OpenFailure().find("closed the connection at once"), std::string::npos);

    Comm.SetCommName("rfc2217://[::1:2217");
    EXPECT_NE(OpenFailure().find("Not a network port name"), std::string::npos);
    EXPECT_EQ(Comm.PortHandle(), 0);
}

// ClosePort ends the wait at once even though the lookup goes on.
TEST_F(NetPort, ClosePortDuringASlowLookupEndsTheOpenAtOnce) {
    SetNetLookup(Slow.Seam());
    Comm.SetCommName("rfc2217://localhost:1");
    bool LoopRan = false;
    QTimer::singleShot(0, [&] {
        LoopRan = true;
        PumpUntil([&] { return Slow.Started(); });
        EXPECT_TRUE(Comm.Connecting());
        Comm.ClosePort();
    });
    EXPECT_EQ(OpenFailure(), "The connect was cancelled");
    EXPECT_TRUE(LoopRan);
    EXPECT_FALSE(Comm.Connecting());
    EXPECT_FALSE(Slow.Released()); // the lookup was not waited for
}

TEST_F(NetPort, LookupThatNeverReturnsTimesOutAfterThreeSeconds) {
    SetNetLookup(Slow.Seam());
    Comm.SetCommName("rfc2217://localhost:1");
    EXPECT_EQ(OpenFailure(), "No answer from localhost: timed out after 3 s");
}

} // namespace
