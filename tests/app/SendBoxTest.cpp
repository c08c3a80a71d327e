// The send box with a very long line: what it lays out stays small, what it sends is what was put
// in, byte for byte.

#include "CodePageUnit.h"
#include "RadioGroupUnit.h"
#include "SendBoxUnit.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// A paragraph this long is laid out again in well under a millisecond; one of millions of
// characters takes half a second, at every blink of the cursor.
constexpr int LongestLaidOutBlock = 4096;

int LongestBlock(const QPlainTextEdit* Box) {
    int Longest = 0;
    for (QTextBlock Block = Box->document()->begin(); Block.isValid(); Block = Block.next())
        Longest = std::max(Longest, Block.length());
    return Longest;
}

// Ten megabytes without a line break: hexadecimal pairs, blanks, a Chinese word now and then.
QString TenMegabyteLine() {
    const QString Unit = QStringLiteral("01 02 0a ff 中文 AB\t");
    QString Line;
    Line.reserve(10'000'000 + Unit.size());
    while (Line.size() < 10'000'000)
        Line += Unit;
    return Line;
}

class SendBoxWindowTest : public TWindowTest {
protected:
    void SetUp() override {
        TWindowTest::SetUp();
        ASSERT_TRUE(Device.Valid());
        WriteConfig(Device.SlavePath());
        StartWindow();
        Window->rgSend->SetItemIndex(0); // characters
    }
    // What a click on the send button puts on the line.
    std::string Sent(size_t Count) {
        Window->btnSend->click();
        return Device.Receive(Count, std::chrono::seconds(60));
    }

    TPtyDevice Device;
};

TEST_F(SendBoxWindowTest, ATenMegabyteLinePastedIsLaidOutInSmallBlocksAndSentWhole) {
    const QString Line = TenMegabyteLine();
    QApplication::clipboard()->setText(Line);
    Window->mmoSend->setFocus();
    Window->mmoSend->paste();
    EXPECT_LE(LongestBlock(Window->mmoSend), LongestLaidOutBlock);
    const std::string Bytes = Utf8ToGbk(Line.toStdString());
    EXPECT_TRUE(Sent(Bytes.size()) == Bytes) << "the text sent is not the text pasted";

    // Copied back out, the box gives the line as it was pasted.
    QApplication::clipboard()->clear();
    Window->mmoSend->selectAll();
    Window->mmoSend->copy();
    EXPECT_TRUE(QApplication::clipboard()->text() == Line) << "the copy is not the text pasted";

    // Set by the program (a file loaded, a list row), the same.
    Window->mmoSend->setPlainText(Line);
    EXPECT_LE(LongestBlock(Window->mmoSend), LongestLaidOutBlock);
    EXPECT_TRUE(Sent(Bytes.size()) == Bytes);
    EXPECT_TRUE(Errors.isEmpty());
}

} // namespace

namespace {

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
