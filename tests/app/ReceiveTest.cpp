// The receive display, the capture file and the receive-side commands.

#include "CodePageUnit.h"
#include "CommThreadLink.h"
#include "ConvertUnit.h"
#include "ErrorBoxUnit.h"
#include "FileSizeLimit.h"
#include "PortStateUnit.h"
#include "RadioGroupUnit.h"
#include "ReadThread.h"
#include "RecvViewUnit.h"
#include "StatusTextUnit.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Characters = 0;
constexpr int Hex = 1;

// Blocks of Bytes bytes, each 0x5A, in hexadecimal with blanks: three characters a byte.
std::string Block(size_t Bytes) {
    return std::string(Bytes, '\x5A');
}
std::string HexText(size_t Bytes, const char* Pair = "5A ") {
    std::string Text;
    for (size_t I = 0; I < Bytes; ++I)
        Text += Pair;
    return Text;
}

// A window with no port, for feeding blocks straight to DataNotify.
class ReceiveTest : public TWindowTest {
protected:
    void SetUp() override {
        TWindowTest::SetUp();
        WriteConfig(Path("no-port"));
        StartWindow();
    }
    std::string Box() const { return Utf8(Window->mmoRecv->toPlainText()); }
    std::string Capture() const { return ReadFile(Path("Tmp.txt")); }
};

TEST_F(TWindowTest, BytesFromTheDeviceShowInBothModes) {
    TPtyDevice Device;
    ASSERT_TRUE(Device.Valid());
    WriteConfig(Device.SlavePath());
    TfrmMain& W = StartWindow();
    ASSERT_EQ(Utf8(W.btnOpen->text()), "关闭");

    Device.Send("\x41\x42\xFF");
    ASSERT_TRUE(PumpUntil([&] { return W.RecvCount == 3 && !W.RecvViewPending(); }));
    EXPECT_EQ(Utf8(W.mmoRecv->toPlainText()), "41 42 FF ");
    EXPECT_EQ(Panel(1), "接收字节数：3");

    W.btnClear->click();
    W.rgRecv->SetItemIndex(Characters);
    Device.Send("OK\xD6\xD0");
    ASSERT_TRUE(PumpUntil([&] { return W.RecvCount == 7 && !W.RecvViewPending(); }));
    EXPECT_EQ(Utf8(W.mmoRecv->toPlainText()), "OK中");
    EXPECT_EQ(W.RecvText, "OK\xD6\xD0");
    EXPECT_EQ(Panel(1), "接收字节数：7");
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(TWindowTest, CaptureFailureFromTheDeviceReachesTheErrorBoxOnce) {
    TPtyDevice Device;
    ASSERT_TRUE(Device.Valid());
    WriteConfig(Device.SlavePath());
    TfrmMain& W = StartWindow();
    ASSERT_EQ(Utf8(W.btnOpen->text()), "关闭");
    // 1500 bytes make 4500 characters: the move is tried, and Tmp.txt does not exist.
    for (int Part = 0; Part < 3; ++Part) {
        Device.Send(std::string(500, '\x33'));
        PumpFor(30ms);
    }
    ASSERT_TRUE(PumpUntil([&] { return W.RecvCount == 1500; }));
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].startsWith(QStringLiteral("Cannot open file")));
    EXPECT_EQ(W.RecvText, HexText(1500, "33 "));
}

// Runs Check on its own thread when another thread posts it a bare event. Check is set before
// that thread starts, so nothing passes between the threads but the event itself: a function
// made on the posting thread would reach this one through Qt's queue, whose lock
// ThreadSanitizer cannot see.
class TPostedCheck : public QObject {
public:
    explicit TPostedCheck(std::function<void()> Check) : FCheck(std::move(Check)) {}
    void PostFromAnyThread() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }

protected:
    bool event(QEvent* Event) override {
        if (Event->type() != QEvent::User)
            return QObject::event(Event);
        FCheck();
        return true;
    }

private:
    std::function<void()> FCheck;
};

// The real error box of a failed move runs an event loop of its own that sleeps until an event
// comes (no timer runs in it). Blocks that arrive while it is open are still counted and kept:
// a short block, which wakes the window at once, and two full blocks, which the read thread holds
// back to hand over together and then hands over itself once the line is quiet. Each look at the
// count is the first event the box gets after those blocks.
TEST_F(TWindowTest, BlocksBehindTheCaptureErrorBoxAreCountedWhileItIsOpen) {
    TPtyDevice Device;
    ASSERT_TRUE(Device.Valid());
    WriteConfig(Device.SlavePath());
    TfrmMain& W = StartWindow();
    ASSERT_EQ(Utf8(W.btnOpen->text()), "关闭");
    SetErrorBoxHook(nullptr); // the real box; Tmp.txt does not exist

    const uint64_t ReadBefore = CommBytesRead.load();
    std::atomic<bool> BoxWasOpen{false};
    std::atomic<int64_t> CountAfterShort{-1};
    std::atomic<int64_t> CountAfterFull{-1};
    TPostedCheck LookAfterShort([&] { CountAfterShort = W.RecvCount; });
    TPostedCheck LookAfterFull([&] {
        CountAfterFull = W.RecvCount;
        if (QWidget* Box = QApplication::activeModalWidget()) {
            BoxWasOpen = qobject_cast<QMessageBox*>(Box) != nullptr;
            Box->close();
        }
    });
    const size_t Full = 2 * TReadThread::ReadBufferSize;
    std::thread Sender([&] {
        const auto SendAndWait = [&](const std::string& Bytes, uint64_t ReadInAll) {
            Device.Send(Bytes);
            while (CommBytesRead.load() < ReadBefore + ReadInAll)
                std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(300ms); // the box is up and its loop asleep
        };
        // 1500 bytes make 4500 characters: the move is tried and the box shows.
        SendAndWait(std::string(1500, '\x33'), 1500);
        SendAndWait(std::string(10, '\x34'), 1510);
        LookAfterShort.PostFromAnyThread();
        SendAndWait(std::string(Full, '\x35'), 1510 + Full);
        LookAfterFull.PostFromAnyThread();
    });
    const bool Checked = PumpUntil([&] { return CountAfterFull.load() >= 0; }, 20s);
    Sender.join();
    ASSERT_TRUE(Checked);
    ASSERT_TRUE(BoxWasOpen) << "the error box was not open when the count was looked at";
    EXPECT_EQ(CountAfterShort.load(), 1510);
    EXPECT_EQ(CountAfterFull.load(), static_cast<int64_t>(1510 + Full));
    EXPECT_TRUE(W.RecvText == HexText(1500, "33 ") + HexText(10, "34 ") + HexText(Full, "35 "))
        << W.RecvText.size();
}

TEST_F(ReceiveTest, OptionsAreReadForEveryBlock) {
    Notify("\x01\xAB");
    Window->chkWithSpace->setChecked(false);
    Notify("\x01\xAB");
    Window->rgRecv->SetItemIndex(Characters);
    Notify("xy");
    EXPECT_EQ(Window->RecvText, "01 AB 01ABxy");
    EXPECT_EQ(Box(), "01 AB 01ABxy");
    EXPECT_EQ(Window->RecvCount, 6);
}

TEST_F(ReceiveTest, CharacterSplitOverTwoBlocksShowsWhole) {
    Window->rgRecv->SetItemIndex(Characters);
    Notify("a\xD6");
    Notify("\xD0"
           "b");
    EXPECT_EQ(Box(), "a中b");
}

TEST_F(ReceiveTest, ZeroByteEndsTheShownTextButIsKept) {
    Window->rgRecv->SetItemIndex(Characters);
    Notify(std::string("AB\0CD", 5));
    EXPECT_EQ(Box(), "AB");
    EXPECT_EQ(Window->RecvText, std::string("AB\0CD", 5));
    EXPECT_EQ(Window->RecvCount, 5);
}

TEST_F(ReceiveTest, InvalidGbkShowsReplacementButIsKept) {
    Window->rgRecv->SetItemIndex(Characters);
    Notify("A\x80\xFF"
           "B");
    EXPECT_EQ(Window->RecvText, "A\x80\xFF"
                                "B");
    const QString Shown = Window->mmoRecv->toPlainText();
    EXPECT_TRUE(Shown.startsWith('A'));
    EXPECT_TRUE(Shown.endsWith('B'));
    EXPECT_TRUE(Shown.contains(QChar(0xFFFD)));
}

TEST_F(ReceiveTest, TextMovesToTheCaptureFileFrom4096Characters) {
    struct TCase {
        const char* What;
        size_t First; // bytes of the first block, hexadecimal with blanks
        size_t Second;
        bool Moved;
    };
    const TCase Cases[] = {
        {"4092 + 3 = 4095 stays shown", 1364, 1, false},
        {"4092 + 6 = 4098 moves", 1364, 2, true},
        {"4095 + 3 = 4098 moves", 1365, 1, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        WriteFile(Path("Tmp.txt"), "old|");
        Window->btnClear->click();
        Notify(Block(Case.First));
        EXPECT_EQ(Box(), HexText(Case.First));
        Notify(Block(Case.Second));
        const std::string All = HexText(Case.First + Case.Second);
        if (Case.Moved) {
            EXPECT_EQ(Capture(), "old|" + All);
            EXPECT_EQ(Window->RecvText, "");
            EXPECT_EQ(Box(), "");
        } else {
            EXPECT_EQ(Capture(), "old|");
            EXPECT_EQ(Window->RecvText, All);
            EXPECT_EQ(Box(), All);
        }
    }
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(ReceiveTest, CharacterModeMovesRawBytesAtExactly4096) {
    Run(&TfrmMain::btnClearFileClick);
    Window->rgRecv->SetItemIndex(Characters);
    std::string Bytes(4096, 'x');
    Bytes[10] = '\0';
    Bytes[11] = '\xFF';
    Notify(Bytes.substr(0, 4095));
    EXPECT_EQ(Capture(), "");
    Notify(Bytes.substr(4095));
    EXPECT_EQ(Capture(), Bytes);
    EXPECT_EQ(Box(), "");
    Notify("y");
    EXPECT_EQ(Box(), "y");
}

TEST_F(ReceiveTest, MissingCaptureFileKeepsTheDataUntilClearFile) {
    Notify(Block(1366));
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors[0], QString::fromStdString("Cannot open file \"" + Path("Tmp.txt") +
                                                "\". No such file or directory."));
    EXPECT_FALSE(Exists(Path("Tmp.txt")));
    EXPECT_EQ(Window->RecvText, HexText(1366));

    // Still missing: counted and kept, not reported again.
    Notify(Block(1));
    EXPECT_EQ(Errors.size(), 1);
    EXPECT_EQ(Window->RecvText, HexText(1367));
    EXPECT_EQ(Window->RecvCount, 1367);

    Window->btnClearFile->click();
    EXPECT_EQ(Capture(), "");
    Notify(Block(1));
    EXPECT_EQ(Capture(), HexText(1368));
    EXPECT_EQ(Window->RecvText, "");

    // After a move succeeded, a new failure is reported again.
    std::remove(Path("Tmp.txt").c_str());
    Notify(Block(1366));
    EXPECT_EQ(Errors.size(), 2);
}

// Without a capture file the kept text stays within its bound: the oldest text goes, and panel
// 0's tooltip says how much, until a move succeeds again. (The bound is 64 MiB; a small one
// here, as tests may set it.)
TEST_F(ReceiveTest, WithoutACaptureFileTheKeptTextIsBoundedAndTheDropIsTold) {
    Window->MostKeptRecvText = 30000;
    auto Tip = [this] { return Utf8(PlainToolTip(StatusPanel(Window->statHint, 0))); };
    const std::string Said = Tip();
    for (int Index = 0; Index < 12; ++Index)
        Notify(Block(1000)); // 3000 characters each: 36000 in all
    ASSERT_EQ(Errors.size(), 1) << "one error box, as before";
    EXPECT_LE(Window->RecvText.size(), 30000u);
    EXPECT_GE(Window->RecvText.size(), 30000u - Window->MostKeptRecvText / 64 - 3000);
    const size_t Dropped = 36000 - Window->RecvText.size();
    EXPECT_EQ(Window->RecvCount, 12000) << "every byte is counted";
    EXPECT_TRUE(std::string(HexText(12000)).ends_with(Window->RecvText)) << "the newest text stays";
    EXPECT_EQ(Tip(),
              Said + "\n捕获文件无法打开，已丢弃最早的 " + std::to_string(Dropped) + " 字节");

    Window->btnClearFile->click();
    Notify(Block(1));
    EXPECT_EQ(Window->RecvText, "");
    EXPECT_EQ(Tip(), Said) << "the file works again";
}

TEST_F(ReceiveTest, FailedWriteToTheCaptureFileKeepsEverything) {
    WriteFile(Path("Tmp.txt"), "old|");
    {
        TFileSizeLimit Limit(1000);
        Notify(Block(1366));
        Notify(Block(1)); // fails again, not reported twice
    }
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors[0], QString::fromStdString("Cannot write file \"" + Path("Tmp.txt") +
                                                "\". File too large."));
    EXPECT_EQ(Capture(), "old|");
    EXPECT_EQ(Window->RecvText, HexText(1367));

    Notify(Block(1));
    EXPECT_EQ(Capture(), "old|" + HexText(1368));
    EXPECT_EQ(Window->RecvText, "");
}

TEST_F(ReceiveTest, ClearCommandsLeaveWhatTheyShould) {
    WriteFile(Path("Tmp.txt"), "kept");
    Notify("\x01\x02");
    Window->btnClear->click();
    EXPECT_EQ(Box(), "");
    EXPECT_EQ(Window->RecvText, "");
    EXPECT_EQ(Window->RecvCount, 2);
    EXPECT_EQ(Panel(1), "接收字节数：2");
    EXPECT_EQ(Capture(), "kept");

    Notify("\x03");
    Window->btnClearFile->click();
    EXPECT_TRUE(Exists(Path("Tmp.txt")));
    EXPECT_EQ(Capture(), "");
    EXPECT_EQ(Window->RecvText, "03 ");
    EXPECT_EQ(Box(), "03 ");
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(ReceiveTest, CutCopyPasteWorkOnTheBoxOnly) {
    Notify("\x0A\x0B");
    QTextCursor Cursor = Window->mmoRecv->textCursor();
    Cursor.setPosition(0);
    Cursor.setPosition(3, QTextCursor::KeepAnchor);
    Window->mmoRecv->setTextCursor(Cursor);
    Window->mniCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("0A "));
    Window->mniCut->trigger();
    EXPECT_EQ(Box(), "0B ");
    Cursor = Window->mmoRecv->textCursor();
    Cursor.movePosition(QTextCursor::End);
    Window->mmoRecv->setTextCursor(Cursor);
    Window->mniPaste->trigger();
    EXPECT_EQ(Box(), "0B 0A ");
    EXPECT_EQ(Window->RecvText, "0A 0B ");
    // The next block shows RecvText again.
    Notify("\x0C");
    EXPECT_EQ(Box(), "0A 0B 0C ");
}

// The receive rules applied block by block, as the window must have applied them once it has
// handled a burst: the text still held and what went to the capture file.
struct TRuleModel {
    std::string Text;
    std::string Moved;
    void Receive(const std::string& Bytes, bool Hex) {
        Text += Hex ? BytesToHex(TBytes(Bytes.begin(), Bytes.end()), true) : Bytes;
        if (Text.size() >= 4096) {
            Moved += Text;
            Text.clear();
        }
    }
    // What the box shows: the text up to its first zero byte.
    std::string Shown() const { return GbkToUtf8(Text.substr(0, Text.find('\0'))); }
};

// Blocks that arrive faster than the screen is updated are handled back to back: the box is
// brought up to date once the window has handled them, and then shows exactly what the rules
// say after the last block.
TEST_F(ReceiveTest, BoxShowsWhatTheRulesSayAfterABurstOfBlocks) {
    struct TCase {
        const char* What;
        bool Hex;
        std::vector<std::string> Blocks;
    };
    std::vector<std::string> UpToAMove(40, std::string(33, '\x11')); // 40 x 99 = 3960 characters
    UpToAMove.push_back(std::string(46, '\x22'));                    // 4098: moved, box empty
    std::vector<std::string> MoveThenMore = UpToAMove;
    MoveThenMore.push_back("\x01\x02");
    std::vector<std::string> ZeroByte(30, "line of text\n");
    ZeroByte.push_back(std::string("before\0after", 13));
    ZeroByte.push_back("more");
    std::vector<std::string> SplitCharacter(100, "abc");
    SplitCharacter.push_back("x\xD6");
    SplitCharacter.push_back("\xD0y");
    std::vector<std::string> CharactersPastAMove(3, std::string(1500, 'q'));
    CharactersPastAMove.push_back("\xB9\xFA");
    const TCase Cases[] = {
        {"hex blocks ending in a move", true, UpToAMove},
        {"hex blocks after a move", true, MoveThenMore},
        {"characters with a zero byte", false, ZeroByte},
        {"a character split over the last two blocks", false, SplitCharacter},
        {"characters moved, then a Chinese character", false, CharactersPastAMove},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        WriteFile(Path("Tmp.txt"), "");
        Window->btnClear->click();
        Window->rgRecv->SetItemIndex(Case.Hex ? Hex : Characters);
        Notify("\x41\x42");
        TRuleModel Rules;
        Rules.Receive("\x41\x42", Case.Hex);
        // The user edits the box between blocks; the next block replaces the edit.
        Window->mmoRecv->insertPlainText(QStringLiteral("typed by hand"));
        for (const std::string& Bytes : Case.Blocks) {
            Deliver(Bytes);
            Rules.Receive(Bytes, Case.Hex);
        }
        ASSERT_TRUE(WaitForReceiveBox());
        EXPECT_EQ(Box(), Rules.Shown());
        EXPECT_EQ(Window->RecvText, Rules.Text);
        EXPECT_EQ(Capture(), Rules.Moved);
    }
    EXPECT_TRUE(Errors.isEmpty());
}

// A move that fails shows nothing new: the box keeps the text of the last block shown, also
// when that block's update was still waiting.
// A block that fills the read buffer (2048 bytes) has more right behind it: when it moves the
// text to the capture file, the box keeps the last text until the next block fills it again,
// and is emptied only when no block comes. After a shorter block that moves the text, the box
// is emptied as soon as the window has handled what waits for it.
TEST_F(ReceiveTest, AFullBlockThatMovesTheTextLeavesTheBoxToTheNextBlock) {
    Window->rgRecv->SetItemIndex(Characters);
    const std::string Full(2048, 'F');
    struct TCase {
        const char* What;
        std::string Moving; // the block that makes the text reach 4096 bytes
        std::string Next;   // the block after it; none when empty
        bool EmptiedAtOnce;
        bool EmptiedBetween;
    };
    const TCase Cases[] = {
        {"a full block, then more", Full, "next", false, false},
        {"a full block, then the line goes quiet", Full, "", false, true},
        {"a shorter block, then more", std::string(2047, 'S'), "next", true, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        Run(&TfrmMain::btnClearFileClick);
        Window->btnClear->click();
        const std::string First(4096 - Case.Moving.size(), 'a');
        Notify(First);
        PumpFor(std::chrono::milliseconds(TRecvView::QuietMs)); // the line was quiet since
        bool Emptied = false;
        const QMetaObject::Connection Watch =
            QObject::connect(Window->mmoRecv->document(), &QTextDocument::contentsChanged,
                             [&] { Emptied = Emptied || Window->mmoRecv->document()->isEmpty(); });
        Deliver(Case.Moving);
        QApplication::processEvents();
        EXPECT_EQ(Emptied, Case.EmptiedAtOnce);
        if (!Case.Next.empty())
            Deliver(Case.Next);
        ASSERT_TRUE(WaitForReceiveBox());
        QObject::disconnect(Watch);
        EXPECT_EQ(Emptied, Case.EmptiedBetween);
        EXPECT_EQ(Capture(), First + Case.Moving);
        EXPECT_EQ(Window->RecvText, Case.Next);
        EXPECT_EQ(Box(), Case.Next);
    }
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(ReceiveTest, FailedMoveInABurstLeavesTheBoxAtTheLastShownBlock) {
    Deliver(Block(1000)); // 3000 characters, to be shown
    Deliver(Block(1000)); // 6000: the move fails, Tmp.txt is missing
    Deliver(Block(1));
    ASSERT_TRUE(WaitForReceiveBox());
    EXPECT_EQ(Box(), HexText(1000));
    EXPECT_EQ(Window->RecvText, HexText(2001));
    EXPECT_EQ(Errors.size(), 1);
}

// Typing into the box while its update is still waiting acts on the text the rules say it
// shows; the next block replaces the edit again.
TEST_F(ReceiveTest, KeyWhileAnUpdateWaitsActsOnTheUpToDateBox) {
    Window->rgRecv->SetItemIndex(Characters);
    Notify("first ");
    Deliver("second");
    ASSERT_TRUE(Window->RecvViewPending());
    QKeyEvent Key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(Window->mmoRecv, &Key);
    const std::string Edited = Box();
    EXPECT_TRUE(Edited == "xfirst second" || Edited == "first secondx") << Edited;
    Notify("!");
    EXPECT_EQ(Box(), "first second!");
}

// The window fed by a device as fast as the pseudo-terminal goes: every byte is either in the
// capture file or still held, in order, and the box shows what is held.
TEST_F(TWindowTest, EveryByteOfAFastStreamIsAccountedFor) {
    TPtyDevice Device;
    ASSERT_TRUE(Device.Valid());
    WriteConfig(Device.SlavePath());
    WriteFile(Path("Tmp.txt"), "");
    TfrmMain& W = StartWindow();
    ASSERT_EQ(Utf8(W.btnOpen->text()), "关闭");
    W.rgRecv->SetItemIndex(Characters);
    std::string Sent;
    for (int Line = 0; Sent.size() < 200000; ++Line)
        Sent += "line " + std::to_string(Line) + " of the device's log\r\n";
    ASSERT_TRUE(Device.Send(Sent, 60s));
    ASSERT_TRUE(PumpUntil(
        [&] { return W.RecvCount == static_cast<int64_t>(Sent.size()) && !W.RecvViewPending(); }));
    EXPECT_EQ(ReadFile(Path("Tmp.txt")) + W.RecvText, Sent);
    EXPECT_LT(W.RecvText.size(), 4096u);
    QPlainTextEdit Shown; // the held text as the box shows it
    Shown.setPlainText(QString::fromStdString(GbkToUtf8(W.RecvText)));
    EXPECT_EQ(W.mmoRecv->toPlainText(), Shown.toPlainText());
    EXPECT_TRUE(Errors.isEmpty());
}

// At high rates the capture file stays open from one move to the next until the window has
// handled the blocks waiting for it. The pixel plot, which locks the file for itself, still finds
// it free at once, and once the window is idle nothing holds it.
TEST_F(ReceiveTest, CaptureFileIsFreeForThePlotAtOnceAndForOthersWhenIdle) {
    WriteFile(Path("Tmp.txt"), "");
    Window->lbledtBmpHeight->setText(QStringLiteral("0")); // opens and locks it, draws nothing
    Deliver(std::string(1400, 'Z'));                       // 4200 characters: moved
    ASSERT_EQ(Capture(), HexText(1400));
    Run(&TfrmMain::btnBmpDrawClick);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();

    Deliver(std::string(1400, 'Z'));
    ASSERT_EQ(Capture(), HexText(2800));
    const int Other = open(Path("Tmp.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Other, 0);
    EXPECT_TRUE(PumpUntil([&] { return flock(Other, LOCK_EX | LOCK_NB) == 0; }));
    close(Other);
}

} // namespace
