// The port object's control lines through its line control, played by a fake (pseudo-terminals
// have no modem lines): what it asks of DTR, RTS, break, flow and RS-485, the rows it gives the
// traffic record, and the modem lines it hands to its event.
#include "CommLineControl.h"
#include "CommTrafficTap.h"
#include "CommUnit.h"
#include "FakeLines.h"
#include "LineProbe.h"
#include "PtyDevice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The rows the traffic record would get: the open's and the lines'.
class TRowTap : public ICommTrafficTap {
public:
    // Constructing the tap installs it and destroying it clears the slot, so rows are gathered
    // just for the life of one test.
    TRowTap() { SetCommTrafficTap(this); }
    ~TRowTap() override { SetCommTrafficTap(nullptr); }
    // The byte traffic is ignored, which keeps Rows down to opens, closes, losses and line events
    // that can be compared as a whole.
    void PortReceived(TComm*, const uint8_t*, size_t, const TReadMark*, size_t) override {}
    void PortSent(TComm*, const uint8_t*, size_t, TCommTime, TSentPiece) override {}
    void PortSendFailed(TComm*, int) override {}
    void PortOpened(TComm*) override { Rows.push_back("open"); }
    void PortOpenFailed(TComm*, const ECommsError&) override { Rows.push_back("failed"); }
    void PortClosed(TComm*) override { Rows.push_back("closed"); }
    void PortLost(TComm*) override { Rows.push_back("lost"); }
    void PortLineEvent(TComm*, const std::string& Text) override { Rows.push_back(Text); }
    std::vector<std::string> Rows;
};

using TCalls = std::vector<std::string>;
using TRows = std::vector<std::string>;

class CommControlLines : public testing::Test {
protected:
    void SetUp() override {
        Comm.SetCommName(Device.SlavePath());
        // Both directions start off, so a test gets software flow control only by asking for it.
        Comm.SetOutx_XonXoffFlow(false);
        Comm.SetInx_XonXoffFlow(false);
        Comm.OnModemLinesChange = [this](TComm*, std::optional<TModemLines> Lines) {
            Seen.push_back(Lines);
        };
    }

    // Members are destroyed in reverse order, so the port goes before the tap, the fake lines and
    // the terminal it uses.
    TPtyDevice Device;
    TFakeLinesScope Lines;
    TRowTap Tap;
    TComm Comm;
    std::vector<std::optional<TModemLines>> Seen;
};

struct TOpenCase {
    const char* What;
    std::function<void(TComm&)> Set;
    TCalls Calls; // up to the modem watch
    TRows Rows;
};

// Calls and Rows differ on purpose: a raised line is still set through the line control, but only
// a lowered one gets a row. With both lowered, the calls hold DTR 0 and RTS 0 and the same two
// follow the open row; with the defaults, DTR 1 and RTS 1 are called and the open row stands
// alone.
const TOpenCase OpenCases[] = {
    {"defaults leave both lines raised, as a plain open does",
     [](TComm&) {},
     {"FLOW 无", "DTR 1", "RTS 1", "WATCH"},
     {"open"}},
    {"DTR lowered: its row comes after the open's",
     [](TComm& C) { C.SetDtrControl(TDtrControl::DtrDisable); },
     {"FLOW 无", "DTR 0", "RTS 1", "WATCH"},
     {"open", "DTR 0"}},
    {"both lowered",
     [](TComm& C) {
         C.SetDtrControl(TDtrControl::DtrDisable);
         C.SetRtsControl(TRtsControl::RtsDisable);
     },
     {"FLOW 无", "DTR 0", "RTS 0", "WATCH"},
     {"open", "DTR 0", "RTS 0"}},
    {"RTS/CTS leaves RTS to the driver",
     [](TComm& C) { C.SetFlowControl(TFlowControl::RtsCts); },
     {"FLOW RTS/CTS", "DTR 1", "WATCH"},
     {"open"}},
    {"XON/XOFF",
     [](TComm& C) { C.SetFlowControl(TFlowControl::XonXoff); },
     {"FLOW XON/XOFF", "DTR 1", "RTS 1", "WATCH"},
     {"open"}},
    {"XON/XOFF one way only is no choice of the three: the line settings carry it",
     [](TComm& C) { C.SetOutx_XonXoffFlow(true); },
     {"DTR 1", "RTS 1", "WATCH"},
     {"open"}},
    {"RS-485 asked for",
     [](TComm& C) { C.SetRs485(true); },
     {"FLOW 无", "DTR 1", "RTS 1", "RS485 1", "WATCH"},
     {"open"}},
};

TEST_F(CommControlLines, OpenAppliesTheLines) {
    for (const TOpenCase& Case : OpenCases) {
        SCOPED_TRACE(Case.What);
        // A new port for each case keeps the settings of one from reaching the next.
        TComm Port;
        Port.SetCommName(Device.SlavePath());
        Port.SetOutx_XonXoffFlow(false);
        Port.SetInx_XonXoffFlow(false);
        Case.Set(Port);
        // Clearing just before the open drops what the previous case's close left behind, so the
        // lists can be compared whole.
        Lines->ClearCalls();
        Tap.Rows.clear();
        Port.OpenPort();
        // Checked before the close, which makes calls and rows of its own.
        EXPECT_EQ(Lines->Calls(), Case.Calls);
        EXPECT_EQ(Tap.Rows, Case.Rows);
        Port.ClosePort();
    }
}

TEST_F(CommControlLines, FlowReachesTheTty) {
    Comm.SetFlowControl(TFlowControl::RtsCts);
    Comm.OpenPort();
    TLineProbe Probe;
    // The probe reads the terminal itself through the slave descriptor, so this shows that the
    // setting arrived and not just that the port remembers it.
    ASSERT_TRUE(ProbeLine(Device.Slave(), Probe));
    EXPECT_TRUE(Probe.HardwareHandshake);
    EXPECT_FALSE(Probe.XonXoffOut);
    EXPECT_EQ(Comm.FlowControl(), TFlowControl::RtsCts);
    // Choosing RTS/CTS changes what RtsControl reports too; the two properties have to agree.
    EXPECT_EQ(Comm.RtsControl(), TRtsControl::RtsHandshake);

    Comm.SetFlowControl(TFlowControl::None); // at once while open
    ASSERT_TRUE(ProbeLine(Device.Slave(), Probe));
    EXPECT_FALSE(Probe.HardwareHandshake);
    EXPECT_EQ(Comm.RtsControl(), TRtsControl::RtsEnable) << "RTS is the port's again";
}

TEST_F(CommControlLines, ChangesWhileOpenAreRowsOnlyWhenTheLineMoves) {
    Comm.OpenPort();
    Lines->ClearCalls();
    Tap.Rows.clear();
    Comm.SetDtrControl(TDtrControl::DtrDisable);
    Comm.SetRtsControl(TRtsControl::RtsDisable);
    Comm.SetDtrControl(TDtrControl::DtrEnable);
    Comm.SetBaudRate(19200); // the line settings again: DTR and RTS stay where they are
    EXPECT_EQ(Tap.Rows, (TRows{"DTR 0", "RTS 0", "DTR 1"}));
    // The last change asked for was DTR 1, so an RTS 0 at the very end shows that the lines are
    // set again afterwards, with RTS kept low. Rows still has only three entries, because nothing
    // moved.
    EXPECT_EQ(Lines->Calls().back(), "RTS 0");

    // A port without the lines (a pseudo-terminal) changes nothing: no row.
    Lines->Refuse("DTR", ENOTTY);
    Tap.Rows.clear();
    Comm.SetDtrControl(TDtrControl::DtrDisable);
    EXPECT_TRUE(Tap.Rows.empty());
}

TEST_F(CommControlLines, BreakEndsByItselfWithoutBlocking) {
    EXPECT_FALSE(Comm.SendBreak(250)) << "closed";
    Comm.OpenPort();
    Lines->ClearCalls();
    Tap.Rows.clear();
    ASSERT_TRUE(Comm.SendBreak(30));
    // BreakOn stays true until the end of the break has been handled, and a second SendBreak is
    // refused for that long.
    EXPECT_TRUE(Comm.BreakOn());
    EXPECT_FALSE(Comm.SendBreak(30)) << "one break at a time";
    EXPECT_EQ(Lines->Calls(), (TCalls{"BREAK 1"})) << "the call returned before the break ended";
    // The end of the break arrives while events are pumped, so the test has to pump and can't just
    // sleep.
    ASSERT_TRUE(PumpUntil([&] { return !Comm.BreakOn(); }));
    EXPECT_EQ(Lines->Calls(), (TCalls{"BREAK 1", "BREAK 0"}));
    // One row covers the whole break with its length; neither its end nor the refused second call
    // adds another.
    EXPECT_EQ(Tap.Rows, (TRows{"BREAK 30 ms"}));
}

TEST_F(CommControlLines, CloseEndsABreakStillOn) {
    Comm.OpenPort();
    // A minute is far longer than the test runs, so the BREAK 0 below can come only from the
    // close.
    ASSERT_TRUE(Comm.SendBreak(60'000));
    Lines->ClearCalls();
    Comm.ClosePort();
    EXPECT_FALSE(Comm.BreakOn());
    // The order matters: the watch stops first, the break is ended while the line control still
    // exists, and the control goes last.
    EXPECT_EQ(Lines->Calls(), (TCalls{"UNWATCH", "BREAK 0", "GONE"}));
}

TEST_F(CommControlLines, RefusedBreakIsNoRow) {
    Lines->Refuse("BREAK", EIO);
    Comm.OpenPort();
    Tap.Rows.clear();
    // The refusal comes back as false and must leave no break state behind, or later breaks would
    // be turned away as overlapping.
    EXPECT_FALSE(Comm.SendBreak(250));
    EXPECT_FALSE(Comm.BreakOn());
    EXPECT_TRUE(Tap.Rows.empty());
}

TEST_F(CommControlLines, RefusedRs485UnticksAndTheOpenGoesOn) {
    Lines->Refuse("RS485", ENOTTY);
    Comm.SetRs485(true);
    Comm.OpenPort();
    // A refused RS-485 mode is no reason to fail the open: the port has a handle, the setting
    // falls back to false and the system's text is kept as the reason.
    EXPECT_NE(Comm.PortHandle(), 0);
    EXPECT_FALSE(Comm.Rs485());
    EXPECT_EQ(Comm.Rs485Refusal(), std::strerror(ENOTTY));
    Comm.ClosePort();
    // The calls weren't cleared after the open, so this covers the whole life of the port.
    const TCalls Calls = Lines->Calls();
    EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "RS485 0"), 0) << "nothing to undo";
}

TEST_F(CommControlLines, GrantedRs485IsUndoneAtClose) {
    Comm.SetRs485(true);
    Comm.OpenPort();
    EXPECT_TRUE(Comm.Rs485());
    EXPECT_TRUE(Comm.Rs485Refusal().empty());
    Lines->ClearCalls();
    Comm.ClosePort();
    // The mode is undone after the watch ends and before the control goes, the same place a
    // running break is ended.
    EXPECT_EQ(Lines->Calls(), (TCalls{"UNWATCH", "RS485 0", "GONE"}));
    EXPECT_TRUE(Comm.Rs485()) << "asked for again at the next open";
}

TEST_F(CommControlLines, ModemLinesReachTheEventAndTheRecord) {
    Lines->SetInitialLines(TModemLines{.Cts = false, .Dsr = true, .Dcd = true, .Ri = false});
    Comm.OpenPort();
    // The state at the open is reported as a first event, and it is delivered only while events
    // are pumped.
    ASSERT_TRUE(PumpUntil([&] { return Seen.size() == 1; }));
    EXPECT_EQ(Seen[0], (TModemLines{false, true, true, false}));
    Tap.Rows.clear();
    ASSERT_TRUE(Lines->Play(TModemLines{.Cts = true, .Dsr = true, .Dcd = false, .Ri = false}));
    ASSERT_TRUE(PumpUntil([&] { return Seen.size() == 2; }));
    // Rows name only the lines that differ from the last report: CTS went from 0 to 1 and DCD from
    // 1 to 0, while DSR and RI stayed and get none.
    EXPECT_EQ(Tap.Rows, (TRows{"CTS 1", "DCD 0"}));
    EXPECT_EQ(Comm.ModemLines(), (TModemLines{true, true, false, false}));

    // Unplugged: the source can tell no more, quietly.
    ASSERT_TRUE(Lines->Play(std::nullopt));
    ASSERT_TRUE(PumpUntil([&] { return Seen.size() == 3; }));
    EXPECT_EQ(Seen[2], std::nullopt);
    EXPECT_EQ(Comm.ModemLines(), std::nullopt);
    EXPECT_NE(Comm.PortHandle(), 0) << "the port stays open; its read thread reports a loss";
}

TEST_F(CommControlLines, PortThatCannotTellShowsNoLines) {
    Lines->SetInitialLines(std::nullopt);
    Comm.OpenPort();
    ASSERT_TRUE(PumpUntil([&] { return !Seen.empty(); }));
    // Exactly one empty report is expected, so a listener learns that the lines are unknown and
    // isn't told again.
    EXPECT_EQ(Seen, (std::vector<std::optional<TModemLines>>{std::nullopt}));
    EXPECT_FALSE(Lines->Watching());
}

TEST_F(CommControlLines, WatchEndsWithThePortAndItsNoticesWithTheOpen) {
    Comm.OpenPort();
    ASSERT_TRUE(PumpUntil([&] { return Seen.size() == 1; }));
    // A change posted just before the close is not delivered to the next open.
    ASSERT_TRUE(Lines->Play(TModemLines{.Cts = true}));
    Comm.ClosePort();
    EXPECT_EQ(Lines->Alive(), 0) << "the line control goes with the open";
    EXPECT_FALSE(Lines->Watching());
    // With no watch left to take the change, Play returns false.
    EXPECT_FALSE(Lines->Play(TModemLines{.Dsr = true}));
    Seen.clear();
    Comm.OpenPort();
    // Pumping for a fixed time gives a stale notice the chance to show up; waiting for the first
    // report would stop too early to see a second.
    PumpFor(std::chrono::milliseconds(20));
    ASSERT_EQ(Seen.size(), 1u);
    // The change posted before the close had CTS raised, so an all-default value can't be that
    // one.
    EXPECT_EQ(Seen[0], TModemLines{}) << "only the new open's first report";
}

} // namespace
