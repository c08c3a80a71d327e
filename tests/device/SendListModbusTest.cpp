// The send list waiting for answers from velmora-device in Modbus mode: each request goes as
// soon as the answer to the one before has come, and a request to another address, which the
// device does not answer, is counted as a time-out after its delay.

#include "ChildProcess.h"
#include "CodePageUnit.h"
#include "ErrorBoxUnit.h"
#include "SendListUnit.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QToolButton>

#include <csignal>

namespace {

TSendItem Request(const std::string& NameUtf8, const std::string& Hex, int32_t Delay) {
    TSendItem Item;
    Item.Name = Utf8ToGbk(NameUtf8);
    Item.Data = Hex;
    Item.Check = TSendCheck::Crc16;
    Item.Delay = Delay;
    return Item;
}

TEST_F(TWindowTest, SendListIsPacedByTheModbusDevicesAnswers) {
    TChildProcess Device(VELMORA_DEVICE_PATH, {"--mode", "modbus"});
    const std::optional<std::string> Port = Device.ReadLine();
    ASSERT_TRUE(Port) << "no port path printed";
    TfrmMain& W = StartWindow(QString::fromStdString(*Port), 9600);
    ASSERT_EQ(Panel(0), *Port + "串口已打开");
    W.btnSendList->click();
    TfrmSendList* List = W.frmSendList;
    ASSERT_NE(List, nullptr);
    List->setUpdatesEnabled(false);

    // The answered requests may wait an hour: only their answers can make the sequence end
    // within the test's bound. The request to address 2 waits 300 ms.
    constexpr int32_t Hour = 3600000;
    List->SetItems({
        Request("读两个寄存器", "01 03 00 00 00 02", Hour),
        Request("别的地址", "02 03 00 00 00 02", 300),
        Request("写寄存器1", "01 06 00 01 12 34", Hour),
        Request("读回", "01 03 00 01 00 01", Hour),
    });
    List->chkWaitAnswer->setChecked(true);
    RunGuarded([&] { List->btnRunClick(List); });
    ASSERT_TRUE(PumpUntil([&] { return !List->Sequence().Running(); }, 20s))
        << Utf8(List->StatusText());

    EXPECT_EQ(List->Sequence().End(), TSequenceEnd::Finished);
    EXPECT_EQ(List->Sequence().Answers(), 3u);
    EXPECT_EQ(List->Sequence().Timeouts(), 1u);
    EXPECT_EQ(Utf8(List->StatusText()),
              "已完成  第 1 轮  第 4 条  应答 3  超时 1（最近超时：第 2 条）");
    // Each answer came back whole, in the order of the requests.
    ASSERT_TRUE(PumpUntil([&] { return W.RecvCount == 24; })) << W.RecvCount;
    ASSERT_TRUE(WaitForReceiveBox());
    EXPECT_EQ(Utf8(W.mmoRecv->toPlainText()), "01 03 04 00 00 00 00 FA 33 "
                                              "01 06 00 01 12 34 D5 7D "
                                              "01 03 02 12 34 B5 33 ");
    EXPECT_EQ(W.SendCount, 4 * 8);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();

    CloseWindow();
    Device.Signal(SIGTERM);
    EXPECT_EQ(Device.WaitForExit(), 0);
}

} // namespace
