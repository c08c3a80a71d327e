// The send box with a very long line: what it lays out stays small, what it sends is what was put
// in, byte for byte.

#include "CodePageUnit.h"
#include "RadioGroupUnit.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <chrono>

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
