// The reply rules in the program: a rule answers Debian's Modbus master (mbpoll) as a slave
// would, with its window never opened; the window edits the rules, shows why one cannot act, and
// the rules are kept beside the settings file.

#include "WindowFixture.h"

#include "ChildProgram.h"
#include "CodePageUnit.h"
#include "CommUnit.h"
#include "ErrorBoxUnit.h"
#include "MainUnit.h"
#include "MeterUnit.h"
#include "PtyDevice.h"
#include "RepliesModelUnit.h"
#include "RepliesWindowUnit.h"
#include "ReplyFileUnit.h"
#include "SendListUnit.h"
#include "TrafficRecorderUnit.h"
#include "TrafficWindowUnit.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QToolButton>

#include <filesystem>
#include <functional>

namespace {

// Two pseudo-terminals joined by socat, each reached by a link: the program opens one, a peer
// program the other, as two ends of a null-modem cable.
class TSocatCable {
public:
    TSocatCable(const std::string& PortLink, const std::string& PeerLink)
        : FSocat({"socat", "pty,raw,echo=0,link=" + PortLink, "pty,raw,echo=0,link=" + PeerLink}) {
        FReady = PumpUntil(
            [&] { return std::filesystem::exists(PortLink) && std::filesystem::exists(PeerLink); },
            5s);
    }
    bool Ready() const { return FReady; }

private:
    TChildProgram FSocat;
    bool FReady = false;
};

bool Installed(const char* Program) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(Program)).isEmpty();
}

class Replies : public TWindowTest {
protected:
    std::string RulesPath() const { return Path("Config.replies.csv"); }
};

TEST_F(Replies, ARuleAnswersModbusPollsAsASlaveWouldWithItsWindowNeverOpened) {
    if (!Installed("mbpoll") || !Installed("socat"))
        GTEST_SKIP() << "mbpoll or socat is not installed";
    TSocatCable Cable(Path("dev"), Path("peer"));
    ASSERT_TRUE(Cable.Ready());
    // Holding registers 1 and 2 of slave 1 read 42 and 258; the unticked rule above would
    // answer with other values, the rule below it never gets the frame.
    WriteFile(RulesPath(), "选用,名称,匹配,动作,数据,十六进制,校验,延时(ms),次数\n"
                           "0,off,01 03 00 00 00 02 ?? ??,发送,01 03 04 00 01 00 01,1,CRC16,0,0\n"
                           "1,读,01 03 00 00 00 02 ?? ??,发送,01 03 04 00 2A 01 02,1,CRC16,0,0\n"
                           "1,note,01 03 ?? ?? ?? ?? ?? ??,备注,never,0,无,0,0\n");
    WriteConfig(Path("dev"));
    StartWindow();
    ASSERT_EQ(Window->RepliesWindow(), nullptr);
    std::string Output;
    const int Exit = RunProgram({"mbpoll", "-m", "rtu", "-a", "1",  "-r",   "1",
                                 "-c",     "2",  "-t",  "4",  "-b", "9600", "-P",
                                 "none",   "-l", "200", "-o", "1",  "-1",   Path("peer")},
                                20s, {}, &Output);
    EXPECT_EQ(Exit, 0) << Output;
    EXPECT_NE(Output.find("[1]: \t42"), std::string::npos) << Output;
    EXPECT_NE(Output.find("[2]: \t258"), std::string::npos) << Output;
    ASSERT_NE(Window->ReplyEngine(), nullptr);
    EXPECT_EQ(Window->ReplyEngine()->Hits(1), 1U);
    EXPECT_EQ(Window->ReplyEngine()->Hits(2), 0U);
    EXPECT_EQ(Window->SendCount, 9); // a reply counts as any send
    CloseWindow();
    // Unchanged rules leave their file as it was.
    EXPECT_NE(ReadFile(RulesPath()).find("0,off,"), std::string::npos);
}

TEST_F(Replies, NoRulesNoFileAndNothingActs) {
    WriteConfig("/dev/velmora-no-port");
    StartWindow();
    EXPECT_EQ(Window->ReplyEngine(), nullptr);
    CloseWindow();
    EXPECT_FALSE(Exists(RulesPath()));
}

TEST_F(Replies, TheWindowEditsTheRulesAndTheyAreKept) {
    TPtyDevice Device;
    WriteConfig(Device.SlavePath());
    StartWindow();
    Run(&TfrmMain::btnRepliesClick);
    TfrmReplies* Rules = Window->RepliesWindow();
    ASSERT_NE(Rules, nullptr);
    EXPECT_EQ(Utf8(Rules->windowTitle()), "自动应答");
    QStringList Headings;
    for (int Column = 0; Column < RepliesColumnCount; ++Column)
        Headings << Rules->Model->headerData(Column, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(Headings.join(','), "选用,名称,匹配,动作,数据,十六进制,校验,延时(ms),次数,计数");

    RunGuarded([&] { Rules->btnAddClick(Rules->btnAdd); });
    TRepliesModel& Model = *Rules->Model;
    auto Set = [&](int Column, const QString& Value) {
        return Model.setData(Model.index(0, Column), Value, Qt::EditRole);
    };
    EXPECT_TRUE(Set(RuleMatchColumn, "text:AT\\q"));
    Rules->tblRules->setCurrentIndex(Model.index(0, RuleMatchColumn));
    EXPECT_TRUE(Utf8(Rules->lblStatus->text()).find("\\q") != std::string::npos)
        << Utf8(Rules->lblStatus->text());
    EXPECT_TRUE(Set(RuleMatchColumn, "text:AT\\r"));
    EXPECT_TRUE(Set(RuleDataColumn, "OK\\r\\n"));
    EXPECT_TRUE(Model.setData(Model.index(0, RuleHexColumn), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(Set(RuleActionColumn, "回复"));
    EXPECT_FALSE(Set(RuleTimesColumn, "-1"));
    EXPECT_TRUE(Set(RuleTimesColumn, "1"));
    EXPECT_EQ(Utf8(Rules->lblStatus->text()), "");

    // The rule acts at once, once.
    ASSERT_TRUE(Device.Send("AT\r"));
    EXPECT_EQ(Device.Receive(4), "OK\r\n");
    ASSERT_TRUE(Device.Send("AT\r"));
    EXPECT_EQ(Device.ReceiveWithin(100ms), "");
    EXPECT_EQ(Model.data(Model.index(0, RuleHitsColumn), Qt::DisplayRole).toInt(), 1);

    // Export and import in the file's form.
    const QString Exported = QString::fromStdString(Path("export.csv"));
    Rules->ChooseExportFile = [&](QWidget*) { return Exported; };
    RunGuarded([&] { Rules->btnExportClick(Rules->btnExport); });
    RunGuarded([&] { Rules->btnDeleteClick(Rules->btnDelete); });
    EXPECT_EQ(Model.rowCount(), 0);
    Rules->ChooseImportFile = [&](QWidget*) { return Exported; };
    RunGuarded([&] { Rules->btnImportClick(Rules->btnImport); });
    EXPECT_EQ(Model.rowCount(), 1);
    WriteFile(Path("bad.csv"), "匹配,动作\n01,回复\n");
    Rules->ChooseImportFile = [&](QWidget*) { return QString::fromStdString(Path("bad.csv")); };
    RunGuarded([&] { Rules->btnImportClick(Rules->btnImport); });
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].contains(QStringLiteral("第2行"))) << Errors[0].toStdString();
    EXPECT_EQ(Model.rowCount(), 1); // a bad file leaves the rules as they were

    CloseWindow();
    EXPECT_EQ(ReadFile(RulesPath()), "选用,名称,匹配,动作,数据,十六进制,校验,延时(ms),次数\n"
                                     "1,,text:AT\\r,发送,OK\\r\\n,0,无,0,1\n");
    EXPECT_EQ(ReadFile(RulesPath()), ReadFile(Exported.toStdString()));
}

TEST_F(Replies, HeldRulesLeaveTheLineAlone) {
    TPtyDevice Device;
    WriteFile(RulesPath(), "匹配,动作,数据,十六进制\ntext:AT,发送,OK,0\n");
    WriteConfig(Device.SlavePath());
    StartWindow();
    Window->SetRepliesHeld(true);
    ASSERT_TRUE(Device.Send("AT"));
    EXPECT_EQ(Device.ReceiveWithin(100ms), "");
    Window->SetRepliesHeld(false);
    ASSERT_TRUE(Device.Send("AT"));
    EXPECT_EQ(Device.Receive(2), "OK");
}

// The other actions, each on a frame of its own: a note row, the record's log started and
// stopped, and the send list's running sequence stopped.
TEST_F(Replies, ANoteTheLogAndTheSendListFollowTheirRules) {
    TPtyDevice Device;
    const std::string Log = Path("rules.log");
    WriteFile(RulesPath(), "匹配,动作,数据,十六进制\n"
                           "text:L,开始记录," +
                               Log +
                               ",0\n"
                               "text:N,备注,请注意 note,0\n"
                               "text:S,停止记录,,0\n"
                               "text:Q,停止发送列表,,0\n");
    WriteConfig(Device.SlavePath());
    StartWindow();
    ASSERT_TRUE(Device.Send("L"));
    ASSERT_TRUE(PumpUntil([&] { return Exists(Log); }));
    ASSERT_TRUE(Device.Send("N"));
    auto Noted = [] {
        const TFrameRing& Ring = TrafficRecorder->Ring();
        for (size_t Row = 0; Row < Ring.Size(); ++Row)
            if (Ring.At(Row).Direction == TTrafficDirection::Event &&
                Ring.At(Row).Bytes == "请注意 note")
                return true;
        return false;
    };
    ASSERT_TRUE(PumpUntil(Noted));
    ASSERT_TRUE(Device.Send("S"));
    // The log ends with what it had: the note is in the file, and nothing after the stop.
    ASSERT_TRUE(PumpUntil([&] { return ReadFile(Log).find("请注意 note") != std::string::npos; }));
    const std::string Logged = ReadFile(Log);
    ASSERT_TRUE(Device.Send("after"));
    PumpFor(100ms);
    EXPECT_EQ(ReadFile(Log), Logged);

    Window->btnSendList->click();
    TfrmSendList* List = Window->frmSendList;
    ASSERT_NE(List, nullptr);
    List->setUpdatesEnabled(false);
    TSendItem Poll;
    Poll.Data = "01";
    Poll.Delay = 50;
    List->SetItems({Poll});
    List->chkLoop->setChecked(true);
    RunGuarded([List] { List->btnRunClick(List); });
    ASSERT_TRUE(List->Sequence().Running());
    ASSERT_TRUE(Device.Send("Q"));
    EXPECT_TRUE(PumpUntil([&] { return !List->Sequence().Running(); }));
    EXPECT_EQ(List->Sequence().End(), TSequenceEnd::Stopped);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

// Ticked rules on Modbus RTU frames need the request's bytes well within the Modbus gap, so the
// port's read interval is shortened for them; a transfer shortens it further; else it stays.
TEST_F(Replies, ThePortsReadIntervalFollowsTheRulesTheModbusFramingAndATransfer) {
    TPtyDevice Device;
    WriteFile(RulesPath(), "匹配,动作,数据\n01 03 ?? ??,发送,01 83 02\n");
    WriteConfig(Device.SlavePath());
    WriteFile(ConfigPath, ReadFile(ConfigPath) + "[Traffic]\nModbus=1\n");
    StartWindow();
    ASSERT_TRUE(Window->Meter->IsOpen());
    Run(&TfrmMain::btnRepliesClick);
    TRepliesModel& Model = *Window->RepliesWindow()->Model;
    Run(&TfrmMain::btnTrafficClick);
    QCheckBox* Modbus = Window->TrafficWindow()->chkModbus;
    auto Tick = [&](bool On) {
        Model.setData(Model.index(0, RuleSelectedColumn), On ? Qt::Checked : Qt::Unchecked,
                      Qt::CheckStateRole);
    };
    auto Hold = [&](bool On) { Window->ApplyTransferHold(On); };
    auto OpenAgain = [&] {
        Run(&TfrmMain::btnOpenClick);
        ASSERT_FALSE(Window->Meter->IsOpen());
        Run(&TfrmMain::btnOpenClick);
        ASSERT_TRUE(Window->Meter->IsOpen());
    };
    struct TStep {
        const char* Name;
        std::function<void()> Do;
        uint32_t Interval;
    };
    const TStep Steps[] = {
        {"rules and Modbus framing kept from the last run", [] {}, 2},
        {"the rule unticked", [&] { Tick(false); }, 15},
        {"the rule ticked", [&] { Tick(true); }, 2},
        {"a transfer over the rules", [&] { Hold(true); }, 1},
        {"the transfer's end", [&] { Hold(false); }, 2},
        {"the port opened again", OpenAgain, 2},
        {"Modbus framing off", [&] { Modbus->setChecked(false); }, 15},
        {"a transfer without rules on Modbus", [&] { Hold(true); }, 1},
        {"its end", [&] { Hold(false); }, 15},
        {"Modbus framing on", [&] { Modbus->setChecked(true); }, 2},
        {"the rule deleted", [&] { Window->ReplyEngine()->SetRules({}); }, 15},
        {"the port opened again, no rules", OpenAgain, 15},
    };
    for (const TStep& Step : Steps) {
        Step.Do();
        ASSERT_NE(Window->Meter->Comm(), nullptr) << Step.Name;
        EXPECT_EQ(Window->Meter->Comm()->ReadIntervalTimeout(), Step.Interval) << Step.Name;
    }
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

} // namespace
