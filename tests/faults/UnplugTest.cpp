// A device unplugged while the window has its port open: the window shows it lost, waits for
// it, opens it again when it is back, and auto-send sits out the gap.

#include "CommManagerUnit.h"
#include "CommUnit.h"
#include "ErrorBoxUnit.h"
#include "FaultWindow.h"
#include "PortStateUnit.h"
#include "RadioGroupUnit.h"
#include "StatusTextUnit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

// Long enough for several looks for the device (one every 500 ms).
constexpr auto SeveralLooks = 1100ms;

class UnplugTest : public TDeviceWindowTest {
protected:
    // Unplugs the device and waits until the window has noticed.
    void UnplugAndWait() {
        Device->Unplug();
        ASSERT_TRUE(PumpUntil([&] { return Hangups > 0; }));
        ExpectShownLost();
    }
    std::string Tip() const { return PlainToolTip(StatusPanel(Window->statHint, 0)).toStdString(); }
    std::string DeviceGot(size_t Count) {
        std::string Got;
        PumpUntil([&] {
            Got += Device->Drain();
            return Got.size() >= Count;
        });
        return Got;
    }
};

TEST_F(UnplugTest, LostDeviceIsShownAndTheSamePortOpensAgainWhenItIsBack) {
    // What the device sent before it went is shown first.
    ASSERT_TRUE(Device->Send("last words"));
    ASSERT_TRUE(PumpUntil([&] { return Window->RecvCount == 10; }));
    UnplugAndWait();
    EXPECT_EQ(Window->RecvText, "last words");
    EXPECT_EQ(Tip(), Panel(0));

    // The name exists but is no port: the tries fail silently and the window waits on.
    const std::string NoPort = Path("not-a-port");
    WriteFile(NoPort, "plain file");
    std::filesystem::remove(Device->LinkPath());
    std::filesystem::create_symlink(NoPort, Device->LinkPath());
    PumpFor(SeveralLooks);
    EXPECT_EQ(Panel(0), Device->LinkPath() + "串口已断开");
    EXPECT_TRUE(Window->WaitingForDevice());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();

    // Plugged in again under the same name: the open command runs by itself.
    Device->Plug();
    const auto PluggedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([&] { return ShowsOpen(); })) << Panel(0);
    const auto Delay =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - PluggedAt);
    std::printf("open again after the device came back: %.0f ms\n", Delay.count());
    EXPECT_EQ(Panel(0), Device->LinkPath() + "串口已打开");
    EXPECT_EQ(Tip(), Panel(0));
    EXPECT_TRUE(Window->btnSend->isEnabled());
    EXPECT_FALSE(Window->WaitingForDevice());
    ASSERT_TRUE(Device->Send("back"));
    ASSERT_TRUE(PumpUntil([&] { return Window->RecvCount == 14; }));
    EXPECT_EQ(Window->RecvText, "last wordsback");
    SendText(QStringLiteral("hello"), 0);
    EXPECT_EQ(DeviceGot(5), "hello");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();

    // And once more: every open is watched, not only the first.
    Comm = &Port();
    Hangups = 0;
    UnplugAndWait();
}

TEST_F(UnplugTest, AutoSendSitsOutTheWaitAndResumesAfter) {
    Window->rgSend->SetItemIndex(0);
    Window->mmoSend->setPlainText(QStringLiteral("tick"));
    Window->lbledtAutoSend->setText(QStringLiteral("50"));
    Window->chkAutoSend->click();
    EXPECT_EQ(DeviceGot(4).substr(0, 4), "tick");

    UnplugAndWait();
    const int64_t Sent = Window->SendCount;
    PumpFor(SeveralLooks);
    EXPECT_EQ(Window->SendCount, Sent) << "ticks while waiting send nothing";
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
    EXPECT_TRUE(Window->tmrAutoSend->isActive()) << "auto-send is still on";
    EXPECT_EQ(Comm->PortHandle(), 0) << "no tick opened the port behind the window";

    Device->Plug();
    ASSERT_TRUE(PumpUntil([&] { return ShowsOpen(); })) << Panel(0);
    EXPECT_EQ(DeviceGot(8).substr(0, 8), "ticktick");
    EXPECT_GT(Window->SendCount, Sent);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

TEST_F(UnplugTest, OpenClickEndsTheWaiting) {
    UnplugAndWait();
    ClickOpen();
    EXPECT_FALSE(Window->WaitingForDevice());
    EXPECT_EQ(Panel(0), "打开串口失败 Error opening serial port");
    EXPECT_EQ(Tip(), Panel(0) + "\n没有这个设备：串口列表列出的是现在存在的串口");

    // Back now, but the user has taken over: nothing opens by itself.
    Device->Plug();
    PumpFor(SeveralLooks);
    EXPECT_FALSE(ShowsOpen());
    ClickOpen();
    EXPECT_TRUE(ShowsOpen()) << Panel(0);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

// A send made just after the device is back, before the window's next look, looks at once: the
// device waited for is there, so the send opens it, and the window shows it open.
TEST_F(UnplugTest, PortOpenedByASendWhileWaitingIsTakenOver) {
    UnplugAndWait();
    Device->Plug();
    SendText(QStringLiteral("early"), 0);
    ASSERT_TRUE(PumpUntil([&] { return ShowsOpen(); })) << Panel(0);
    EXPECT_EQ(Panel(0), Device->LinkPath() + "串口已打开");
    EXPECT_FALSE(Window->WaitingForDevice());
    EXPECT_EQ(DeviceGot(5), "early");
    ASSERT_TRUE(Device->Send("reply"));
    ASSERT_TRUE(PumpUntil([&] { return Window->RecvText == "reply"; })) << Window->RecvText;
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

// After the close command the window shows the port closed; a send may open it behind the
// window. Losing the device then closes it quietly, and the next send opens it anew.
TEST_F(UnplugTest, PortOpenedBehindAClosedWindowIsLetGoQuietly) {
    ClickOpen();
    ASSERT_FALSE(ShowsOpen());
    SendText(QStringLiteral("one"), 0);
    EXPECT_EQ(DeviceGot(3), "one");
    ASSERT_NE(Comm->PortHandle(), 0);
    Device->Unplug();
    ASSERT_TRUE(PumpUntil([&] { return Comm->PortHandle() == 0; }));
    EXPECT_EQ(Panel(0), "串口已关闭");
    EXPECT_FALSE(Window->WaitingForDevice());
    Device->Plug();
    SendText(QStringLiteral("two"), 0);
    EXPECT_EQ(DeviceGot(3), "two");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

// Nothing reaches a closing window: the settings cannot be saved, so an error box shows while
// the window is being destroyed, and the box's event loop runs with the device back.
TEST_F(UnplugTest, ExitEndsTheWaiting) {
    UnplugAndWait();
    Device->Plug();
    std::filesystem::remove(ConfigPath);
    std::filesystem::create_directory(ConfigPath);
    QStringList Shown;
    SetErrorBoxHook([&](const QString&, const QString& Text) {
        Shown << Text;
        PumpFor(SeveralLooks);
    });
    CloseWindow();
    EXPECT_EQ(Shown.size(), 1);
    EXPECT_EQ(Comm->PortHandle(), 0) << "a look for the device ran into the closing window";
}

TEST_F(UnplugTest, UnplugAfterExitReachesNothing) {
    // The window closes its port at exit, before the traffic record's log ends; the port
    // manager still holds the object.
    CloseWindow();
    EXPECT_EQ(Comm->PortHandle(), 0);
    Device->Unplug();
    PumpFor(100ms);
    EXPECT_EQ(Hangups, 0);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

} // namespace
