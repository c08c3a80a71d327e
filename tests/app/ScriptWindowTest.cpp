// The window "脚本" over the main window's port: a script talks to a device on a
// pseudo-terminal through the window's port and shows in its controls and record; a runaway
// script is stopped while the window goes on; the editor's file is kept for the next start and
// never run by itself; --script runs a file at start.

#include "CodePageUnit.h"
#include "IniFileUnit.h"
#include "ScriptWindowUnit.h"
#include "TrafficRecorderUnit.h"
#include "TrafficTapUnit.h"
#include "WaveFeedUnit.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs scripts from the script window's editor against a real main window, mostly by pressing its
// buttons. Each test starts a run, pumps the event loop until the engine is no longer running,
// then reads the output pane, the state label and, where a device or note is involved, the
// pseudo-terminal and the recorder. The fixture owns that recorder and lends it to the program
// through the global pointer for the length of one test.
class ScriptWindow : public TWindowTest {
protected:
    void SetUp() override {
        TWindowTest::SetUp();
        TrafficRecorder = &Recorder;
    }
    void TearDown() override {
        TWindowTest::TearDown();
        // Cleared only after the base teardown, so code running during it still finds a recorder,
        // and before the member is destroyed, so the pointer never dangles.
        TrafficRecorder = nullptr;
    }
    TfrmScript& OpenScript() {
        Run(&TfrmMain::btnScriptClick);
        TfrmScript* Script = Window->ScriptWindow();
        EXPECT_NE(Script, nullptr);
        return *Script;
    }
    // Also true before a first run, so waiting on it means something only after a run has been
    // started.
    static bool Ended(TfrmScript& Script) { return !Script.Engine().Running(); }
    static std::string Output(TfrmScript& Script) { return Utf8(Script.mmoOutput->toPlainText()); }

    TTrafficRecorder Recorder;
    // Built from Recorder, so it must stay declared after it; members are destroyed in reverse
    // order.
    TTrafficTap Tap{Recorder};
};

TEST_F(ScriptWindow, AScriptTalksThroughTheWindowsPortAndShowsThere) {
    TPtyDevice Device;
    WriteConfig(Device.SlavePath());
    StartWindow();
    TfrmScript& Script = OpenScript();
    EXPECT_TRUE(Script.isVisible());
    EXPECT_EQ(Utf8(Script.windowTitle()), "脚本");
    EXPECT_FALSE(Script.btnStop->isEnabled());
    // The raw string leaves \r for Lua to interpret, so send passes three bytes: A, T and CR. In
    // Lua 0 counts as true, so the last line exits with 0 when an answer came and 1 when it is
    // nil.
    Script.edtScript->setPlainText(QStringLiteral(R"(
        send("AT\r")
        local answer = expect("OK", 3000)
        print("got", answer)
        dtr(false)
        note("测试完成")
        plot(1, 42)
        exit(answer and 0 or 1)
    )"));
    Script.btnRun->click();
    EXPECT_TRUE(Script.btnStop->isEnabled());
    EXPECT_EQ(Device.Receive(3), "AT\r");
    ASSERT_TRUE(Device.Send("\r\nOK\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return Ended(Script); }));
    // The answer includes what came before the match: CR LF, then OK. The CR LF after OK is not
    // part of it; the final line break is print's own.
    EXPECT_EQ(Output(Script), "got\t\nOK\n"); // the pane shows CR LF as one line break
    EXPECT_EQ(Utf8(Script.lblState->text()), "已结束，状态 0");
    EXPECT_FALSE(Window->chkDTR->isChecked()) << "the box shows the line the script set";
    EXPECT_EQ(Window->SendCount, 3);
    bool Noted = false;
    for (size_t Index = 0; Index < Recorder.Ring().Size(); ++Index)
        Noted = Noted || Recorder.Ring().At(Index).Bytes == "测试完成";
    EXPECT_TRUE(Noted);
    ASSERT_TRUE(Window->PlotFeedRuns());
}

TEST_F(ScriptWindow, ARunawayScriptIsStoppedAndTheWindowGoesOn) {
    WriteConfig("/dev/velmora-no-port");
    StartWindow();
    TfrmScript& Script = OpenScript();
    Script.edtScript->setPlainText(
        QStringLiteral("local n = 0\nwhile true do\n  n = n + 1\nend\n"));
    Script.btnRun->click();
    // Nobody presses stop here: the script never yields, and the run has to end by itself.
    ASSERT_TRUE(PumpUntil([&] { return Ended(Script); }, 5s));
    EXPECT_NE(Output(Script).find("1 秒"), std::string::npos) << Output(Script);
    EXPECT_EQ(Script.edtScript->textCursor().blockNumber() + 1, 3) << "the error's line is marked";
    EXPECT_TRUE(Script.btnRun->isEnabled());
    // The event loop runs again: a timer ticks and a second run starts and waits.
    bool Ticked = false;
    QTimer::singleShot(1, [&] { Ticked = true; });
    EXPECT_TRUE(PumpUntil([&] { return Ticked; }, 1s));
    // This loop sleeps on each pass, so it can keep running while the window works; 20 ticks of 5
    // ms need about 100 ms of a free event loop.
    Script.edtScript->setPlainText(QStringLiteral("while true do sleep(10) end"));
    Script.btnRun->click();
    int Ticks = 0;
    QTimer Tick;
    QObject::connect(&Tick, &QTimer::timeout, [&] { ++Ticks; });
    Tick.start(5);
    EXPECT_TRUE(PumpUntil([&] { return Ticks >= 20; }, 3s))
        << "a waiting script leaves the loop free";
    Script.btnStop->click();
    // Checked without pumping, so the stop must have taken effect within the click.
    EXPECT_TRUE(Ended(Script));
    EXPECT_EQ(Utf8(Script.lblState->text()), "已停止");
}

TEST_F(ScriptWindow, TheEditorsFileOpensAtTheNextStartAndIsNotRun) {
    WriteConfig("/dev/velmora-no-port");
    const std::string File = Path("poll.lua");
    WriteFile(File, "print('ran')\n-- 中文注释\n");
    StartWindow();
    TfrmScript& Script = OpenScript();
    // Stands in for the file dialog, which would otherwise wait for a user.
    Script.ChooseOpenFile = [&](QWidget*) { return QString::fromStdString(File); };
    Script.btnOpenFileClick(Script.btnOpenFile);
    EXPECT_EQ(Utf8(Script.edtScript->toPlainText()), "print('ran')\n-- 中文注释\n");
    Script.edtScript->appendPlainText(QStringLiteral("print('saved')"));
    Script.btnSaveFileClick(Script.btnSaveFile);
    // The text already ended in a line break, and appending starts a new paragraph, hence the
    // empty line before the added one.
    EXPECT_EQ(ReadFile(File), "print('ran')\n-- 中文注释\n\nprint('saved')");
    CloseWindow();
    EXPECT_EQ(TIniFile(ConfigPath).ReadString("Script", "File", ""), File);
    // A .lua beside the program or in the folder is never run, nor the kept one.
    StartWindow();
    EXPECT_EQ(Window->ScriptWindow(), nullptr);
    TfrmScript& Again = OpenScript();
    EXPECT_EQ(Again.FileName().toStdString(), File);
    EXPECT_FALSE(Again.Engine().Running());
    // Had the kept file been run, its first line would have left "ran" here.
    EXPECT_EQ(Output(Again), "");
}

TEST_F(ScriptWindow, TheCommandLinesScriptRunsAtStartWithItsArguments) {
    WriteConfig("/dev/velmora-no-port");
    const std::string File = Path("args.lua");
    WriteFile(File, "print(#args, args[1], args[2])\nerror('line two')\n");
    Window = std::make_unique<TfrmMain>(ConfigPath);
    // Handed over between construction and show, which is why the window is not started with
    // StartWindow.
    Window->ScriptAtStart(QString::fromStdString(File),
                          {QStringLiteral("a"), QStringLiteral("二")});
    Window->show();
    ASSERT_TRUE(PumpUntil([&] { return Window->ScriptWindow() != nullptr; }));
    TfrmScript& Script = *Window->ScriptWindow();
    ASSERT_TRUE(PumpUntil([&] { return Ended(Script); }));
    EXPECT_EQ(Output(Script), "2\ta\t二\nargs.lua:2: line two");
    EXPECT_EQ(Utf8(Script.lblState->text()), "出错，状态 1");
    EXPECT_EQ(Script.edtScript->textCursor().blockNumber() + 1, 2);
}

} // namespace
