// The receive box as TRecvView keeps it: after any sequence of requests the box holds exactly
// what the whole requested text would put there, whether the update added only the new text or
// replaced the box's content.

#include "CodePageUnit.h"
#include "EventCount.h"
#include "PtyDevice.h"
#include "RecvViewUnit.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

class RecvView : public testing::Test {
protected:
    // What the box shows for Text after a request, as a box given the whole text at once.
    static QString Expected(const std::string& Text) {
        return QString::fromStdString(GbkToUtf8(Text.substr(0, Text.find('\0'))));
    }

    void Request() {
        View.ShowPrefix(Text.size());
        View.Flush();
    }

    // The box holds what a box given the whole text holds: the same text in the same lines,
    // the caret at the start, and nothing to undo.
    void ExpectLikeAFreshBox() const {
        QPlainTextEdit Fresh;
        Fresh.setPlainText(Expected(Text));
        EXPECT_EQ(Box.toPlainText(), Fresh.toPlainText());
        EXPECT_EQ(Box.blockCount(), Fresh.blockCount());
        EXPECT_EQ(Box.textCursor().position(), Fresh.textCursor().position());
        EXPECT_FALSE(Box.textCursor().hasSelection());
        EXPECT_FALSE(Box.document()->isUndoAvailable());
    }

    QPlainTextEdit Box;
    std::string Text;
    TRecvView View{&Box, Text, nullptr};
};

// Pieces whose joins are where adding only the new text could go wrong: a CR LF pair split over
// two requests, a GBK character split over two, an invalid byte whose meaning the next byte
// changes, a zero byte (the box shows the text up to it), and a move that empties the text; now
// and then the user selects text between two requests.
TEST_F(RecvView, EveryRequestLeavesTheBoxAsTheWholeTextWould) {
    const std::vector<std::string> Pieces = {
        "log line\r\n",
        "\r",
        "\n",
        "abc ",
        "\xD6\xD0",
        "\xD6",
        "\xD0",
        "\x80",
        std::string(1, '\0'),
        "\xB9\xFA\xBC\xD2",
        std::string(300, 'x'),
        "\t|",
    };
    std::mt19937 Random(20261216);
    std::uniform_int_distribution<size_t> Pick(0, Pieces.size());
    for (int Step = 0; Step < 2000; ++Step) {
        const size_t Chosen = Pick(Random);
        if (Chosen == Pieces.size() || Text.size() > 4096) {
            Text.clear(); // moved to the capture file
        } else {
            Text += Pieces[Chosen];
        }
        if (Step % 7 == 0) {
            Box.moveCursor(QTextCursor::End, QTextCursor::KeepAnchor); // a selection, no edit
        }
        Request();
        SCOPED_TRACE("step " + std::to_string(Step));
        ExpectLikeAFreshBox();
        if (HasFailure())
            return;
    }
}

// While the box still shows what the last update put there, an update for a longer text only
// adds the new text at the end; the lines already in the box are not laid out again.
TEST_F(RecvView, AnUpdateThatOnlyAddsTextChangesOnlyTheEnd) {
    Text = "first line\r\nsecond ";
    Request();
    int Removed = 0;
    int ChangedFrom = -1;
    QObject::connect(Box.document(), &QTextDocument::contentsChange,
                     [&](int Position, int CharsRemoved, int) {
                         Removed += CharsRemoved;
                         if (ChangedFrom < 0)
                             ChangedFrom = Position;
                     });
    const int EndBefore = Box.document()->characterCount() - 1;
    Text += "line\r\nthird line\r\n";
    Request();
    EXPECT_EQ(Removed, 0);
    EXPECT_EQ(ChangedFrom, EndBefore);
    ExpectLikeAFreshBox();
}

// An edit by the user lasts until the next update, which shows the whole text again.
TEST_F(RecvView, AnUpdateAfterAnEditReplacesTheEdit) {
    Text = "received ";
    Request();
    Box.textCursor().insertText(QStringLiteral("typed"));
    Box.moveCursor(QTextCursor::End);
    Text += "more";
    Request();
    ExpectLikeAFreshBox();
    EXPECT_EQ(Box.toPlainText(), QStringLiteral("received more"));
}

// The box's scroll bar keeps the pictures it has drawn. Whatever its range and value, it shows
// what a scroll bar in that state shows, and a change that leaves the handle where it was
// repaints nothing.
TEST_F(RecvView, TheScrollBarShowsItsStateAndRepaintsOnlyWhenItsHandleMoves) {
    Box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // as in the window
    Box.resize(300, 200);
    Box.show();
    QApplication::processEvents();
    QScrollBar* Bar = Box.verticalScrollBar();
    QScrollBar Plain(Qt::Vertical);
    Plain.setAutoFillBackground(true);
    Plain.resize(Bar->size());
    TEventCount Paints(QEvent::Paint);
    Bar->installEventFilter(&Paints);
    struct TState {
        int Maximum;
        int Value;
        bool HandleMoves; // from the state before
    };
    // Page step 10 throughout; a handle of the least length at the top stays where it is for
    // any long range.
    const TState States[] = {
        {40, 40, true},     {40, 0, true},     {40, 40, true}, {1000, 0, true},
        {1001, 0, false},   {1003, 0, false},  {0, 0, true},   {1003, 0, true},
        {1003, 1003, true}, {1003, 500, true}, {40, 40, true}, {1000, 1000, true},
    };
    for (const TState& State : States) {
        SCOPED_TRACE("maximum " + std::to_string(State.Maximum) + ", value " +
                     std::to_string(State.Value));
        const int PaintsBefore = Paints.Count;
        for (QScrollBar* Each : {Bar, &Plain}) {
            Each->setRange(0, State.Maximum);
            Each->setPageStep(10);
            Each->setValue(State.Value);
        }
        QApplication::processEvents();
        EXPECT_EQ(Paints.Count > PaintsBefore, State.HandleMoves);
        EXPECT_EQ(Bar->grab().toImage(), Plain.grab().toImage());
    }
}

// While blocks keep coming, a request to empty the box (the text moved to the capture file) waits
// for the next block, which fills the box again without a blank box in between; after a quiet
// spell a request is otherwise carried out as soon as the window has handled what waits for it.
// Without a next block, the box is emptied all the same: when its time is up, or at once
// before anything acts on the box.
TEST_F(RecvView, WhileBlocksKeepComingTheBoxIsNotEmptiedBetweenTwoBlocks) {
    enum class TNext { LastBlock, Block, None, Flush, KeyPress };
    for (const TNext Next :
         {TNext::LastBlock, TNext::Block, TNext::None, TNext::Flush, TNext::KeyPress}) {
        SCOPED_TRACE("case " + std::to_string(static_cast<int>(Next)));
        Text = "first block\r\n";
        Request();
        PumpFor(std::chrono::milliseconds(TRecvView::QuietMs)); // the line was quiet since
        bool Emptied = false;
        const QMetaObject::Connection Watch =
            QObject::connect(Box.document(), &QTextDocument::contentsChanged,
                             [&] { Emptied = Emptied || Box.document()->isEmpty(); });
        Text.clear();
        View.ShowPrefix(0, Next != TNext::LastBlock);
        EXPECT_TRUE(View.Pending());
        QApplication::processEvents();
        EXPECT_EQ(Emptied, Next == TNext::LastBlock);
        // A second emptying while the first waits changes nothing.
        View.ShowPrefix(0, Next != TNext::LastBlock);
        switch (Next) {
        case TNext::LastBlock:
            break;
        case TNext::Block:
            Text = "second block";
            View.ShowPrefix(Text.size());
            ASSERT_TRUE(PumpUntil([&] { return !View.Pending(); }));
            EXPECT_FALSE(Emptied);
            break;
        case TNext::None:
            ASSERT_TRUE(PumpUntil([&] { return !View.Pending(); }));
            EXPECT_TRUE(Emptied);
            break;
        case TNext::Flush:
            View.Flush();
            EXPECT_TRUE(Emptied);
            break;
        case TNext::KeyPress: {
            QKeyEvent Key(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
            QApplication::sendEvent(&Box, &Key);
            EXPECT_TRUE(Emptied);
            break;
        }
        }
        ASSERT_TRUE(PumpUntil([&] { return !View.Pending(); }));
        ExpectLikeAFreshBox();
        QObject::disconnect(Watch);
    }
}

} // namespace
