// Sending from the send box: both modes, the echo, the counter, Enter, auto-send, browse.

#include "CodePageUnit.h"
#include "MeterUnit.h"
#include "RadioGroupUnit.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// These are item indexes of rgSend. Type selects by them and the browse tests compare against
// them, so they must follow the order of the group's buttons.
constexpr int Characters = 0;
constexpr int Hex = 1;

// Each test starts with the window already open on a pseudo-terminal, so Device receives the very
// bytes the window wrote to its port.
class SendTest : public TWindowTest {
protected:
    // The config must be written before StartWindow, because the window opens the stored port as
    // it starts. The caption "关闭" (close) is the sign that the port is open; a failed ASSERT here
    // keeps the test body from running.
    void SetUp() override {
        TWindowTest::SetUp();
        ASSERT_TRUE(Device.Valid());
        WriteConfig(Device.SlavePath());
        StartWindow();
        ASSERT_EQ(Utf8(Window->btnOpen->text()), "关闭");
    }
    // Only fills in the text and the mode. Nothing is sent until a click, a key or a timer tick
    // follows.
    void Type(const QString& Text, int Mode) {
        Window->mmoSend->setPlainText(Text);
        Window->rgSend->SetItemIndex(Mode);
    }
    // The key goes where a typed key goes: to the focus widget of the active window.
    void PressEnter(Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QApplication::setActiveWindow(Window.get());
        Window->mmoSend->setFocus();
        // The focus may arrive only after some turns of the event loop, so wait for it before
        // sending the key.
        ASSERT_TRUE(PumpUntil([] { return QApplication::focusWidget() != nullptr; }));
        ASSERT_EQ(QApplication::focusWidget(), Window->mmoSend);
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_Return, Modifiers, QStringLiteral("\r"));
        // sendEvent delivers the key directly, so its handler has finished when PressEnter
        // returns.
        QCoreApplication::sendEvent(QApplication::focusWidget(), &Press);
    }
    std::string Echo() const { return Utf8(Window->edtCheck->text()); }

    TPtyDevice Device;
};

TEST_F(SendTest, SendsTheBoxInBothModesWithEchoAndCounter) {
    struct TCase {
        const char* What;
        QString Text;
        int Mode;
        std::string Bytes;
        std::string Echo;
    };
    // In hex mode blanks and line breaks separate the pieces, and a single digit is a byte: 7
    // gives 07. Quotes around a piece do not reach the wire, but the echo doubles them and adds an
    // outer pair, so "ff" shows with three on each side. In character mode blanks are data and
    // each line break becomes CR LF.
    const TCase Cases[] = {
        {"hex", QStringLiteral("01 02 0a"), Hex, "\x01\x02\x0A", "已发送：01,02,0a"},
        {"hex over lines, quoted piece", QStringLiteral("\"ff\"\n7"), Hex, "\xFF\x07",
         "已发送：\"\"\"ff\"\"\",7"},
        {"characters with blanks around", QStringLiteral(" AB "), Characters, " AB ", " AB "},
        {"Chinese characters as code page 936", QStringLiteral("中文"), Characters,
         "\xD6\xD0\xCE\xC4", "中文"},
        {"lines end in CR LF", QStringLiteral("A\nB"), Characters, "A\r\nB", "A\r\nB"},
    };
    // The counter is not reset between cases, so the expected totals run on: 3, 5, 9, 13, 17.
    int64_t Total = 0;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        Type(Case.Text, Case.Mode);
        Window->btnSend->click();
        EXPECT_EQ(Device.Receive(Case.Bytes.size()), Case.Bytes);
        EXPECT_EQ(Echo(), Case.Echo);
        // Counts bytes on the wire, not characters: 中文 adds 4, and A, line break, B adds 4 as
        // well.
        Total += static_cast<int64_t>(Case.Bytes.size());
        EXPECT_EQ(Window->SendCount, Total);
        EXPECT_EQ(Panel(2), "发送字节数：" + std::to_string(Total));
    }
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(SendTest, BlankBoxDoesNothing) {
    for (int Mode : {Hex, Characters}) {
        Type(QStringLiteral(" \n\t \n"), Mode);
        Window->btnSend->click();
    }
    // The echo field still holds its starting text, so neither mode got as far as writing an echo.
    EXPECT_EQ(Echo(), "校验结果：");
    // Silence can only be shown by waiting, so this takes the full 100 ms.
    EXPECT_EQ(Device.ReceiveWithin(100ms), "");
    EXPECT_EQ(Panel(2), "发送字节数：0");
}

// The valid 01 before the bad piece is not sent either: the whole text has to convert before a
// byte leaves.
TEST_F(SendTest, BadHexTokenShowsTheErrorAndSendsNothing) {
    Type(QStringLiteral("01 zz 02"), Hex);
    Window->btnSend->click();
    EXPECT_EQ(Errors, QStringList{QStringLiteral("'$zz' is not a valid integer value.")});
    EXPECT_EQ(Echo(), "校验结果：");
    EXPECT_EQ(Device.ReceiveWithin(100ms), "");
    EXPECT_EQ(Window->SendCount, 0);
}

TEST_F(SendTest, EnterSendsWithoutBreakingTheLine) {
    Type(QStringLiteral("hi"), Characters);
    PressEnter();
    EXPECT_EQ(Device.Receive(2), "hi");
    PressEnter(Qt::ShiftModifier);
    EXPECT_EQ(Device.Receive(2), "hi");
    // The unchanged text shows that neither Enter nor Shift+Enter put a line break into the box.
    EXPECT_EQ(Window->mmoSend->toPlainText(), QStringLiteral("hi"));
    EXPECT_EQ(Window->SendCount, 4);
}

// Enter does not depend on btnSend, which is disabled after a close. The bytes reach the device,
// yet the caption, the panel and the button keep the closed state.
TEST_F(SendTest, AfterCloseEnterStillSendsAndTheWindowStillShowsClosed) {
    Window->btnOpen->click();
    ASSERT_EQ(Panel(0), "串口已关闭");
    Type(QStringLiteral("01 02"), Hex);
    PressEnter();
    EXPECT_EQ(Device.Receive(2), "\x01\x02");
    EXPECT_EQ(Utf8(Window->btnOpen->text()), "打开");
    EXPECT_EQ(Panel(0), "串口已关闭");
    EXPECT_FALSE(Window->btnSend->isEnabled());
}

TEST_F(SendTest, AutoSendTickReadsTheIntervalSendsAndRunsOn) {
    Type(QStringLiteral("55"), Hex);
    Window->chkAutoSend->click();
    EXPECT_TRUE(Window->tmrAutoSend->isActive());
    EXPECT_EQ(Window->tmrAutoSend->interval(), 1000);

    // The new interval is picked up by the tick. Calling the handler directly saves waiting out
    // the 1000 ms already set.
    Window->lbledtAutoSend->setText(QStringLiteral("30"));
    Run(&TfrmMain::tmrAutoSendTimer);
    EXPECT_EQ(Window->tmrAutoSend->interval(), 30);
    EXPECT_TRUE(Window->tmrAutoSend->isActive());
    // The tick's own send, then at least one more from the running timer.
    EXPECT_EQ(Device.Receive(2), "\x55\x55");

    Window->chkAutoSend->click();
    EXPECT_FALSE(Window->tmrAutoSend->isActive());
}

// A timed send on a closed port opens it and waits for it with the event loop running; the user
// unticks the box during that wait. The send goes out, and auto-send stays off.
TEST_F(SendTest, UntickDuringTheWaitForThePortEndsAutoSend) {
    Type(QStringLiteral("55"), Hex);
    Window->chkAutoSend->click();
    Window->btnOpen->click();
    ASSERT_EQ(Utf8(Window->btnOpen->text()), "打开");
    bool Unticked = false;
    // The shot can fire only while an event loop runs, which here means inside the wait for the
    // port in tmrAutoSendTimer.
    QTimer::singleShot(20, Window.get(), [&] {
        Window->chkAutoSend->click();
        Unticked = true;
    });
    Run(&TfrmMain::tmrAutoSendTimer);
    // If the port were ready in under 20 ms, the click would not have fallen into the wait and the
    // checks below would prove nothing.
    ASSERT_TRUE(Unticked) << "the click came after the send";
    EXPECT_EQ(Device.Receive(1), "\x55");
    EXPECT_FALSE(Window->chkAutoSend->isChecked());
    EXPECT_FALSE(Window->tmrAutoSend->isActive());
}

TEST_F(SendTest, AutoSendIntervalThatIsNoPositiveNumberIsOneSecond) {
    Type(QStringLiteral("55"), Hex);
    for (const QString& Text :
         {QStringLiteral("abc"), QStringLiteral("0"), QStringLiteral("-5"), QString()}) {
        SCOPED_TRACE(Utf8(Text));
        // Starts each round from 30, so that 1000 must come from this tick and not from the round
        // before.
        Window->tmrAutoSend->setInterval(30);
        Window->lbledtAutoSend->setText(Text);
        Run(&TfrmMain::tmrAutoSendTimer);
        EXPECT_EQ(Window->tmrAutoSend->interval(), 1000);
    }
    // The box was never ticked, so the timer is stopped directly.
    Window->tmrAutoSend->stop();
}

TEST_F(SendTest, FailedTimedSendStopsAutoSendUntilTickedAgain) {
    Window->chkAutoSend->click();
    Type(QStringLiteral("zz"), Hex);
    Run(&TfrmMain::tmrAutoSendTimer);
    EXPECT_EQ(Errors, QStringList{QStringLiteral("'$zz' is not a valid integer value.")});
    EXPECT_FALSE(Window->tmrAutoSend->isActive());
    // The box stays ticked although the timer has stopped, so it takes two clicks to start again:
    // one to untick, one to tick.
    EXPECT_TRUE(Window->chkAutoSend->isChecked());
    Window->chkAutoSend->click();
    Window->chkAutoSend->click();
    EXPECT_TRUE(Window->tmrAutoSend->isActive());
    Window->chkAutoSend->click();
}

TEST_F(SendTest, BrowseLoadsTheFileAsCharactersAndCancelChangesNothing) {
    const std::string FileName = Path("data.txt");
    WriteFile(FileName, Utf8ToGbk("中文 AB\r\n"));
    Type(QStringLiteral("01"), Hex);
    QString OfferedFilter;
    // Takes the place of the file dialog; an empty name means the user cancelled.
    Window->ChooseOpenFile = [&](QWidget*, const QString& Filter) {
        OfferedFilter = Filter;
        return QString();
    };
    Window->btnBrowser->click();
    EXPECT_EQ(Window->rgSend->ItemIndex(), Hex);
    EXPECT_EQ(Window->mmoSend->toPlainText(), QStringLiteral("01"));
    EXPECT_EQ(OfferedFilter, QStringLiteral("文本类型|*.txt|全部支持类型|*.txt;*.c;*.pas;*.cpp;*."
                                            "ini;*.log;*.html;*.htm;*.xml"));

    Window->ChooseOpenFile = [&](QWidget*, const QString&) {
        return QString::fromStdString(FileName);
    };
    Window->btnBrowser->click();
    EXPECT_EQ(Window->rgSend->ItemIndex(), Characters);
    EXPECT_EQ(Utf8(Window->lbledtFile->text()), FileName);
    // The box holds the line end as a single \n. Sending turns it back into CR LF, so the file's 9
    // bytes come out again: 4 for 中文, 1 blank, 2 for AB, 2 for the line end.
    EXPECT_EQ(Window->mmoSend->toPlainText(), QStringLiteral("中文 AB\n"));
    Window->btnSend->click();
    EXPECT_EQ(Device.Receive(9), Utf8ToGbk("中文 AB\r\n"));
}

// The mode and the file name change even though the read fails; only the text in the box is kept.
TEST_F(SendTest, BrowseOfAFileThatCannotBeReadStillSwitchesToCharacters) {
    Type(QStringLiteral("01"), Hex);
    Window->ChooseOpenFile = [&](QWidget*, const QString&) {
        return QString::fromStdString(Path("gone.txt"));
    };
    Window->btnBrowser->click();
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].startsWith(QStringLiteral("Cannot open file")));
    EXPECT_EQ(Window->rgSend->ItemIndex(), Characters);
    EXPECT_EQ(Utf8(Window->lbledtFile->text()), Path("gone.txt"));
    EXPECT_EQ(Window->mmoSend->toPlainText(), QStringLiteral("01"));
}

} // namespace
