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

#include <algorithm>
#include <optional>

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
        // The last command of an open; the modem-state mask stays RFC 2217's default (all bits).
        ASSERT_TRUE(ServerGets({SetControl, ControlRtsOn})) << Server.Commands().size();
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
                                                   {SetControl, ControlRtsOn}};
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

// A server that keeps its port between clients would hold the line in break after the close:
// the close ends the break first, as a tty's does.
TEST_F(NetLines, CloseDuringABreakEndsItAtTheServer) {
    ASSERT_NO_FATAL_FAILURE(OpenAgreed());
    ASSERT_TRUE(Comm.SendBreak(60000));
    ASSERT_TRUE(ServerGets({SetControl, ControlBreakOn}));
    const size_t Before = Server.Commands().size();
    Comm.ClosePort();
    EXPECT_FALSE(Comm.BreakOn());
    EXPECT_TRUE(ServerGets({SetControl, ControlBreakOff}, Before)) << Server.Commands().size();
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
              "baud rate, data bits, parity, stop bits, flow control, DTR, RTS, BREAK");
    EXPECT_NE(Comm.PortHandle(), 0);
}

// A server that runs its line at settings of its own and says so in its replies, as sredird
// does: each such setting is named with the server's value, and none counts as confirmed.
TEST(NetReplies, SettingsTheServerSetOtherwiseAreNamedWithItsValue) {
    TComPortServer Server(
        [](uint8_t Code, const std::vector<uint8_t>& Value) -> std::optional<std::vector<uint8_t>> {
            switch (Code) {
            case SetBaudRate:
                return BaudRateValue(9600);
            case SetDataSize:
                return std::vector<uint8_t>{8};
            case SetParity:
            case SetStopSize:
                return std::vector<uint8_t>{1};
            default:
                return Value;
            }
        });
    TComm Comm;
    Comm.SetCommName(Server.Url());
    Comm.SetBaudRate(12345);
    Comm.SetByteSize(TByteSize::_7);
    Comm.SetParity(TParity::Even);
    Comm.SetStopBits(TStopBits::_2);
    int Notes = 0;
    Comm.OnSettingsUnconfirmed = [&](QObject*) { ++Notes; };
    Comm.OpenPort();
    ASSERT_TRUE(PumpUntil([&] { return Comm.ServerSettings().size() == 4; }))
        << Comm.ServerSettings().size();
    std::vector<std::string> Named;
    for (const TServerSetting& Setting : Comm.ServerSettings())
        Named.push_back(Setting.Setting + " " + ServerSettingValue(Setting));
    EXPECT_EQ(Named, (std::vector<std::string>{"baud rate 9600", "data bits 8", "parity none",
                                               "stop bits 1"}));
    EXPECT_GT(Notes, 0);
    PumpFor(TComm::SettingConfirmTime + 200ms);
    EXPECT_EQ(Comm.UnconfirmedSettings(), ""); // answered, though otherwise
    // Asked again with a value the server takes: the setting is no longer named.
    Comm.SetBaudRate(9600);
    EXPECT_TRUE(PumpUntil([&] { return Comm.ServerSettings().size() == 3; }));
}

// SET-CONTROL carries DTR, RTS, the break and the flow control: a reply confirms the request of
// its own value only. This server, as ser2net on a pseudo-terminal, never answers DTR and RTS.
TEST(NetReplies, ControlRepliesConfirmTheLineOfTheirValue) {
    TComPortServer Server(
        [](uint8_t Code, const std::vector<uint8_t>& Value) -> std::optional<std::vector<uint8_t>> {
            const bool DtrOrRts = Code == SetControl && !Value.empty() &&
                                  Value[0] >= ControlDtrOn && Value[0] <= ControlRtsOff;
            if (DtrOrRts)
                return std::nullopt;
            return Value;
        });
    TComm Comm;
    Comm.SetCommName(Server.Url());
    Comm.SetOutx_XonXoffFlow(false);
    Comm.SetInx_XonXoffFlow(false);
    Comm.SetDtrControl(TDtrControl::DtrDisable);
    Comm.OpenPort();
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<TComPortCommand> Got = Server.Commands();
        return std::find(Got.begin(), Got.end(), TComPortCommand{SetControl, ControlRtsOn}) !=
               Got.end();
    }));
    ASSERT_TRUE(Comm.SendBreak(10));
    ASSERT_TRUE(PumpUntil([&] { return Comm.UnconfirmedSettings() == "DTR, RTS"; }))
        << Comm.UnconfirmedSettings();
    PumpFor(TComm::SettingConfirmTime + 200ms);
    EXPECT_EQ(Comm.UnconfirmedSettings(), "DTR, RTS");
    // A change of DTR sends the lines again: the list stays as it was meanwhile.
    Comm.SetDtrControl(TDtrControl::DtrEnable);
    EXPECT_EQ(Comm.UnconfirmedSettings(), "DTR, RTS");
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
