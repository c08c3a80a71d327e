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
#include "TrafficRecorderUnit.h"
#include "TrafficTapUnit.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <netdb.h>
#include <thread>

namespace {

class NetPortWindowTest : public TWindowTest {
protected:
    std::string Tip() const { return Utf8(PlainToolTip(StatusPanel(Window->statHint, 0))); }
    bool PanelSays(const std::string& Text) const {
        return Panel(0).find(Text) != std::string::npos;
    }
    // The record runs from the start, as the program's does.
    void SetUp() override {
        TWindowTest::SetUp();
        TrafficRecorder = &Recorder;
    }
    void TearDown() override {
        SetNetLookup(nullptr);
        Slow.Release();
        TWindowTest::TearDown();
        TrafficRecorder = nullptr;
    }
    static std::string Lamp(const QLabel* Lamp) { return Utf8(Lamp->accessibleDescription()); }
    std::string Lamps() const {
        return Lamp(Window->lblCTS) + Lamp(Window->lblDSR) + Lamp(Window->lblDCD) +
               Lamp(Window->lblRI);
    }
    // The traffic record's rows that are events (a port's name and what happened), in order.
    std::vector<std::string> EventRows() const {
        std::vector<std::string> Rows;
        const TFrameRing& Ring = Recorder.Ring();
        for (size_t Index = 0; Index < Ring.Size(); ++Index)
            if (Ring.At(Index).Direction == TTrafficDirection::Event)
                Rows.push_back(Ring.At(Index).Bytes);
        return Rows;
    }
    size_t RowsWith(const std::string& Text) const {
        const std::vector<std::string> Rows = EventRows();
        return static_cast<size_t>(std::count_if(Rows.begin(), Rows.end(), [&](const auto& Row) {
            return Row.find(Text) != std::string::npos;
        }));
    }

    TSlowLookup Slow; // outlives the port objects, which TWindowTest::TearDown frees
    TPtyDevice Device;
    TTrafficRecorder Recorder;
    TTrafficTap Tap{Recorder};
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
    PumpFor(2500ms); // tries that fail stay quiet, in the window and in the traffic record
    EXPECT_TRUE(PanelSays("串口已断开"));
    ASSERT_TRUE(Server.Start());
    ASSERT_TRUE(PumpUntil([&] { return PanelSays("串口已打开"); }));
    EXPECT_FALSE(Window->WaitingForDevice());
    ASSERT_TRUE(Device.Send("back"));
    EXPECT_TRUE(PumpUntil([&] { return Window->RecvCount == 4; }));
    EXPECT_EQ(RowsWith("打开串口失败"), 0u) << testing::PrintToString(EventRows());
    EXPECT_EQ(RowsWith(Server.Url() + " 串口已断开"), 1u);
    EXPECT_EQ(RowsWith(Server.Url() + " 串口已恢复"), 1u);
}

// The close gives up the try under way and ends the wait: no try starts after it.
TEST_F(NetPortWindowTest, ClosingTheWindowDuringAReconnectWaitReturnsAtOnce) {
    TSer2Net Server(Device.SlavePath());
    ASSERT_TRUE(Server.Start());
    const std::string Name = "rfc2217://localhost:" + std::to_string(Server.Port());
    WriteConfig(Name);
    StartWindow();
    ASSERT_EQ(Panel(0), Name + "串口已打开");
    Server.Kill();
    ASSERT_TRUE(PumpUntil([&] { return PanelSays("串口已断开"); }));
    SetNetLookup(Slow.Seam()); // the next try waits in its lookup until the test ends
    bool Closed = false;
    QTimer Look;
    QObject::connect(&Look, &QTimer::timeout, [&] {
        if (Closed || !Slow.Started())
            return;
        Closed = true;
        EXPECT_TRUE(Window->Meter->Comm()->Connecting());
        Window->close();
    });
    Look.start(5);
    ASSERT_TRUE(PumpUntil([&] { return Closed; }));
    EXPECT_TRUE(PumpUntil([&] { return !Window->Meter->Comm()->Connecting(); }, 1s))
        << "the try went on after the close";
    EXPECT_FALSE(Window->WaitingForDevice());
    PumpFor(1200ms); // longer than a try's pace
    EXPECT_FALSE(Window->WaitingForDevice()) << "the window tried again after its close";
    EXPECT_FALSE(Window->Meter->Comm()->Connecting());
    EXPECT_FALSE(Slow.Released()); // the lookup was not waited for
}

// The panel "控制线" on an RFC 2217 port: the boxes and BREAK become SET-CONTROL commands and rows
// of the traffic record, and the server's NOTIFY-MODEMSTATE lights the lamps.
TEST_F(NetPortWindowTest, LinesPanelWorksOnAnRfc2217Port) {
    using namespace Telnet;
    TComPortServer Server;
    WriteConfig(Server.Url());
    StartWindow();
    ASSERT_EQ(Panel(0), Server.Url() + "串口已打开");
    EXPECT_EQ(Lamps(), "未知未知未知未知");
    Server.SendModemState(ModemCts | ModemCarrier);
    ASSERT_TRUE(PumpUntil([&] { return Lamps() == "1010"; })) << Lamps();

    auto Gets = [&](TComPortCommand Command) {
        return PumpUntil([&] {
            const auto Got = Server.Commands();
            return std::find(Got.begin(), Got.end(), Command) != Got.end();
        });
    };
    Server.ClearCommands();
    Window->chkDTR->click();
    EXPECT_TRUE(Gets({SetControl, ControlDtrOff}));
    EXPECT_EQ(RowsWith(Server.Url() + " DTR 0"), 1u);
    Window->btnBreak->click();
    EXPECT_TRUE(Gets({SetControl, ControlBreakOn}));
    EXPECT_TRUE(Gets({SetControl, ControlBreakOff}));
    EXPECT_EQ(RowsWith(Server.Url() + " BREAK 250 ms"), 1u);
    Server.SendModemState(ModemCarrierDelta | 0x01); // CTS and DCD fall
    ASSERT_TRUE(PumpUntil([&] { return Lamps() == "0000"; })) << Lamps();
    EXPECT_EQ(RowsWith(Server.Url() + " CTS 0"), 1u);
    EXPECT_EQ(RowsWith(Server.Url() + " DCD 0"), 1u);
    Window->btnOpen->click(); // closed: the lamps cannot tell
    EXPECT_EQ(Lamps(), "未知未知未知未知");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

TEST_F(NetPortWindowTest, FailedOpenShowsTheLocalTextsAndTheReason) {
    WriteConfig("tcp://127.0.0.1:" + std::to_string(FreeLoopbackPort()));
    StartWindow();
    EXPECT_EQ(Panel(0), "打开串口失败 Error opening serial port");
    EXPECT_NE(Tip().find(" 拒绝连接"), std::string::npos) << Tip();
}

TEST_F(NetPortWindowTest, RawTcpTooltipSaysNoLineSettings) {
    TSer2Net Server(Device.SlavePath(), TSer2Net::TMode::Tcp);
    ASSERT_TRUE(Server.Start());
    WriteConfig(Server.Url());
    StartWindow();
    EXPECT_EQ(Panel(0), Server.Url() + "串口已打开");
    EXPECT_NE(Tip().find("原始 TCP：无法发送线路设置"), std::string::npos) << Tip();
    // No lines either: the lamps cannot tell, and BREAK sends nothing.
    PumpFor(200ms);
    EXPECT_EQ(Lamps(), "未知未知未知未知");
    Window->btnBreak->click();
    EXPECT_EQ(RowsWith("BREAK"), 0u);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

TEST_F(NetPortWindowTest, TooltipNamesTheSettingsTheServerDidNotConfirm) {
    using namespace Telnet;
    TLoopbackServer Server([](int Client, const std::atomic<bool>& Stop) {
        SendThenRead(Client, Stop, {IAC, DO, OptComPort});
    });
    WriteConfig(Server.Url());
    StartWindow();
    ASSERT_TRUE(PumpUntil([&] { return Tip().find("服务器未确认") != std::string::npos; }));
    EXPECT_NE(Tip().find("波特率、数据位、校验位、停止位"), std::string::npos) << Tip();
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

// The start-up open of a network port whose name lookup is slow runs once the window is on the
// screen: meanwhile it takes the user's input (a window not yet shown gets no key at all).
TEST_F(NetPortWindowTest, WindowIsOnTheScreenWhileTheStartUpConnectRuns) {
    SetNetLookup(Slow.Seam());
    WriteConfig("rfc2217://localhost:2217");
    bool Visible = false;
    bool Connecting = false;
    bool Typed = false;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        if (!Slow.Started())
            return;
        Watch.stop();
        Visible = Window->windowHandle() != nullptr && Window->windowHandle()->isVisible();
        Connecting = PanelSays("rfc2217://localhost:2217 正在连接…");
        Window->mmoSend->setFocus();
        QKeyEvent Key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(Window->windowHandle(), &Key);
        Typed = Window->mmoSend->toPlainText() == QStringLiteral("a");
        Slow.Release();
    });
    Watch.start(5);
    StartWindow();
    ASSERT_TRUE(PumpUntil([&] { return Slow.Released(); }));
    EXPECT_TRUE(Visible);
    EXPECT_TRUE(Connecting) << Panel(0);
    EXPECT_TRUE(Typed) << Utf8(Window->mmoSend->toPlainText());
}

TEST_F(NetPortWindowTest, ClosingTheWindowDuringAConnectReturnsAtOnce) {
    SetNetLookup(Slow.Seam());
    WriteConfig("rfc2217://localhost:2217");
    // Looked at from the loop the connect runs, which the start-up open's connect is.
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        if (Slow.Started()) {
            Watch.stop();
            Window->close();
        }
    });
    Watch.start(5);
    StartWindow(); // its open waits for the connect while the loop runs; the close ends it
    EXPECT_EQ(Panel(0), "打开串口失败 Error opening serial port");
    EXPECT_NE(Tip().find("连接已取消"), std::string::npos) << Tip();
    EXPECT_FALSE(Slow.Released()); // the lookup was not waited for
}

// Every tooltip and panel text of the Chinese window, line by line, that is a sentence with no
// Chinese in it: an English text left in the Chinese interface. The system's own texts
// (strerror, gai_strerror) are the system's language, not the program's, and are taken out
// first; names, addresses and single words (DTR, None, rfc2217://...) are no sentence.
std::vector<std::string> LatinSentences(const TfrmMain& Window) {
    std::vector<QString> System;
    for (int Code = 1; Code < 134; ++Code)
        System.push_back(QString::fromLocal8Bit(std::strerror(Code)));
    for (const int Code : {EAI_AGAIN, EAI_FAIL, EAI_NONAME, EAI_SERVICE, EAI_SYSTEM})
        System.push_back(QString::fromLocal8Bit(gai_strerror(Code)));
    // The port's name is the user's own text, shown whole in the port box's tooltip.
    System.push_back(Window.cbbCOMName->currentText());
    std::sort(System.begin(), System.end(),
              [](const QString& A, const QString& B) { return A.size() > B.size(); });
    QStringList Texts;
    for (const QWidget* Widget : Window.findChildren<QWidget*>()) {
        Texts << PlainToolTip(Widget);
        if (const auto* Label = qobject_cast<const QLabel*>(Widget);
            Label != nullptr && Label->parent() == Window.statHint)
            Texts << Label->text();
    }
    std::vector<std::string> Found;
    for (const QString& Text : Texts)
        for (QString Line : Text.split(QLatin1Char('\n'))) {
            for (const QString& Own : System)
                Line.remove(Own);
            const bool Chinese = std::any_of(Line.begin(), Line.end(),
                                             [](QChar C) { return C.unicode() >= 0x2E80; });
            static const QRegularExpression Word(QStringLiteral("[A-Za-z]{2,}"));
            if (!Chinese && Line.count(Word) >= 3)
                Found.push_back(Utf8(Line));
        }
    return Found;
}

// Auto-send onto a server that never reads: a tick that finds the last send still queued skips,
// and the tooltip counts the skips and tells what was written. Memory stays bounded and the
// count of sent bytes grows only by what the port took.
TEST_F(NetPortWindowTest, AutoSendOntoAStalledPortSkipsWhileTheLastSendIsQueued) {
    TLoopbackServer Server([](int, const std::atomic<bool>& Stop) {
        while (!Stop.load())
            std::this_thread::sleep_for(5ms);
    });
    WriteConfig(Server.Url("tcp"));
    StartWindow();
    ASSERT_EQ(Window->btnOpen->text(), QStringLiteral("关闭"));
    Window->rgSend->SetItemIndex(0); // characters
    Window->mmoSend->setPlainText(QString(8000, QLatin1Char('x')));
    Window->lbledtAutoSend->setText(QStringLiteral("1"));
    Window->chkAutoSend->click();
    EXPECT_EQ(Window->tmrAutoSend->interval(), 1); // the first tick too takes the edit's
    ASSERT_TRUE(PumpUntil([&] { return Window->AutoSendSkips() >= 200; }))
        << Window->AutoSendSkips();
    Window->chkAutoSend->click();
    const TComm& Port = *Window->Meter->Comm();
    EXPECT_LE(Port.SendQueuedBytes(), 8000u);
    // The socket's buffers took what they could; each count is a send the port took.
    EXPECT_LE(Window->SendCount, static_cast<int64_t>(Port.BytesWritten()) + 8000);
    EXPECT_NE(Tip().find("自动发送跳过"), std::string::npos) << Tip();
    EXPECT_NE(Tip().find("已写出 " + std::to_string(Port.BytesWritten()) + " 字节"),
              std::string::npos)
        << Tip();
}

// The window in Chinese shows no English sentence in any state of a network port: the ways an
// open fails, a raw TCP port with RS-485 ticked, a server that leaves settings unconfirmed, sets
// them otherwise, or speaks no Telnet.
TEST_F(NetPortWindowTest, ChineseWindowShowsNoEnglishSentence) {
    using namespace Telnet;
    SetNetLookup([](const std::string& Host, uint16_t Port) {
        if (Host == "no-such-host.invalid")
            return TNetLookupResult{EAI_NONAME, {}};
        return SystemLookup(Host, Port);
    });
    TLoopbackServer ClosesAtOnce([](int, const std::atomic<bool>&) {});
    TLoopbackServer Silent(
        [](int Client, const std::atomic<bool>& Stop) { SendThenRead(Client, Stop, {}); });
    TLoopbackServer NeverConfirms([](int Client, const std::atomic<bool>& Stop) {
        SendThenRead(Client, Stop, {IAC, DO, OptComPort});
    });
    TComPortServer SetsItsOwn([](uint8_t Code, const std::vector<uint8_t>& Value) {
        return Code == SetBaudRate ? BaudRateValue(4800) : Value;
    });
    TSer2Net Raw(Device.SlavePath(), TSer2Net::TMode::Tcp);
    ASSERT_TRUE(Raw.Start());
    struct TCase {
        std::string Name;
        std::string Shows; // in the tooltip once the state is reached
        bool Rs485 = false;
    };
    const TCase Cases[] = {
        {"tcp://127.0.0.1:" + std::to_string(FreeLoopbackPort()), "拒绝连接"},
        {"rfc2217://127.0.0.1", "不是网络端口名"},
        {"rfc2217://no-such-host.invalid:2217", "找不到主机名"},
        {ClosesAtOnce.Url("tcp"), "立即关闭了连接"},
        {Raw.Url(), "原始 TCP", true},
        {NeverConfirms.Url(), "服务器未确认"},
        {SetsItsOwn.Url(), "波特率：服务器设为 4800"},
        {Silent.Url(), "没有回应 Telnet"},
    };
    WriteConfig(Cases[0].Name);
    StartWindow();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name + " " + Case.Shows);
        if (Window->btnOpen->text() == QStringLiteral("关闭"))
            Window->btnOpen->click();
        Window->cbbCOMName->setEditText(QString::fromStdString(Case.Name));
        if (Case.Rs485 && !Window->chkRS485->isChecked())
            Window->chkRS485->click();
        Window->btnOpen->click();
        EXPECT_TRUE(PumpUntil([&] { return Tip().find(Case.Shows) != std::string::npos; }))
            << Tip();
        if (Case.Rs485) {
            EXPECT_FALSE(Window->chkRS485->isChecked());
            EXPECT_EQ(Utf8(PlainToolTip(Window->chkRS485)),
                      "此串口不支持 RS-485 模式：原始 TCP 端口没有 RS-485 模式");
        }
        EXPECT_EQ(LatinSentences(*Window), std::vector<std::string>{});
    }
}

} // namespace
