// The panel "控制线" against a fake line control (pseudo-terminals have no modem lines), the
// [Lines] settings, the line ending of character sends, and the console's port, which only a
// click opens.

#include "CodePageUnit.h"
#include "CommUnit.h"
#include "FakeLines.h"
#include "MeterUnit.h"
#include "PortNameBoxUnit.h"
#include "PortStateUnit.h"
#include "RadioGroupUnit.h"
#include "StatusTextUnit.h"
#include "SysfsFixture.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using TCalls = std::vector<std::string>;

// Each test starts the real window on a pseudo-terminal named in the configuration, works its
// widgets, and then checks what came out at the far end. Modem-line actions are checked against
// the text log that Lines keeps, such as "DTR 0", and sent characters against the bytes Device
// receives. Whatever the fake should report or refuse at the open has to be set before
// StartWindow, because the port is opened there. ConsoleTest builds on the same setup but starts
// the window itself.
class LinesTest : public TWindowTest {
protected:
    void SetUp() override {
        TWindowTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // usable pseudo-terminal.
        ASSERT_TRUE(Device.Valid());
        WriteConfig(Device.SlavePath());
    }
    TComm* Port() const { return Window->Meter->Comm(); }
    // Looks for the call anywhere in the log since the last ClearCalls, whatever its position or
    // number. Tests that care about order or extra calls compare the whole list instead.
    bool Called(const std::string& Call) {
        const TCalls Calls = Lines->Calls();
        return std::find(Calls.begin(), Calls.end(), Call) != Calls.end();
    }
    static std::string Lamp(const QLabel* Lamp) { return Utf8(Lamp->accessibleDescription()); }
    // Joins the lamps in the fixed order CTS, DSR, DCD, RI, so DSR alone raised reads "0100". A
    // lamp that cannot tell adds "未知" in place of a digit.
    std::string Lamps() const {
        return Lamp(Window->lblCTS) + Lamp(Window->lblDSR) + Lamp(Window->lblDCD) +
               Lamp(Window->lblRI);
    }

    TPtyDevice Device;
    TFakeLinesScope Lines;
};

TEST_F(LinesTest, BoxesDriveTheLinesAtOnceAndAtEveryOpen) {
    StartWindow();
    ASSERT_EQ(Utf8(Window->btnOpen->text()), "关闭");
    EXPECT_TRUE(Called("DTR 1") && Called("RTS 1")) << "both raised, as a plain open leaves them";
    Lines->ClearCalls();
    Window->chkDTR->click();
    // One changed box applies the whole set again, flow control first, which is why "RTS 1" is
    // logged although only DTR was clicked.
    EXPECT_EQ(Lines->Calls(), (TCalls{"FLOW 无", "DTR 0", "RTS 1"}));

    Window->cbbFlow->setCurrentIndex(1); // RTS/CTS: the driver owns RTS
    EXPECT_FALSE(Window->chkRTS->isEnabled());
    EXPECT_TRUE(Called("FLOW RTS/CTS"));
    Window->cbbFlow->setCurrentIndex(0);
    EXPECT_TRUE(Window->chkRTS->isEnabled());

    Window->btnOpen->click(); // close
    EXPECT_FALSE(Window->btnBreak->isEnabled());
    // Cleared after the close, so the list compared below holds the calls of the reopen alone.
    Lines->ClearCalls();
    Window->btnOpen->click(); // open again: DTR stays lowered
    // The same three calls as for a click on a box, plus "WATCH", which belongs to the open and
    // comes last.
    EXPECT_EQ(Lines->Calls(), (TCalls{"FLOW 无", "DTR 0", "RTS 1", "WATCH"}));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

TEST_F(LinesTest, BreakReturnsAtOnceAndEndsByItself) {
    StartWindow();
    Lines->ClearCalls();
    ASSERT_TRUE(Window->btnBreak->isEnabled());
    Window->btnBreak->click();
    // Comparing the whole list shows that "BREAK 0" was not yet logged when the click returned; it
    // arrives while PumpUntil runs the event loop.
    EXPECT_EQ(Lines->Calls(), (TCalls{"BREAK 1"})) << "the click did not wait for the break";
    ASSERT_TRUE(PumpUntil([&] { return Called("BREAK 0"); }));
}

TEST_F(LinesTest, LampsFollowTheLinesAndGoGreyWhenThePortCannotTell) {
    Lines->SetInitialLines(TModemLines{.Dsr = true});
    StartWindow();
    ASSERT_TRUE(PumpUntil([&] { return Lamps() == "0100"; })) << Lamps();
    ASSERT_TRUE(Lines->Play(TModemLines{.Cts = true, .Dsr = true, .Dcd = true, .Ri = true}));
    ASSERT_TRUE(PumpUntil([&] { return Lamps() == "1111"; })) << Lamps();
    ASSERT_TRUE(Lines->Play(std::nullopt)); // unplugged while waiting for a change
    ASSERT_TRUE(PumpUntil([&] { return Lamps() == "未知未知未知未知"; })) << Lamps();
    EXPECT_TRUE(Errors.isEmpty()) << "quietly";

    // Set while the port is still open, for the next open to read: the first click closes, the
    // second opens again.
    Lines->SetInitialLines(TModemLines{.Cts = true});
    Window->btnOpen->click();
    Window->btnOpen->click();
    ASSERT_TRUE(PumpUntil([&] { return Lamps() == "1000"; })) << Lamps();
    Window->btnOpen->click(); // closed: nothing to tell
    // Read without pumping events, so the close itself must have reset the lamps.
    EXPECT_EQ(Lamps(), "未知未知未知未知");
}

TEST_F(LinesTest, RefusedRs485UnticksWithTheReasonAndThePortStaysOpen) {
    Lines->Refuse("RS485", ENOTTY);
    StartWindow();
    Window->chkRS485->click();
    // This click closes the port and the next reopens it, so the refusal is met by an open as
    // well.
    Window->btnOpen->click();
    Window->btnOpen->click();
    EXPECT_EQ(Utf8(Window->btnOpen->text()), "关闭");
    EXPECT_FALSE(Window->chkRS485->isChecked());
    // The reason is built with strerror from the refused code, so the expected text follows the
    // system's wording.
    EXPECT_EQ(Utf8(PlainToolTip(Window->chkRS485)),
              std::string("此串口不支持 RS-485 模式：") + std::strerror(ENOTTY));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

TEST_F(LinesTest, SettingsAreKeptInTheirOwnSectionOnceChanged) {
    StartWindow();
    CloseWindow();
    // The first run changes no setting, and closing it must not add the section.
    EXPECT_EQ(ReadFile(ConfigPath).find("[Lines]"), std::string::npos) << "untouched: as before";

    StartWindow();
    Window->chkRTS->click();
    Window->cbbFlow->setCurrentIndex(2);
    Window->cbbNewLine->setCurrentIndex(3);
    CloseWindow();
    const std::string Config = ReadFile(ConfigPath);
    EXPECT_NE(Config.find("[Lines]"), std::string::npos);
    StartWindow();
    // DTR was never clicked, so it must come back ticked even though the section has now been
    // written.
    EXPECT_TRUE(Window->chkDTR->isChecked());
    EXPECT_FALSE(Window->chkRTS->isChecked());
    EXPECT_EQ(Window->cbbFlow->currentIndex(), 2);
    EXPECT_EQ(Window->cbbNewLine->currentIndex(), 3);
    EXPECT_TRUE(Called("FLOW XON/XOFF") && Called("RTS 0"));
}

TEST_F(LinesTest, CharacterSendsEndWithTheChosenEnding) {
    struct TCase {
        const char* What;
        // Index in cbbNewLine: 0 none, 1 CR, 2 LF, 3 CR LF.
        int NewLine;
        int Mode; // 0 characters, 1 hex
        QString Box;
        std::string Bytes;
        // Expected text of edtCheck. With an ending chosen, control characters are spelled out, so
        // CR shows as a backslash and an r; with none, the sent text appears as it is.
        std::string Echo;
    };
    const QString At = QStringLiteral("AT");
    const QString TwoLines = QStringLiteral("ab\ncd");
    const TCase Cases[] = {
        {"none, as before", 0, 0, At, "AT", "AT"},
        {"CR", 1, 0, At, "AT\r", "已发送：AT\\r"},
        {"LF", 2, 0, At, "AT\n", "已发送：AT\\n"},
        {"CR LF", 3, 0, At, "AT\r\n", "已发送：AT\\r\\n"},
        {"not on hex sends", 3, 1, QStringLiteral("01 02"), "\x01\x02", "已发送：01,02"},
        {"lines with none: CR LF between them, as before", 0, 0, TwoLines, "ab\r\ncd", "ab\r\ncd"},
        {"lines with LF: LF between them too", 2, 0, TwoLines, "ab\ncd\n", "已发送：ab\\ncd\\n"},
        {"lines with CR", 1, 0, TwoLines, "ab\rcd\r", "已发送：ab\\rcd\\r"},
        {"an empty box sends the bare ending", 1, 0, QString(), "\r", "已发送：\\r"},
        {"a blank box too", 3, 0, QStringLiteral("  \n"), "\r\n", "已发送：\\r\\n"},
    };
    StartWindow();
    // All cases share one open window, so each sets the ending, the mode and the box anew and does
    // not lean on the case before.
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        Window->cbbNewLine->setCurrentIndex(Case.NewLine);
        Window->rgSend->SetItemIndex(Case.Mode);
        Window->mmoSend->setPlainText(Case.Box);
        Window->btnSend->click();
        EXPECT_EQ(Device.Receive(Case.Bytes.size()), Case.Bytes);
        EXPECT_EQ(Utf8(Window->edtCheck->text()), Case.Echo);
    }
    // With no ending, a blank box still sends nothing.
    Window->cbbNewLine->setCurrentIndex(0);
    Window->mmoSend->setPlainText(QStringLiteral(" "));
    Window->btnSend->click();
    // That nothing was sent can only be shown by waiting, here for 100 ms.
    EXPECT_EQ(Device.ReceiveWithin(100ms), "");
    // The timed send takes the same way.
    Window->rgSend->SetItemIndex(0);
    Window->cbbNewLine->setCurrentIndex(1);
    Window->mmoSend->setPlainText(QStringLiteral("Z"));
    // Calls the timer's handler directly, so the test need not wait for an interval.
    Run(&TfrmMain::tmrAutoSendTimer);
    EXPECT_EQ(Device.Receive(2), "Z\r");
}

// The console's port, here a pseudo-terminal that the fixture's sysfs lists as ttyS0.
class ConsoleTest : public LinesTest {
protected:
    // The base setup comes first because it checks Device, whose device number is needed here.
    void SetUp() override {
        LinesTest::SetUp();
        std::filesystem::create_directory(Path("sys"));
        Sys = std::make_unique<TSysfsFixture>(Path("sys"));
        struct stat Info {};
        // The pseudo-terminal's path does not contain "ttyS0", so its device number is taken and
        // given to the fixture's entry, which ties the two together.
        ASSERT_EQ(stat(Device.SlavePath().c_str(), &Info), 0);
        Sys->AddPlainTty("ttyS0", Info.st_rdev, "serial8250");
        std::filesystem::create_directories(Path("sys/class/tty/console"));
        // The temporary stream is closed at the end of the statement, so the list of active
        // consoles is on disk before a window reads it.
        std::ofstream(Path("sys/class/tty/console/active")) << "tty0 ttyS0\n";
    }
    // Builds the window by hand because SysRoot and ListComPorts must be replaced after
    // construction but before it is shown and events run.
    void StartOnConsole() {
        Window = std::make_unique<TfrmMain>(ConfigPath);
        Window->SysRoot = Sys->Root();
        Window->ListComPorts = [this] { return std::vector<std::string>{Device.SlavePath()}; };
        Window->setUpdatesEnabled(false);
        Window->show();
        // Gives start-up work already queued its chance to run; otherwise a port still closed
        // would prove little.
        QCoreApplication::processEvents();
    }
    // Held by pointer because its directory is created only in SetUp.
    std::unique_ptr<TSysfsFixture> Sys;
};

TEST_F(ConsoleTest, ConsolePortIsMarkedAndOpenedOnlyByAClick) {
    StartOnConsole();
    EXPECT_EQ(Utf8(Window->btnOpen->text()), "打开") << "not opened at the start";
    EXPECT_NE(Panel(0).find("系统控制台"), std::string::npos) << Panel(0);
    // Row 0 is the pseudo-terminal, the single port that ListComPorts returns.
    EXPECT_EQ(Utf8(Window->cbbCOMName->itemData(0, PortDescriptionRole).toString()), "系统控制台");
    Window->btnOpen->click();
    EXPECT_EQ(Utf8(Window->btnOpen->text()), "关闭") << "a click opens it";
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

} // namespace
