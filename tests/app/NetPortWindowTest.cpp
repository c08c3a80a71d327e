// A port on another machine used from the window as a local one: opened by name from
// Config.ini, the command line or the name box, its failures in panel 0, its loss and its
// reconnect, and what the tooltip says about the line settings.
#include "CommUnit.h"
#include "MeterUnit.h"
#include "NetConnect.h"
#include "PortStateUnit.h"
#include "RadioGroupUnit.h"
#include "Ser2Net.h"
#include "SlowLookup.h"
#include "StatusTextUnit.h"
#include "TelnetCodec.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <netdb.h>

namespace {

class NetPortWindowTest : public TWindowTest {
protected:
    std::string Tip() const { return Utf8(PlainToolTip(StatusPanel(Window->statHint, 0))); }
    bool PanelSays(const std::string& Text) const {
        return Panel(0).find(Text) != std::string::npos;
    }
    void TearDown() override {
        SetNetLookup(nullptr);
        Slow.Release();
        TWindowTest::TearDown();
    }
    TSlowLookup Slow; // outlives the port objects, which TWindowTest::TearDown frees
    TPtyDevice Device;
};

TEST_F(NetPortWindowTest, OpensFromConfigAndMovesBytesBothWays) {
    TSer2Net Server(Device.SlavePath());
    ASSERT_TRUE(Server.Start());
    WriteConfig(Server.Url(), 19200);
    StartWindow();
    EXPECT_EQ(Panel(0), Server.Url() + "串口已打开");
    EXPECT_EQ(Tip(), Server.Url() + "串口已打开");
    PumpFor(200ms);
    Device.Drain();
    ASSERT_TRUE(Device.Send("abc\xFF"));
    ASSERT_TRUE(PumpUntil([&] { return Window->RecvCount == 4; }));
    Window->mmoSend->setPlainText("68 FF 6C FF");
    Window->rgSend->SetItemIndex(1); // hex
    Window->btnSend->click();
    EXPECT_EQ(Device.Receive(4), "h\xFFl\xFF");
}

TEST_F(NetPortWindowTest, LostServerIsShownAndReconnectedWhenItIsBack) {
    TSer2Net Server(Device.SlavePath());
    ASSERT_TRUE(Server.Start());
    WriteConfig("COM1");
    StartWindow(QString::fromStdString(Server.Url())); // as --port gives it
    ASSERT_EQ(Panel(0), Server.Url() + "串口已打开");
    Server.Kill();
    ASSERT_TRUE(PumpUntil([&] { return PanelSays("串口已断开"); }));
    EXPECT_TRUE(Window->WaitingForDevice());
    PumpFor(1500ms); // tries that fail stay quiet
    EXPECT_TRUE(PanelSays("串口已断开"));
    ASSERT_TRUE(Server.Start());
    ASSERT_TRUE(PumpUntil([&] { return PanelSays("串口已打开"); }));
    EXPECT_FALSE(Window->WaitingForDevice());
    ASSERT_TRUE(Device.Send("back"));
    EXPECT_TRUE(PumpUntil([&] { return Window->RecvCount == 4; }));
}

TEST_F(NetPortWindowTest, FailedOpenShowsTheLocalTextsAndTheReason) {
    WriteConfig("tcp://127.0.0.1:" + std::to_string(FreeLoopbackPort()));
    StartWindow();
    EXPECT_EQ(Panel(0), "打开串口失败 Error opening serial port");
    EXPECT_NE(Tip().find("Connection refused by 127.0.0.1:"), std::string::npos) << Tip();
}

TEST_F(NetPortWindowTest, RawTcpTooltipSaysNoLineSettings) {
    TSer2Net Server(Device.SlavePath(), TSer2Net::TMode::Tcp);
    ASSERT_TRUE(Server.Start());
    WriteConfig(Server.Url());
    StartWindow();
    EXPECT_EQ(Panel(0), Server.Url() + "串口已打开");
    EXPECT_NE(Tip().find("Raw TCP: line settings cannot be sent"), std::string::npos) << Tip();
}

TEST_F(NetPortWindowTest, TooltipNamesTheSettingsTheServerDidNotConfirm) {
    using namespace Telnet;
    TLoopbackServer Server([](int Client, const std::atomic<bool>& Stop) {
        SendThenRead(Client, Stop, {IAC, DO, OptComPort});
    });
    WriteConfig(Server.Url());
    StartWindow();
    ASSERT_TRUE(PumpUntil([&] { return Tip().find("did not confirm") != std::string::npos; }));
    EXPECT_NE(Tip().find("baud rate, data bits, parity, stop bits"), std::string::npos) << Tip();
    EXPECT_EQ(Window->btnOpen->text(), QStringLiteral("关闭"));
}

TEST_F(NetPortWindowTest, NamesUsedFollowTheLocalPortsAndAreKept) {
    TSer2Net Server(Device.SlavePath());
    ASSERT_TRUE(Server.Start());
    WriteConfig(Server.Url());
    StartWindow();
    Window->ListComPorts = [] { return std::vector<std::string>{"ttyS0", "ttyUSB0"}; };
    Window->cbbCOMNameDropDown(Window->cbbCOMName);
    ASSERT_EQ(Window->cbbCOMName->count(), 3);
    EXPECT_EQ(Utf8(Window->cbbCOMName->itemText(2)), Server.Url());
    CloseWindow();
    EXPECT_NE(ReadFile(ConfigPath).find("Recent1=" + Server.Url()), std::string::npos);
}

TEST_F(NetPortWindowTest, ClosingTheWindowDuringAConnectReturnsAtOnce) {
    SetNetLookup(Slow.Seam());
    WriteConfig("rfc2217://localhost:2217");
    QTimer::singleShot(0, [&] {
        PumpUntil([&] { return Slow.Started(); });
        Window->close();
    });
    StartWindow(); // its open waits for the connect while the loop runs; the close ends it
    EXPECT_EQ(Panel(0), "打开串口失败 Error opening serial port");
    EXPECT_NE(Tip().find("cancelled"), std::string::npos) << Tip();
    EXPECT_FALSE(Slow.Released()); // the lookup was not waited for
}

} // namespace
