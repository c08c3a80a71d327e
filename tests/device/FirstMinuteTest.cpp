// The first minute as tools/run.sh sets it up: the device in echo mode with a link to its port,
// the window on that link (--port) with a settings file of its own (--config), so that no
// /dev/pts number is saved. What the send box sends comes back into the receive box.

#include "ChildProcess.h"
#include "CommUnit.h"
#include "MeterUnit.h"
#include "WindowFixture.h"

#include <QPlainTextEdit>

#include <csignal>

namespace {

TEST_F(TWindowTest, SendBoxComesBackFromTheEchoDevice) {
    const std::string Link = Path("port");
    TChildProcess Device(VELMORA_DEVICE_PATH, {"--mode", "echo", "--link", Link});
    const std::optional<std::string> Port = Device.ReadLine();
    ASSERT_TRUE(Port) << "no port path printed";
    TfrmMain& W = StartWindow(QString::fromStdString(Link), std::nullopt);
    ASSERT_EQ(Panel(0), Link + "串口已打开");

    W.mmoSend->setPlainText(QStringLiteral("01 02 03 48 49"));
    Run(&TfrmMain::btnSendClick);
    ASSERT_TRUE(PumpUntil([&] { return W.RecvCount == 5; })) << W.RecvCount;
    ASSERT_TRUE(WaitForReceiveBox());
    EXPECT_EQ(Utf8(W.mmoRecv->toPlainText()), "01 02 03 48 49 ");
    EXPECT_EQ(Panel(1), "接收字节数：5");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();

    CloseWindow();
    EXPECT_NE(ReadFile(ConfigPath).find("ComName=" + Link + "\n"), std::string::npos)
        << "the link is saved, not " << *Port;
    Device.Signal(SIGTERM);
    EXPECT_EQ(Device.WaitForExit(), 0);
}

} // namespace
