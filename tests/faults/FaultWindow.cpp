/*
 * Drives the main window as a user would and checks its state after a device is closed or lost.
 * SetUp plugs in a device, writes its link to the settings and starts the window, which must open
 * the port by itself; only then can Port hook the hang-up handler. The Expect helpers build on
 * each other and end with a round trip in both directions over a fresh pseudo-terminal.
 */
#include "FaultWindow.h"

#include "CodePageUnit.h"
#include "CommManagerUnit.h"
#include "CommUnit.h"
#include "ErrorBoxUnit.h"
#include "MeterUnit.h"
#include "RadioGroupUnit.h"
#include "StatusTextUnit.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

TComm& TFaultWindowTest::Port() {
    TComm* Comm = Window->Meter->Comm();
    // Counted on the way to the window's own handler.
    Comm->OnRequestHangup = [this, Handler = Comm->OnRequestHangup](QObject* Sender) {
        ++Hangups;
        if (Handler)
            Handler(Sender);
    };
    return *Comm;
}

void TFaultWindowTest::ClickOpen() {
    Window->btnOpen->click();
}

bool TFaultWindowTest::ShowsOpen() const {
    // The button names what a click would do next, so it reads 关闭 (close) while the port is open.
    return Window->btnOpen->text() == QStringLiteral("关闭");
}

void TFaultWindowTest::SendText(const QString& Text, int Mode) {
    Window->rgSend->SetItemIndex(Mode);
    Window->mmoSend->setPlainText(Text);
    // The button may be disabled after a close; the command runs all the same, as Enter does.
    RunGuarded([this] { Window->btnSendClick(Window->btnSend); });
}

std::string ReceivedText(const TfrmMain& Window, const std::string& CaptureFile) {
    std::ifstream File(CaptureFile, std::ios::binary);
    std::string Text{std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
    // The file comes first because RecvText holds the later bytes, those not yet moved to it. A
    // missing file reads as empty.
    return Text + Window.RecvText;
}

void TDeviceWindowTest::SetUp() {
    TFaultWindowTest::SetUp();
    Device = std::make_unique<TPlugDevice>(Path("ttyUSB-link"));
    ASSERT_TRUE(Device->Plugged());
    WriteConfig(Device->LinkPath());
    StartWindow();
    ASSERT_TRUE(ShowsOpen()) << Panel(0);
    Comm = &Port();
    Window->btnClearFile->click();
    Window->rgRecv->SetItemIndex(0);
}

void TDeviceWindowTest::ExpectCloseAndReopenWork() {
    // The button toggles, so the port must be open on entry; otherwise this click would open it.
    ClickOpen();
    EXPECT_FALSE(ShowsOpen());
    EXPECT_EQ(Panel(0), "串口已关闭");
    EXPECT_EQ(Comm->PortHandle(), 0);
    ExpectReopenWorks();
}

void TDeviceWindowTest::ExpectShownLost() {
    EXPECT_FALSE(ShowsOpen());
    EXPECT_FALSE(Window->btnSend->isEnabled());
    EXPECT_EQ(Panel(0), Device->LinkPath() + "串口已断开");
    EXPECT_EQ(Comm->PortHandle(), 0);
    // This and the panel text set a lost device apart from a port closed by the button.
    EXPECT_TRUE(Window->WaitingForDevice());
}

void TDeviceWindowTest::ExpectReopenWorks() {
    PumpFor(50ms); // notices posted before the close have gone by
    // The link now leads to a new pseudo-terminal, so the same name opens a different device. The
    // port must be closed by now, or the click below would close it.
    Device->Plug();
    ClickOpen();
    ASSERT_TRUE(ShowsOpen()) << Panel(0);
    EXPECT_EQ(Panel(0), Device->LinkPath() + "串口已打开");
    const int64_t Before = Window->RecvCount;
    ASSERT_TRUE(Device->Send("ping"));
    ASSERT_TRUE(PumpUntil([&] { return Window->RecvCount == Before + 4; }));
    // Only the tail is compared, since RecvText may still hold bytes from before the loss.
    EXPECT_EQ(Window->RecvText.substr(Window->RecvText.size() - 4), "ping");

    SendText(QStringLiteral("pong"), 0);
    std::string Got;
    EXPECT_TRUE(PumpUntil([&] {
        Got += Device->Drain();
        return Got.size() >= 4;
    }));
    EXPECT_EQ(Got, "pong");
}

QString HexLines(const std::string& Bytes) {
    static const char Digits[] = "0123456789ABCDEF";
    std::string Text;
    Text.reserve(Bytes.size() * 3 + Bytes.size() / 32 + 1);
    for (size_t I = 0; I < Bytes.size(); ++I) {
        // Through a signed char, bytes from 0x80 up would give a negative index into Digits. 0x4F
        // gives 4 and 15, so "4F".
        const auto Byte = static_cast<unsigned char>(Bytes[I]);
        Text += Digits[Byte >> 4];
        Text += Digits[Byte & 15];
        Text += (I % 32 == 31) ? '\n' : ' ';
    }
    return QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size()));
}

testing::AssertionResult IsStartOf(const std::string& Got, const std::string& Sent) {
    // Must come first: std::mismatch walks Sent for the whole length of Got and would read past
    // its end. An empty Got counts as a start.
    if (Got.size() > Sent.size())
        return testing::AssertionFailure()
               << Got.size() << " bytes, more than the " << Sent.size() << " sent";
    const auto Mismatch = std::mismatch(Got.begin(), Got.end(), Sent.begin());
    if (Mismatch.first == Got.end())
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "byte " << (Mismatch.first - Got.begin()) << " of " << Got.size() << " differs";
}
