// Start, the open/close command, the counters and the settings written at exit.

#include "CodePageUnit.h"
#include "CommConsole.h"
#include "CommPortName.h"
#include "CommUnit.h"
#include "MachinePorts.h"
#include "MeterUnit.h"
#include "RadioGroupUnit.h"
#include "SysParametersUnit.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

// Looks for the window's own address among the meter's observers. Window.Meter must not be null,
// so tests that may have no meter check that first.
bool Registered(const TfrmMain& Window) {
    const auto& Observers = Window.Meter->Observers();
    return std::find(Observers.begin(), Observers.end(), &Window) != Observers.end();
}

struct TStored {
    std::string ComName;
    int32_t BaudRate;
    uint8_t Parity;
};

// Reads the file through a TSysParameters of its own, not the program's global one. Call it after
// CloseWindow, since the window writes its settings at exit.
TStored StoredSettings(const std::string& ConfigPath) {
    TSysParameters Stored(nullptr, ConfigPath);
    Stored.LoadParams();
    return {Stored.ComName, Stored.BaudRate, Stored.Parity};
}

// No config is written first, so every value shown is a built-in default.
TEST_F(TWindowTest, FirstStartShowsTheDefaultsAndTriesCom1AtOnce) {
    TfrmMain& W = StartWindow();
    EXPECT_EQ(Utf8(W.cbbCOMName->currentText()), "COM1");
    EXPECT_EQ(Utf8(W.cbbBaud->currentText()), "2400");
    EXPECT_EQ(Utf8(W.cbbParityBit->currentText()), "None");
    EXPECT_EQ(Utf8(W.cbbDataBit->currentText()), "8");
    EXPECT_EQ(Utf8(W.cbbStopBit->currentText()), "1");
    EXPECT_EQ(Panel(1), "接收字节数：0");
    EXPECT_EQ(Panel(2), "发送字节数：0");
    EXPECT_TRUE(W.btnSend->isEnabled());
    // On such a machine the window creates no meter at start, so this branch must return before
    // the checks below use W.Meter.
    if (IsConsolePort(CommPortPath("COM1"))) {
        // Here the first serial port is the kernel's console: it is not opened by itself.
        EXPECT_EQ(W.Meter, nullptr);
        EXPECT_EQ(Utf8(W.btnOpen->text()), "打开");
        EXPECT_EQ(Panel(0), "COM1 系统控制台");
        return;
    }
    ASSERT_NE(W.Meter, nullptr);
    ASSERT_NE(W.Meter->Comm(), nullptr);
    EXPECT_EQ(W.Meter->Comm()->CommName(), "COM1");
    EXPECT_EQ(W.Meter->Comm()->ReadIntervalTimeout(), 15u);
    EXPECT_TRUE(Registered(W));
    // COM1 is the machine's first serial port, which a pseudo-terminal plays in the tests.
    EXPECT_EQ(Utf8(W.btnOpen->text()), "关闭");
    EXPECT_EQ(Panel(0), "COM1串口已打开");
    TPtyDevice& Com1 = MachinePort("/dev/ttyS0");
    // Throws away bytes left from earlier use of this shared device, so that Receive sees only
    // this test's "hi".
    Com1.Drain();
    W.rgSend->SetItemIndex(0); // characters
    W.mmoSend->setPlainText(QStringLiteral("hi"));
    W.btnSend->click();
    EXPECT_EQ(Com1.Receive(2), "hi");
    EXPECT_TRUE(Errors.isEmpty());
    CloseWindow();
    const TStored Stored = StoredSettings(ConfigPath);
    EXPECT_EQ(Stored.ComName, "COM1");
    EXPECT_EQ(Stored.BaudRate, 2400);
    EXPECT_EQ(Stored.Parity, 0);
}

// Parity is stored as a number: 2 shows as "Even" and reaches the port as TParity::Even. The
// config names no data or stop bits here, and the port opens with 8 and 1.
TEST_F(TWindowTest, StoredPseudoTerminalOpensAtStart) {
    TPtyDevice Device;
    ASSERT_TRUE(Device.Valid());
    WriteConfig(Device.SlavePath(), 9600, 2);
    TfrmMain& W = StartWindow();
    EXPECT_EQ(Utf8(W.cbbCOMName->currentText()), Device.SlavePath());
    EXPECT_EQ(Utf8(W.cbbBaud->currentText()), "9600");
    EXPECT_EQ(Utf8(W.cbbParityBit->currentText()), "Even");
    EXPECT_EQ(Utf8(W.btnOpen->text()), "关闭");
    EXPECT_EQ(Panel(0), Device.SlavePath() + "串口已打开");
    ASSERT_NE(W.Meter->Comm(), nullptr);
    // A handle of 0 stands for a closed port, as CloseAndOpenAgain checks after the close.
    EXPECT_NE(W.Meter->Comm()->PortHandle(), 0);
    EXPECT_EQ(W.Meter->Comm()->BaudRate(), 9600u);
    EXPECT_EQ(W.Meter->Comm()->Parity(), TParity::Even);
    EXPECT_EQ(W.Meter->Comm()->ByteSize(), TByteSize::_8);
    EXPECT_EQ(W.Meter->Comm()->StopBits(), TStopBits::_1);
    EXPECT_TRUE(Registered(W));
}

// The two cases fail at different steps and so give different texts: a missing path cannot be
// opened at all, while an ordinary file exists but is not a serial port.
TEST_F(TWindowTest, FailedOpenAtStartShowsTheReasonAndKeepsSendEnabled) {
    WriteFile(Path("plain.txt"), "not a port");
    struct TCase {
        const char* What;
        std::string ComName;
        std::string PanelText;
    };
    const TCase Cases[] = {
        {"no such device", Path("missing"), "打开串口失败 Error opening serial port"},
        {"an ordinary file", Path("plain.txt"), "打开串口失败 File handle is not a comm handle "},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        // Written anew in each round, because closing the window at the end of the round before
        // saved its own settings to the same file.
        WriteConfig(Case.ComName);
        TfrmMain& W = StartWindow();
        EXPECT_EQ(Panel(0), Case.PanelText);
        EXPECT_EQ(Utf8(W.btnOpen->text()), "打开");
        // Unlike a close by the user, which disables the button, a failed open leaves sending
        // possible.
        EXPECT_TRUE(W.btnSend->isEnabled());
        // The meter and its port object exist, and the window observes the meter, even though
        // nothing was opened.
        ASSERT_NE(W.Meter, nullptr);
        EXPECT_TRUE(Registered(W));
        EXPECT_EQ(W.Meter->Comm()->ReadIntervalTimeout(), 15u);
        CloseWindow();
    }
}

// The three fields are saved independently: the port name and the parity chosen before the failed
// open are kept, while "fast" gives no number and the stored 4800 stays.
TEST_F(TWindowTest, BaudTextThatIsNoNumberFailsTheOpenAndKeepsTheStoredRate) {
    WriteConfig(Path("missing"), 4800, 0);
    TfrmMain& W = StartWindow();
    W.cbbBaud->setEditText(QStringLiteral("fast"));
    W.cbbCOMName->setEditText(QStringLiteral("COM7"));
    W.cbbParityBit->setCurrentIndex(3);
    // The missing port left the window closed at start, so this click is an attempt to open.
    W.btnOpen->click();
    EXPECT_EQ(Panel(0), "打开串口失败 'fast' is not a valid integer value");
    EXPECT_EQ(Utf8(W.btnOpen->text()), "打开");
    EXPECT_TRUE(Registered(W));
    // The bad number is reported in the panel, not in the error box.
    EXPECT_TRUE(Errors.isEmpty());
    CloseWindow();
    const TStored Stored = StoredSettings(ConfigPath);
    EXPECT_EQ(Stored.ComName, "COM7");
    EXPECT_EQ(Stored.BaudRate, 4800);
    EXPECT_EQ(Stored.Parity, 3);
}

TEST_F(TWindowTest, CloseAndOpenAgain) {
    TPtyDevice Device;
    ASSERT_TRUE(Device.Valid());
    WriteConfig(Device.SlavePath());
    TfrmMain& W = StartWindow();
    ASSERT_EQ(Utf8(W.btnOpen->text()), "关闭");

    // One button does both: this click closes the port opened at start, the next opens it again.
    W.btnOpen->click();
    EXPECT_EQ(Utf8(W.btnOpen->text()), "打开");
    EXPECT_EQ(Panel(0), "串口已关闭");
    EXPECT_FALSE(W.btnSend->isEnabled());
    // The meter and its port object outlive the close; only the handle goes to 0 and the window
    // leaves the observers.
    EXPECT_EQ(W.Meter->Comm()->PortHandle(), 0);
    EXPECT_FALSE(Registered(W));

    W.btnOpen->click();
    EXPECT_EQ(Utf8(W.btnOpen->text()), "关闭");
    EXPECT_EQ(Panel(0), Device.SlavePath() + "串口已打开");
    EXPECT_TRUE(W.btnSend->isEnabled());
    // The open has to register the window again, since the close removed it.
    EXPECT_TRUE(Registered(W));
}

TEST_F(TWindowTest, ChosenSettingsAreWrittenAtExit) {
    TPtyDevice Device;
    ASSERT_TRUE(Device.Valid());
    WriteConfig(Device.SlavePath(), 9600, 0);
    TfrmMain& W = StartWindow();
    // Both new values differ from the stored 9600 and 0, so finding them in the file proves that
    // they were written.
    W.cbbBaud->setEditText(QStringLiteral("115200"));
    W.cbbParityBit->setCurrentIndex(1);
    W.btnOpen->click(); // close
    W.btnOpen->click(); // open again
    CloseWindow();
    const TStored Stored = StoredSettings(ConfigPath);
    EXPECT_EQ(Stored.ComName, Device.SlavePath());
    EXPECT_EQ(Stored.BaudRate, 115200);
    EXPECT_EQ(Stored.Parity, 1);
}

TEST_F(TWindowTest, SettingsThatCannotBeWrittenGoToTheErrorBox) {
    // The folder does not exist. Starting without a config file is no error, so the failure shows
    // only when the window writes at exit.
    ConfigPath = Path("no-such-dir/Config.ini");
    StartWindow();
    EXPECT_TRUE(Errors.isEmpty());
    CloseWindow();
    EXPECT_EQ(Errors,
              QStringList{QString::fromStdString("Unable to write to " + ConfigPath + ".")});
    // The global settings object is gone even though the write failed, so the error does not cut
    // the clean-up short.
    EXPECT_EQ(SysParameters, nullptr);
}

TEST_F(TWindowTest, ZeroCountersLeavesTheTextAndTheNextBlockCountsAlone) {
    WriteConfig(Path("missing"));
    TfrmMain& W = StartWindow();
    Notify("\x01\x02\x03\x04\x05");
    EXPECT_EQ(Panel(1), "接收字节数：5");
    // Set directly, as there is no open port to send through; it gives btnZero a send count to
    // clear.
    W.SendCount = 9;
    W.btnZero->click();
    EXPECT_EQ(Panel(1), "接收字节数：0");
    EXPECT_EQ(Panel(2), "发送字节数：0");
    EXPECT_EQ(W.RecvCount, 0);
    EXPECT_EQ(W.SendCount, 0);
    // Only the counts are cleared. The five received bytes stay in the text as hex, each followed
    // by a blank.
    EXPECT_EQ(W.RecvText, "01 02 03 04 05 ");
    Notify("abc");
    // 3 and not 8: counting starts again from zero, although the old text is still there.
    EXPECT_EQ(Panel(1), "接收字节数：3");
}

TEST_F(TWindowTest, CountersDoNotWrapOnALongRun) {
    WriteConfig(Path("missing"));
    TfrmMain& W = StartWindow();
    // Two more bytes give 2147483647 + 2 = 2147483649, which a signed 32-bit counter could not
    // hold.
    W.RecvCount = INT32_MAX;
    Notify("\x01\x02");
    EXPECT_EQ(Panel(1), "接收字节数：2147483649");
}

// A port and a baud rate chosen before the first show (the command line's --port and --baud).
using TStartChoiceTest = TWindowTest;

// The stored port, rate and parity differ from the choice, so each check tells which source won:
// port and rate from the command line, parity from the file.
TEST_F(TStartChoiceTest, PortAndBaudFromTheCommandLineAreOpenedAndSavedAtExit) {
    TPtyDevice Device;
    ASSERT_TRUE(Device.Valid());
    WriteConfig(Path("missing"), 4800, 2);
    TfrmMain& W = StartWindow(QString::fromStdString(Device.SlavePath()), 115200);
    EXPECT_EQ(Utf8(W.cbbCOMName->currentText()), Device.SlavePath());
    EXPECT_EQ(Utf8(W.cbbBaud->currentText()), "115200");
    EXPECT_EQ(Utf8(W.cbbParityBit->currentText()), "Even") << "the saved parity stays";
    ASSERT_EQ(Utf8(W.btnOpen->text()), "关闭");
    EXPECT_EQ(Panel(0), Device.SlavePath() + "串口已打开");
    EXPECT_EQ(W.Meter->Comm()->CommName(), Device.SlavePath());
    EXPECT_EQ(W.Meter->Comm()->BaudRate(), 115200u);
    CloseWindow();
    const TStored Saved = StoredSettings(ConfigPath);
    EXPECT_EQ(Saved.ComName, Device.SlavePath());
    EXPECT_EQ(Saved.BaudRate, 115200);
    EXPECT_EQ(Saved.Parity, 2);
}

// The port and the rate are chosen separately: std::nullopt for the port leaves the stored one in
// use while 19200 replaces 4800.
TEST_F(TStartChoiceTest, AnAbsentChoiceLeavesTheSavedValue) {
    TPtyDevice Device;
    ASSERT_TRUE(Device.Valid());
    WriteConfig(Device.SlavePath(), 4800, 1);
    TfrmMain& W = StartWindow(std::nullopt, 19200);
    EXPECT_EQ(Utf8(W.cbbCOMName->currentText()), Device.SlavePath());
    ASSERT_EQ(Utf8(W.btnOpen->text()), "关闭");
    EXPECT_EQ(W.Meter->Comm()->BaudRate(), 19200u);
    CloseWindow();
    const TStored Saved = StoredSettings(ConfigPath);
    EXPECT_EQ(Saved.ComName, Device.SlavePath());
    EXPECT_EQ(Saved.BaudRate, 19200);
    EXPECT_EQ(Saved.Parity, 1);
}

// Both paths are missing but differ, so the saved name shows that the chosen port replaced the
// stored one despite the failed open. The rate, not chosen, stays at 9600.
TEST_F(TStartChoiceTest, APortThatCannotOpenFailsAsATypedNameWouldAndIsStillSaved) {
    WriteConfig(Path("missing"), 9600, 0);
    TfrmMain& W = StartWindow(QString::fromStdString(Path("also-missing")), std::nullopt);
    EXPECT_EQ(Panel(0), "打开串口失败 Error opening serial port");
    EXPECT_EQ(Utf8(W.btnOpen->text()), "打开");
    CloseWindow();
    EXPECT_EQ(StoredSettings(ConfigPath).ComName, Path("also-missing"));
    EXPECT_EQ(StoredSettings(ConfigPath).BaudRate, 9600);
}

// The pictures live in a resource of a static library, which a link can silently drop.
TEST_F(TWindowTest, TheWindowShowsTheProgramIconInBothSizes) {
    WriteConfig(Path("missing"));
    TfrmMain& W = StartWindow();
    // An icon whose pictures were not linked in lists no sizes, so looking for both sizes notices
    // the loss.
    const QList<QSize> Sizes = W.windowIcon().availableSizes();
    EXPECT_TRUE(Sizes.contains(QSize(48, 48)));
    EXPECT_TRUE(Sizes.contains(QSize(256, 256)));
}

} // namespace
