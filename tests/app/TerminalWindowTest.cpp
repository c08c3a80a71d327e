// The console "终端": its button after "波形"; no tap listens until it is used; it shows the
// device's output as it is read, sends keys, keeps [Terminal] and reopens at start; and it runs
// a real bash over socat on a pseudo-terminal.

#include "CommReceiveTap.h"
#include "IniFileUnit.h"
#include "TerminalViewUnit.h"
#include "TerminalWindowUnit.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class TerminalWindow : public TWindowTest {
protected:
    TfrmTerminal& OpenTerminal() {
        Run(&TfrmMain::btnTerminalClick);
        TfrmTerminal* Term = Window->TerminalWindow();
        EXPECT_NE(Term, nullptr);
        return *Term;
    }
    static std::string ScreenText(TfrmTerminal& Term) {
        return Term.View()->VisibleText().toStdString();
    }
    static void Type(TfrmTerminal& Term, const QString& Text) {
        for (const QChar Char : Text) {
            QKeyEvent Press(QEvent::KeyPress, 0, Qt::NoModifier, QString(Char));
            QApplication::sendEvent(Term.View(), &Press);
        }
    }
    static void PressKey(TfrmTerminal& Term, int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
        QKeyEvent Press(QEvent::KeyPress, Key, Mods);
        QApplication::sendEvent(Term.View(), &Press);
    }
};

TEST_F(TerminalWindow, ButtonFollowsPlotAndNothingListensUntilUsed) {
    TPtyDevice Device;
    WriteConfig(Device.SlavePath());
    StartWindow();
    auto* Plot = Window->findChild<QToolButton*>("btnPlot");
    auto* Button = Window->findChild<QToolButton*>("btnTerminal");
    ASSERT_NE(Button, nullptr);
    EXPECT_EQ(Utf8(Button->text()), "终端");
    QToolBar* Bar = Window->ToolBar1;
    ASSERT_NE(Bar, nullptr);
    const QList<QAction*> Actions = Bar->actions();
    int PlotAt = -1;
    int TermAt = -1;
    for (int Index = 0; Index < Actions.size(); ++Index) {
        if (Bar->widgetForAction(Actions[Index]) == Plot)
            PlotAt = Index;
        if (Bar->widgetForAction(Actions[Index]) == Button)
            TermAt = Index;
    }
    EXPECT_EQ(TermAt, PlotAt + 1);
    EXPECT_FALSE(CommReceiveTapped());
    CloseWindow();
    EXPECT_EQ(TIniFile(ConfigPath).ReadString("Terminal", "Encoding", "none"), "none");
}

TEST_F(TerminalWindow, ShowsOutputAsReadSendsKeysAndReopensWithItsSettings) {
    TPtyDevice Device;
    WriteConfig(Device.SlavePath());
    StartWindow();
    TfrmTerminal& Term = OpenTerminal();
    EXPECT_TRUE(CommReceiveTapped());
    Term.cbbEncoding->setCurrentIndex(1);
    // The main window's block waits for 15 ms of quiet; the console does not.
    ASSERT_TRUE(Device.Send("\x1b[32m温度\x1b[0m 25.0℃\r\nnext"));
    ASSERT_TRUE(PumpUntil([&] { return ScreenText(Term).find("next") != std::string::npos; }));
    EXPECT_EQ(ScreenText(Term).substr(0, std::string("温度 25.0℃\nnext").size()),
              "温度 25.0℃\nnext");
    Type(Term, "ls");
    PressKey(Term, Qt::Key_Return);
    PressKey(Term, Qt::Key_Up);
    PressKey(Term, Qt::Key_C, Qt::ControlModifier);
    PressKey(Term, Qt::Key_Backspace);
    EXPECT_EQ(Device.Receive(8), "ls\r\x1b[A\x03\x7f");
    // The device asks where the cursor is: the answer goes back over the port.
    ASSERT_TRUE(Device.Send("\x1b[6n"));
    EXPECT_EQ(Device.Receive(6), "\x1b[2;5R");
    // Held, the console takes nothing (a file transfer has the port).
    Window->TerminalFeed()->SetHeld(true);
    ASSERT_TRUE(Device.Send("hidden"));
    PumpFor(100ms);
    Window->TerminalFeed()->SetHeld(false);
    EXPECT_EQ(ScreenText(Term).find("hidden"), std::string::npos);
    Term.chkTimestamps->setChecked(true);
    CloseWindow();
    EXPECT_EQ(TIniFile(ConfigPath).ReadInteger("Terminal", "Open", 0), 1);
    EXPECT_EQ(TIniFile(ConfigPath).ReadInteger("Terminal", "Encoding", 0), 1);
    StartWindow();
    ASSERT_NE(Window->TerminalWindow(), nullptr);
    EXPECT_TRUE(Window->TerminalWindow()->isVisible());
    EXPECT_EQ(Window->TerminalWindow()->cbbEncoding->currentIndex(), 1);
    EXPECT_TRUE(Window->TerminalWindow()->chkTimestamps->isChecked());
}

// A screen reader reads the visible rows through the accessible text: an ESP-IDF colour log and
// Chinese text in either encoding, each line's time in front; a tool's inserted text is typed.
TEST_F(TerminalWindow, ScreenReaderReadsTheRowsAndTypes) {
    TPtyDevice Device;
    WriteConfig(Device.SlavePath());
    StartWindow();
    TfrmTerminal& Term = OpenTerminal();
    QAccessibleInterface* Screen = QAccessible::queryAccessibleInterface(Term.View());
    ASSERT_NE(Screen, nullptr);
    EXPECT_EQ(Screen->role(), QAccessible::Terminal);
    EXPECT_FALSE(Screen->text(QAccessible::Name).isEmpty());
    QAccessibleTextInterface* Text = Screen->textInterface();
    ASSERT_NE(Text, nullptr);
    const auto ReadBack = [&] { return Text->text(0, Text->characterCount()).toStdString(); };
    struct TCase {
        int Encoding;
        std::string Bytes;
        std::string Shown;
    } Cases[] = {
        {1,
         "\x1b[0;32mI (123) boot: ESP-IDF v5.1\x1b[0m\r\n\x1b[0;31mE (130) wifi: fail\x1b[0m\r\n",
         "I (123) boot: ESP-IDF v5.1\nE (130) wifi: fail\n"},
        {1, "\xE6\xB8\xA9\xE5\xBA\xA6 25.0\xE2\x84\x83\r\n", "温度 25.0℃\n"},
        {0, "\xCE\xC2\xB6\xC8 25.0\xA1\xE6\r\n", "温度 25.0℃\n"},
    };
    for (const TCase& Case : Cases) {
        Term.Clear();
        Term.cbbEncoding->setCurrentIndex(Case.Encoding);
        ASSERT_TRUE(Device.Send(Case.Bytes));
        EXPECT_TRUE(PumpUntil([&] { return ReadBack().rfind(Case.Shown, 0) == 0; })) << ReadBack();
        // One line a row, blank rows kept.
        const std::string All = ReadBack();
        const int Rows = Term.View()->height() / Term.View()->CellSize().height();
        EXPECT_EQ(std::count(All.begin(), All.end(), '\n'), Rows - 1);
    }
    int Start = 0;
    int End = 0;
    EXPECT_EQ(Text->textAtOffset(1, QAccessible::LineBoundary, &Start, &End).toStdString(),
              "温度 25.0℃");
    EXPECT_EQ(Text->cursorPosition(), Text->text(0, -1).indexOf(QLatin1Char('\n')) + 1);
    Term.chkTimestamps->setChecked(true);
    const std::string Timed = ReadBack();
    ASSERT_GT(Timed.size(), 13u);
    EXPECT_EQ(Timed[2], ':');
    EXPECT_EQ(Timed.substr(13, std::string("温度").size()), "温度");
    Screen->editableTextInterface()->insertText(0, QStringLiteral("ok"));
    EXPECT_EQ(Device.Receive(2), "ok");
}

// Find marks the hits and goes through them; export writes plain text; "记录到文件" appends each
// line once it ends, with its date and time, through the traffic log's writer.
TEST_F(TerminalWindow, FindsExportsAndLogsLines) {
    TPtyDevice Device;
    WriteConfig(Device.SlavePath());
    StartWindow();
    TfrmTerminal& Term = OpenTerminal();
    const std::string LogFile = Path("console.log");
    const std::string ExportFile = Path("export.txt");
    Term.ChooseLogFile = [&](QWidget*) { return QString::fromStdString(LogFile); };
    Term.ChooseExportFile = [&](QWidget*) { return QString::fromStdString(ExportFile); };
    Term.chkLog->setChecked(true);
    ASSERT_TRUE(Term.Logging());
    ASSERT_TRUE(Device.Send("\x1b[31mboot ok\x1b[0m\r\nError one\r\nerror two\r\npart"));
    ASSERT_TRUE(PumpUntil([&] { return ScreenText(Term).find("part") != std::string::npos; }));
    Term.edtFind->setText(QStringLiteral("error"));
    Term.chkIgnoreCase->setChecked(true);
    Run(&TfrmMain::btnTerminalClick); // raised, not made anew
    Term.btnFindClick(Term.btnFind);
    ASSERT_EQ(Term.Hits().size(), 2u);
    const int First = Term.CurrentHit();
    EXPECT_TRUE(Term.FindNext(false));
    EXPECT_NE(Term.CurrentHit(), First);
    EXPECT_NE(Utf8(Term.lblStatus->text()).find("/ 2"), std::string::npos);
    Term.btnExportClick(Term.btnExport);
    const std::string Exported = ReadFile(ExportFile);
    EXPECT_EQ(Exported.substr(0, 33), "boot ok\nError one\nerror two\npart\n");
    EXPECT_EQ(Exported.find('\x1b'), std::string::npos);
    Term.Log()->Flush();
    const std::string Logged = ReadFile(LogFile);
    // Three lines ended; "part" has not.
    ASSERT_EQ(std::count(Logged.begin(), Logged.end(), '\n'), 3) << Logged;
    EXPECT_EQ(Logged.substr(23, 9), " boot ok\n");
    EXPECT_EQ(Logged[4], '-');
    EXPECT_EQ(Logged.find("part"), std::string::npos);
    Term.chkLog->setChecked(false);
    EXPECT_FALSE(Term.Logging());
}

// The line box sends the line with the main window's ending and walks the lines sent; local echo
// shows what is typed; a paste of several lines asks first and goes out with CR line ends.
TEST_F(TerminalWindow, LineModeEchoAndPaste) {
    TPtyDevice Device;
    WriteConfig(Device.SlavePath());
    StartWindow();
    TfrmTerminal& Term = OpenTerminal();
    Term.NewLine = [] { return std::string("\r\n"); };
    Term.chkLineMode->setChecked(true);
    EXPECT_TRUE(Term.edtLine->isVisible());
    for (const char* Line : {"AT", "ATI"}) {
        Term.edtLine->setText(QString::fromLatin1(Line));
        Term.edtLineReturn(Term.edtLine);
    }
    EXPECT_EQ(Device.Receive(9), "AT\r\nATI\r\n");
    QKeyEvent Up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(Term.edtLine, &Up);
    EXPECT_EQ(Term.edtLine->text().toStdString(), "ATI");
    QApplication::sendEvent(Term.edtLine, &Up);
    EXPECT_EQ(Term.edtLine->text().toStdString(), "AT");
    EXPECT_EQ(Term.History(), (std::vector<std::string>{"AT", "ATI"}));

    Term.chkLineMode->setChecked(false);
    Term.chkLocalEcho->setChecked(true);
    Type(Term, "xy");
    EXPECT_NE(ScreenText(Term).find("xy"), std::string::npos);
    EXPECT_EQ(Device.Receive(2), "xy");

    int Asked = 0;
    Term.ConfirmPaste = [&](QWidget*, int Lines) {
        Asked = Lines;
        return false;
    };
    Term.Paste(QStringLiteral("ls\nrm -rf x\n"));
    EXPECT_EQ(Asked, 2);
    EXPECT_EQ(Device.ReceiveWithin(50ms), "");
    Term.ConfirmPaste = [](QWidget*, int) { return true; };
    Term.Paste(QStringLiteral("ls\r\npwd"));
    EXPECT_EQ(Device.Receive(6), "ls\rpwd");
    Term.Paste(QStringLiteral("one line"));
    EXPECT_EQ(Device.Receive(8), "one line");
}

// A real shell on a pseudo-terminal that socat makes: the prompt, a command typed, colours.
TEST_F(TerminalWindow, RunsBashOverSocat) {
    if (access("/usr/bin/socat", X_OK) != 0 || access("/bin/bash", X_OK) != 0)
        GTEST_SKIP() << "socat or bash missing";
    const std::string Link = Path("ttyBash");
    const pid_t Socat = fork();
    ASSERT_GE(Socat, 0);
    if (Socat == 0) {
        setenv("PS1", "bash$ ", 1);
        setenv("TERM", "xterm", 1);
        const std::string Pty = "PTY,link=" + Link + ",raw,echo=0";
        execl("/usr/bin/socat", "socat", Pty.c_str(),
              "EXEC:bash --norc --noprofile -i,pty,setsid,ctty,stderr",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const bool Made = PumpUntil([&] { return access(Link.c_str(), F_OK) == 0; }, 5s);
    if (Made) {
        WriteConfig(Link, 115200);
        StartWindow();
        TfrmTerminal& Term = OpenTerminal();
        Term.cbbEncoding->setCurrentIndex(1);
        PressKey(Term, Qt::Key_Return);
        EXPECT_TRUE(PumpUntil([&] { return ScreenText(Term).find("bash$") != std::string::npos; }));
        Type(Term, "echo h''i");
        PressKey(Term, Qt::Key_Return);
        EXPECT_TRUE(
            PumpUntil([&] { return ScreenText(Term).find("\nhi\n") != std::string::npos; }));
        Type(Term, "printf '\\033[31mRED\\033[0m\\033[3;10HXY\\n'");
        PressKey(Term, Qt::Key_Return);
        EXPECT_TRUE(PumpUntil([&] { return ScreenText(Term).find("RED") != std::string::npos; }));
        PumpFor(100ms);
        const std::string Screen = ScreenText(Term);
        // Row 3, column 10, as xterm puts it; "RED" in red.
        const QStringList Rows = Term.View()->VisibleText().split(QLatin1Char('\n'));
        ASSERT_GT(Rows.size(), 2);
        EXPECT_EQ(Rows[2].mid(9, 2).toStdString(), "XY") << Screen;
        const int64_t RedLine = [&] {
            for (int64_t Line = Term.Term().LineCount() - 1; Line >= 0; --Line) {
                if (Term.Term().LineText(Line).rfind("RED", 0) == 0)
                    return Line;
            }
            return int64_t{-1};
        }();
        ASSERT_GE(RedLine, 0) << Screen;
        std::vector<TTermCell> Cells;
        Term.Term().LineCells(RedLine, Cells);
        ASSERT_NE(Cells[0].Fg, DefaultColour);
        EXPECT_GT(Cells[0].Fg >> 16, (Cells[0].Fg >> 8) & 0xFF); // red, not green
        Type(Term, "clear");
        PressKey(Term, Qt::Key_Return);
        EXPECT_TRUE(PumpUntil([&] { return ScreenText(Term).find("RED") == std::string::npos; }))
            << ScreenText(Term);
        CloseWindow();
    }
    kill(Socat, SIGTERM);
    int Status = 0;
    waitpid(Socat, &Status, 0);
    ASSERT_TRUE(Made) << "socat made no pseudo-terminal";
}

// A screen that scrolls as a whole moves the pixels already drawn and paints only its new rows.
// What shows (the window's backing store) must be what a full redraw of the view paints, after
// single and multiple scrolls, edits before a scroll, a scroll that leaves the cursor, a scroll
// region, colours and wide characters, with and without the time column.
TEST(TerminalView, ScrolledPictureIsWhatAFullRedrawPaints) {
    for (const bool Times : {false, true}) {
        SCOPED_TRACE(Times ? "with times" : "without times");
        TTermEmulator Term(24, 80);
        QScrollBar Bar;
        TTerminalView View(Term, &Bar);
        View.SetTimestamps(Times);
        View.resize(View.CellSize().width() * (80 + (Times ? 13 : 0)),
                    View.CellSize().height() * 24 + 5);
        View.show();
        ASSERT_TRUE(PumpUntil([&] { return View.Paints() > 0; }));
        int64_t Time = 1'700'000'000'000'000'000;
        const int RowArea = View.width() * View.CellSize().height();
        // One frame: the bytes fed, then drawn; the picture shown against a full redraw, and
        // how many rows' worth of pixels the frame painted.
        const auto Frame = [&](const std::string& Bytes) {
            const uint64_t Paints = View.Paints();
            const uint64_t Area = View.PaintedArea();
            Term.Feed(Bytes, Time += 1'000'000);
            View.OutputChanged();
            EXPECT_TRUE(PumpUntil([&] { return View.Paints() > Paints; }));
            const double Rows = static_cast<double>(View.PaintedArea() - Area) / RowArea;
            const QImage Shown = View.screen()
                                     ->grabWindow(View.winId())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            const QImage Full = View.grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(Shown.size(), Full.size());
            EXPECT_TRUE(Shown == Full) << "after " << testing::PrintToString(Bytes);
            return Rows;
        };
        std::string Lines;
        for (int Line = 0; Line < 30; ++Line)
            Lines += "\x1b[0;3" + std::to_string(1 + Line % 6) + "mI (" + std::to_string(Line) +
                     ") boot: 温度 25.0℃\x1b[0m\r\n";
        Frame(Lines);
        for (int Line = 0; Line < 6; ++Line) {
            const double Rows =
                Frame("\x1b[0;32mI (" + std::to_string(Line) + ") wifi: connected\x1b[0m\r\n");
            EXPECT_LE(Rows, 3.0) << "a scroll by one row painted the screen again";
        }
        Frame("\x1b[5;3H\x1b[7mEDIT\x1b[0m\x1b[24;1H");
        Frame("\x1b[10;1HX\x1b[24;1Ha\r\nb\r\nc\r\n");
        EXPECT_LE(Frame("d\r\ne\r\nf\r\n"), 5.0) << "a scroll by three rows painted the screen";
        Frame("\x1b[12;5H\x1b[2S");
        Frame("\x1b[2S"); // the cursor stays, the pixels under it move
        Frame("\x1b[5;10r\x1b[10;1H\n\n\x1b[r\x1b[24;1Hend");
        Frame("\r\n宽字符\x1b[41m red \x1b[0m\r\n");
    }
}

} // namespace
