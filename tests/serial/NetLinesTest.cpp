// The control lines of a network port: against a server the test plays, which sees every
// com-port command and reports the modem lines when the test says, and against Debian's ser2net
// serving a pseudo-terminal, whose termios shows the flow control. A raw TCP port has no lines.
#include "CommEventLog.h"
#include "CommUnit.h"
#include "LineProbe.h"
#include "PtyDevice.h"
#include "Ser2Net.h"
#include "TelnetCodec.h"

#include <gtest/gtest.h>

namespace {

using namespace Telnet;

class NetLines : public testing::Test {
protected:
    void SetUp() override {
        Log.Attach(Comm);
        Comm.SetOutx_XonXoffFlow(false);
        Comm.SetInx_XonXoffFlow(false);
        Comm.OnModemLinesChange = [this](TComm*, std::optional<TModemLines> Lines) {
            Reports.push_back(Lines);
        };
    }
    // Waits until the server has Command, at or after the command numbered From.
    bool ServerGets(TComPortCommand Command, size_t From = 0) {
        return PumpUntil([&] {
            const std::vector<TComPortCommand> Got = Server.Commands();
            return std::find(Got.begin() + static_cast<std::ptrdiff_t>(std::min(From, Got.size())),
                             Got.end(), Command) != Got.end();
        });
    }
    void OpenAgreed() {
        Comm.SetCommName(Server.Url());
        Comm.OpenPort();
        ASSERT_TRUE(ServerGets({SetModemStateMask, 0xFF})) << Server.Commands().size();
    }

    TComPortServer Server;
    TComm Comm;
    TCommEventLog Log;
    std::vector<std::optional<TModemLines>> Reports;
};

TEST_F(NetLines, OpenSendsTheLinesAfterTheSettingsAndAsksForTheModemLines) {
    Comm.SetDtrControl(TDtrControl::DtrDisable);
    ASSERT_NO_FATAL_FAILURE(OpenAgreed());
    const std::vector<TComPortCommand> Expected = {{PurgeData, PurgeBoth},
                                                   {SetBaudRate, 0},
                                                   {SetDataSize, 8},
                                                   {SetParity, 1},
                                                   {SetStopSize, 1},
                                                   {SetControl, ControlNoFlow},
                                                   {SetControl, ControlDtrOff},
                                                   {SetControl, ControlRtsOn},
                                                   {SetModemStateMask, 0xFF}};
    EXPECT_EQ(Server.Commands(), Expected);
    // Until the server reports them, the lines are unknown, as on a port that cannot tell.
    EXPECT_EQ(Comm.ModemLines(), std::nullopt);
    EXPECT_TRUE(Reports.empty());
}

// Each change of the panel's choices is a SET-CONTROL command of its own value.
TEST_F(NetLines, DtrRtsAndFlowChangesReachTheServer) {
    ASSERT_NO_FATAL_FAILURE(OpenAgreed());
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        TComPortCommand Command;
    };
    const TCase Cases[] = {
        {"DTR off",
         [&] { Comm.SetDtrControl(TDtrControl::DtrDisable); },
         {SetControl, ControlDtrOff}},
        {"DTR on", [&] { Comm.SetDtrControl(TDtrControl::DtrEnable); }, {SetControl, ControlDtrOn}},
        {"RTS off",
         [&] { Comm.SetRtsControl(TRtsControl::RtsDisable); },
         {SetControl, ControlRtsOff}},
        {"RTS on", [&] { Comm.SetRtsControl(TRtsControl::RtsEnable); }, {SetControl, ControlRtsOn}},
        {"RTS/CTS",
         [&] { Comm.SetFlowControl(TFlowControl::RtsCts); },
         {SetControl, ControlHardware}},
        {"XON/XOFF",
         [&] { Comm.SetFlowControl(TFlowControl::XonXoff); },
         {SetControl, ControlXonXoff}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const size_t Before = Server.Commands().size();
        Case.Change();
        EXPECT_TRUE(ServerGets(Case.Command, Before));
    }
    EXPECT_NE(Comm.PortHandle(), 0);
}

TEST_F(NetLines, BreakGoesOnAndOffAtTheServer) {
    ASSERT_NO_FATAL_FAILURE(OpenAgreed());
    Server.ClearCommands();
    ASSERT_TRUE(Comm.SendBreak(30));
    EXPECT_TRUE(Comm.BreakOn());
    EXPECT_FALSE(Comm.SendBreak(30)); // one at a time
    ASSERT_TRUE(ServerGets({SetControl, ControlBreakOn}));
    ASSERT_TRUE(ServerGets({SetControl, ControlBreakOff}));
    EXPECT_FALSE(Comm.BreakOn());
    const std::vector<TComPortCommand> Expected = {{SetControl, ControlBreakOn},
                                                   {SetControl, ControlBreakOff}};
    EXPECT_EQ(Server.Commands(), Expected);
}

TEST_F(NetLines, ServerModemStateLightsTheLines) {
    ASSERT_NO_FATAL_FAILURE(OpenAgreed());
    Server.SendModemState(ModemCts | ModemDsr);
    ASSERT_TRUE(PumpUntil([&] { return Reports.size() == 1; }));
    EXPECT_EQ(Comm.ModemLines(), (TModemLines{true, true, false, false}));
    // The same state again changes nothing; a new one is reported with its change bits.
    Server.SendModemState(ModemCts | ModemDsr);
    Server.SendModemState(ModemCarrier | ModemRing | ModemCarrierDelta | 0x03);
    ASSERT_TRUE(PumpUntil([&] { return Reports.size() == 2; }));
    EXPECT_EQ(Comm.ModemLines(), (TModemLines{false, false, true, true}));
    Server.SendModemState(0x0B); // all four low, with their change bits
    ASSERT_TRUE(PumpUntil([&] { return Reports.size() == 3; }));
    EXPECT_EQ(Comm.ModemLines(), TModemLines{});
    Comm.ClosePort();
    EXPECT_EQ(Comm.ModemLines(), std::nullopt);
}

// A server that confirms nothing leaves the port open and names what it left unconfirmed, the
// break included; the modem-line mask is not a setting and is never named.
TEST_F(NetLines, UnconfirmedLinesAreNamedAndThePortStaysOpen) {
    ASSERT_NO_FATAL_FAILURE(OpenAgreed());
    ASSERT_TRUE(Comm.SendBreak(10));
    ASSERT_TRUE(
        PumpUntil([&] { return Comm.UnconfirmedSettings().find("BREAK") != std::string::npos; }));
    EXPECT_EQ(Comm.UnconfirmedSettings(),
              "purge, baud rate, data bits, parity, stop bits, flow control, DTR, RTS, BREAK");
    EXPECT_NE(Comm.PortHandle(), 0);
}

TEST_F(NetLines, Rs485IsRefusedWithAReasonAndThePortOpens) {
    Comm.SetRs485(true);
    ASSERT_NO_FATAL_FAILURE(OpenAgreed());
    EXPECT_FALSE(Comm.Rs485());
    EXPECT_NE(Comm.Rs485Refusal().find("RFC 2217"), std::string::npos) << Comm.Rs485Refusal();
}

TEST_F(NetLines, RawTcpPortHasNoLines) {
    TLoopbackServer Raw([](int Client, const std::atomic<bool>& Stop) {
        SendThenRead(Client, Stop, {'h', 'i'});
    });
    Comm.SetCommName(Raw.Url("tcp"));
    Comm.OpenPort();
    ASSERT_TRUE(PumpUntil([&] { return Log.BytesReceived() == 2; }));
    EXPECT_FALSE(Comm.SendBreak(10));
    EXPECT_EQ(Comm.ModemLines(), std::nullopt);
    Comm.SetDtrControl(TDtrControl::DtrDisable); // kept for a later port, and nothing else
    EXPECT_NE(Comm.PortHandle(), 0);
}

// ser2net sets the flow control on the pseudo-terminal it serves; DTR, RTS and a break, which a
// pseudo-terminal does not have, leave the port open; its report of the lines reaches the port.
TEST_F(NetLines, Ser2NetPutsTheFlowControlOnItsDevice) {
    TPtyDevice Device;
    TSer2Net Ser2Net(Device.SlavePath());
    ASSERT_TRUE(Ser2Net.Start());
    Comm.SetCommName(Ser2Net.Url());
    Comm.SetFlowControl(TFlowControl::RtsCts);
    Comm.OpenPort();
    TLineProbe Line;
    EXPECT_TRUE(PumpUntil([&] {
        return ProbeLine(Device.Slave(), Line) && Line.HardwareHandshake && !Line.XonXoffIn;
    }));
    Comm.SetFlowControl(TFlowControl::XonXoff);
    EXPECT_TRUE(PumpUntil([&] {
        return ProbeLine(Device.Slave(), Line) && !Line.HardwareHandshake && Line.XonXoffIn &&
               Line.XonXoffOut;
    }));
    Comm.SetFlowControl(TFlowControl::None);
    EXPECT_TRUE(PumpUntil([&] {
        return ProbeLine(Device.Slave(), Line) && !Line.HardwareHandshake && !Line.XonXoffIn;
    }));
    Comm.SetDtrControl(TDtrControl::DtrDisable);
    Comm.SetRtsControl(TRtsControl::RtsDisable);
    EXPECT_TRUE(Comm.SendBreak(20));
    EXPECT_TRUE(PumpUntil([&] { return Comm.ModemLines().has_value(); }));
    EXPECT_TRUE(PumpUntil([&] { return !Comm.BreakOn(); }));
    ASSERT_TRUE(Device.Send("still"));
    EXPECT_TRUE(PumpUntil([&] { return Log.BytesReceived() == 5; }));
    EXPECT_EQ(Log.Hangups, 0);
}

} // namespace
