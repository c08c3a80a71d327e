// Sending from the send box: both modes, the echo, the counter, Enter, auto-send, browse; the box
// with a very long line, which it lays out in small pieces and sends whole.

#include "CodePageUnit.h"
#include "MeterUnit.h"
#include "RadioGroupUnit.h"
#include "SendBoxUnit.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// These are item indexes of rgSend. Type selects by them and the browse tests compare against
// them, so they must follow the order of the group's buttons.
constexpr int Characters = 0;
constexpr int Hex = 1;

// A paragraph this long is laid out again in well under a millisecond; one of millions of
// characters takes half a second, at every blink of the cursor.
constexpr int LongestLaidOutBlock = 4096;

int LongestBlock(const QPlainTextEdit* Box) {
    int Longest = 0;
    for (QTextBlock Block = Box->document()->begin(); Block.isValid(); Block = Block.next())
        Longest = std::max(Longest, Block.length());
    return Longest;
}

// Ten megabytes without a line break: hexadecimal pairs, blanks, a Chinese word now and then;
// and its bytes in code page 936 (made from one unit's: converting it all takes seconds under the
// sanitizers).
struct TLongLine {
    QString Text;
    std::string Bytes;
};
TLongLine TenMegabyteLine() {
    const QString Unit = QStringLiteral("01 02 0a ff 中文 AB\t");
    const std::string UnitBytes = Utf8ToGbk(Unit.toStdString());
    TLongLine Line;
    while (Line.Text.size() < 10'000'000) {
        Line.Text += Unit;
        Line.Bytes += UnitBytes;
    }
    return Line;
}

class SendTest : public TWindowTest {
protected:
    void SetUp() override {
        TWindowTest::SetUp();
        ASSERT_TRUE(Device.Valid());
        WriteConfig(Device.SlavePath());
        StartWindow();
        ASSERT_EQ(Utf8(Window->btnOpen->text()), "关闭");
    }
    void Type(const QString& Text, int Mode) {
        Window->mmoSend->setPlainText(Text);
        Window->rgSend->SetItemIndex(Mode);
    }
    // The key goes where a typed key goes: to the focus widget of the active window.
    void PressEnter(Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QApplication::setActiveWindow(Window.get());
        Window->mmoSend->setFocus();
        ASSERT_TRUE(PumpUntil([] { return QApplication::focusWidget() != nullptr; }));
        ASSERT_EQ(QApplication::focusWidget(), Window->mmoSend);
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_Return, Modifiers, QStringLiteral("\r"));
        QCoreApplication::sendEvent(QApplication::focusWidget(), &Press);
    }
    std::string Echo() const { return Utf8(Window->edtCheck->text()); }
    std::string SentByTheButton(size_t Count) {
        Window->btnSend->click();
        return Device.Receive(Count, std::chrono::seconds(60));
    }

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

TEST_F(SendTest, ATenMegabyteLinePastedIsLaidOutInSmallBlocksAndSentWhole) {
    const auto [Line, Bytes] = TenMegabyteLine();
    Window->rgSend->SetItemIndex(Characters);
    QApplication::clipboard()->setText(Line);
    Window->mmoSend->setFocus();
    Window->mmoSend->paste();
    EXPECT_LE(LongestBlock(Window->mmoSend), LongestLaidOutBlock);
    EXPECT_TRUE(SentByTheButton(Bytes.size()) == Bytes) << "the text sent is not the text pasted";

    // Copied back out, the box gives the line as it was pasted.
    QApplication::clipboard()->clear();
    Window->mmoSend->selectAll();
    Window->mmoSend->copy();
    EXPECT_TRUE(QApplication::clipboard()->text() == Line) << "the copy is not the text pasted";

    // Set by the program (a file loaded), the same; what the box gives is what a send takes.
    Window->mmoSend->setPlainText(Line);
    EXPECT_LE(LongestBlock(Window->mmoSend), LongestLaidOutBlock);
    EXPECT_TRUE(Window->mmoSend->toPlainText() == Line);
    EXPECT_TRUE(Errors.isEmpty());
}

// A box holding Text, with the cursor at Position.
struct TBoxAt {
    TBoxAt(const QString& Text, int Position) {
        Box.setPlainText(Text);
        QTextCursor Cursor = Box.textCursor();
        Cursor.setPosition(Position);
        Box.setTextCursor(Cursor);
    }
    void Press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier,
               const QString& Typed = QString()) {
        QKeyEvent Press(QEvent::KeyPress, Key, Modifiers, Typed);
        QCoreApplication::sendEvent(&Box, &Press);
    }
    void Paste(const QString& Text) {
        QApplication::clipboard()->setText(Text);
        Box.paste();
    }
    TSendBox Box;
};

TEST(SendBox, PiecesAreCutAfterABlankWhereOneIsNearAndNeverInASurrogatePair) {
    const QString Emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    struct TCase {
        const char* What;
        QString Text;
        std::vector<int> Cuts;
    };
    const TCase Cases[] = {
        {"fits", QString(8, u'x'), {}},
        {"no blank", QString(20, u'x'), {8, 16}},
        {"after the last blank of the second half", QStringLiteral("ab cd ef gh"), {6}},
        {"a blank in the first half is too early", QStringLiteral("a bcdefghij"), {8}},
        {"a tab counts", QStringLiteral("abcde\tfghij"), {6}},
        {"a surrogate pair stays whole", QString(7, u'x') + Emoji + QString(4, u'y'), {7}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        EXPECT_EQ(PieceCuts(Case.Text, 8), Case.Cuts);
    }
}

// Whatever is done at a cut acts on the text as if the cut were not there.
TEST(SendBox, EditsAtACutActOnTheLineAsIfItWereWhole) {
    const int Max = TSendBox::MaxPieceLength;
    QString Line;
    for (int I = 0; Line.size() < 3 * Max; ++I)
        Line += QChar(u'a' + I % 26);
    // The first cut: no blank, so exactly one piece in; the cursor at the start of the second.
    const int Cut = Max;
    // The document position of line offset Cut at the start of the second piece.
    const int PieceStart = Cut + 1;
    {
        TBoxAt At(Line, PieceStart);
        ASSERT_EQ(At.Box.document()->blockCount(), 3);
        At.Press(Qt::Key_Backspace);
        EXPECT_EQ(At.Box.toPlainText(), QString(Line).remove(Cut - 1, 1)) << "Backspace";
    }
    {
        TBoxAt At(Line, PieceStart - 1); // end of the first piece
        At.Press(Qt::Key_Delete);
        EXPECT_EQ(At.Box.toPlainText(), QString(Line).remove(Cut, 1)) << "Delete";
    }
    {
        TBoxAt At(Line, PieceStart);
        At.Press(Qt::Key_Left);
        At.Press(Qt::Key_X, Qt::NoModifier, QStringLiteral("X"));
        EXPECT_EQ(At.Box.toPlainText(), QString(Line).insert(Cut - 1, u'X')) << "Left, then a key";
        At.Press(Qt::Key_Right);
        At.Press(Qt::Key_Right);
        At.Press(Qt::Key_Y, Qt::NoModifier, QStringLiteral("Y"));
        EXPECT_EQ(At.Box.toPlainText(), QString(Line).insert(Cut - 1, u'X').insert(Cut + 2, u'Y'))
            << "Right over the cut, then a key";
    }
    {
        // Lines pasted into a piece: their breaks are real, the piece's tail ends the last line.
        TBoxAt At(Line, PieceStart + 2);
        At.Paste(QStringLiteral("1\r\n2\r3\n4"));
        EXPECT_EQ(At.Box.toPlainText(),
                  QString(Line).insert(Cut + 2, QStringLiteral("1\n2\n3\n4")));
        At.Box.undo();
        EXPECT_EQ(At.Box.toPlainText(), Line) << "one undo takes the paste back";
    }
    {
        // Long lines pasted into a piece: each of them cut, the last one with the piece's tail.
        TBoxAt At(Line, PieceStart + 2);
        const QString Lines = Line + u'\n' + Line + u'\n' + Line;
        At.Paste(Lines);
        EXPECT_EQ(At.Box.toPlainText(), QString(Line).insert(Cut + 2, Lines));
        EXPECT_LE(LongestBlock(&At.Box), Max + 1) << "a block's length counts its separator";
    }
    {
        // A selection of five characters over a cut: deleted as one stretch, checked and copied
        // without the cut.
        TBoxAt At(Line, PieceStart - 3);
        QTextCursor Cursor = At.Box.textCursor();
        Cursor.setPosition(PieceStart + 3, QTextCursor::KeepAnchor);
        At.Box.setTextCursor(Cursor);
        EXPECT_EQ(At.Box.SelectedText(), Line.mid(Cut - 2, 5));
        At.Box.copy();
        EXPECT_EQ(QApplication::clipboard()->text(), Line.mid(Cut - 2, 5));
        At.Press(Qt::Key_Backspace);
        EXPECT_EQ(At.Box.toPlainText(), QString(Line).remove(Cut - 2, 5)) << "selection deleted";
    }
}

} // namespace
