// The first minute as tools/run.sh sets it up: the device in echo mode, the window on the port
// it printed (--port) with a settings file of its own (--config). What the send box sends comes
// back into the receive box.

#include "ChildProcess.h"
#include "CommUnit.h"
#include "MeterUnit.h"
#include "WindowFixture.h"

#include <QPlainTextEdit>

#include <csignal>

namespace {

TEST_F(TWindowTest, SendBoxComesBackFromTheEchoDevice) {
    TChildProcess Device(VELMORA_DEVICE_PATH, {"--mode", "echo"});
    const std::optional<std::string> Port = Device.ReadLine();
    ASSERT_TRUE(Port) << "no port path printed";
    TfrmMain& W = StartWindow(QString::fromStdString(*Port), std::nullopt);
    ASSERT_EQ(Panel(0), *Port + "串口已打开");

    W.mmoSend->setPlainText(QStringLiteral("01 02 03 48 49"));
    Run(&TfrmMain::btnSendClick);
    ASSERT_TRUE(PumpUntil([&] { return W.RecvCount == 5; })) << W.RecvCount;
    ASSERT_TRUE(WaitForReceiveBox());
    EXPECT_EQ(Utf8(W.mmoRecv->toPlainText()), "01 02 03 48 49 ");
    EXPECT_EQ(Panel(1), "接收字节数：5");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();

    CloseWindow();
    Device.Signal(SIGTERM);
    EXPECT_EQ(Device.WaitForExit(), 0);
}

} // namespace
