// The check commands through the window's handlers.

#include "RadioGroupUnit.h"
#include "WindowFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolButton>

namespace {

// Runs the check commands of the main window on text in the send box and compares what edtCheck
// shows, or which errors are reported. Prepare sets the text, the mode and the selection, then a
// menu action or the button is triggered, and Result reads the outcome. A known text is put in
// edtCheck where a command may leave it alone, so that an untouched box can be told from a
// rewritten one. The two constants are item indexes of rgSend.
constexpr int Characters = 0;
constexpr int Hex = 1;

class CheckTest : public TWindowTest {
protected:
    void SetUp() override {
        TWindowTest::SetUp();
        WriteConfig(Path("no-port"));
        StartWindow();
    }
    // Puts Text in the send box and selects Length characters from Start (none for -1).
    void Prepare(const QString& Text, int Start, int Length, int Mode) {
        // The text goes in first, because setPlainText resets the cursor and would drop a
        // selection made earlier.
        Window->mmoSend->setPlainText(Text);
        Window->rgSend->SetItemIndex(Mode);
        QTextCursor Cursor = Window->mmoSend->textCursor();
        Cursor.clearSelection();
        if (Start >= 0) {
            Cursor.setPosition(Start);
            // KeepAnchor leaves the anchor at Start, so the selection ends just before Start +
            // Length.
            Cursor.setPosition(Start + Length, QTextCursor::KeepAnchor);
        }
        // textCursor gave a copy; the box takes the selection only here.
        Window->mmoSend->setTextCursor(Cursor);
    }
    std::string Result() const { return Utf8(Window->edtCheck->text()); }
};

enum class TCommand { Sum, Crc16 };

struct TCheckCase {
    const char* What;
    QString Text;
    // Counted in characters of Text, blanks and line breaks included; a negative value selects
    // nothing and leaves Length unused.
    int Start;
    int Length;
    int Mode;
    TCommand Command;
    std::string Result; // what edtCheck shows, or "" when the command fails
    QString Error;
};

const QString Frame = QStringLiteral("01 03 00 00 00 01");
// The CRC stands low byte first, so a CRC over all eight bytes comes to 0. Their sum is 05 + 84 +
// 0A = 93 in hex.
const QString FrameWithCrc = QStringLiteral("01 03 00 00 00 01 84 0A");

// Six bytes in hex take 6 * 2 + 5 = 17 characters, hence that selection length. With no bytes the
// CRC keeps its start value FF FF. AB counts as one byte even in character mode; as two characters
// it would sum to 41 + 42 = 83.
const TCheckCase CheckCases[] = {
    {"sum over the whole box", Frame, -1, 0, Hex, TCommand::Sum, "校验结果：05", {}},
    {"CRC over the whole box", Frame, -1, 0, Hex, TCommand::Crc16, "校验结果：84 0A", {}},
    {"CRC over the selected six bytes",
     FrameWithCrc,
     0,
     17,
     Hex,
     TCommand::Crc16,
     "校验结果：84 0A",
     {}},
    {"CRC over the frame with its CRC",
     FrameWithCrc,
     -1,
     0,
     Hex,
     TCommand::Crc16,
     "校验结果：00 00",
     {}},
    {"sum over the frame with its CRC",
     FrameWithCrc,
     -1,
     0,
     Hex,
     TCommand::Sum,
     "校验结果：93",
     {}},
    {"empty box, sum", QString(), -1, 0, Hex, TCommand::Sum, "校验结果：00", {}},
    {"empty box, CRC", QString(), -1, 0, Hex, TCommand::Crc16, "校验结果：FF FF", {}},
    {"selection of blanks only",
     QStringLiteral("01    02"),
     3,
     3,
     Hex,
     TCommand::Crc16,
     "校验结果：FF FF",
     {}},
    {"selection used when the rest is no hex",
     QStringLiteral("01 02 zz"),
     0,
     5,
     Hex,
     TCommand::Sum,
     "校验结果：03",
     {}},
    {"selection over a line break",
     QStringLiteral("01\n02"),
     0,
     5,
     Hex,
     TCommand::Sum,
     "校验结果：03",
     {}},
    {"character mode still reads hex, sum",
     QStringLiteral("AB"),
     -1,
     0,
     Characters,
     TCommand::Sum,
     "校验结果：AB",
     {}},
    {"character mode still reads hex, CRC",
     QStringLiteral("AB"),
     -1,
     0,
     Characters,
     TCommand::Crc16,
     "校验结果：FE FF",
     {}},
    {"hello is no hex", QStringLiteral("hello"), -1, 0, Characters, TCommand::Sum, "",
     QStringLiteral("'$hello' is not a valid integer value.")},
    {"bad token in a selection", QStringLiteral("01 0x12"), 3, 4, Hex, TCommand::Crc16, "",
     QStringLiteral("'$0x12' is not a valid integer value.")},
};

TEST_F(CheckTest, ComputesOverTheSelectionOrTheWholeBox) {
    for (const TCheckCase& Case : CheckCases) {
        SCOPED_TRACE(Case.What);
        // An error left from the previous row would otherwise count against this one.
        Errors.clear();
        Window->edtCheck->setText(QStringLiteral("before"));
        Prepare(Case.Text, Case.Start, Case.Length, Case.Mode);
        (Case.Command == TCommand::Sum ? Window->mniCSCheck : Window->mniCRC16)->trigger();
        if (Case.Error.isEmpty()) {
            EXPECT_TRUE(Errors.isEmpty());
            EXPECT_EQ(Result(), Case.Result);
        } else {
            EXPECT_EQ(Errors, QStringList{Case.Error});
            EXPECT_EQ(Result(), "before");
        }
    }
}

TEST_F(CheckTest, CheckButtonFaceRunsTheSumAndCrc32DoesNothing) {
    Prepare(Frame, -1, 0, Hex);
    Window->btnCheck->click();
    EXPECT_EQ(Result(), "校验结果：05");
    EXPECT_EQ(Utf8(Window->btnCheck->text()), "CS校验");
    // The sum's result is still in the box, so a command that ran the sum again would go unnoticed
    // without a different text here.
    Window->edtCheck->setText(QStringLiteral("before"));
    Window->mniCRC32->trigger();
    EXPECT_EQ(Result(), "before");
    EXPECT_TRUE(Errors.isEmpty());
}

} // namespace
