// The send list's window on a pseudo-terminal: the bytes each item puts on the line, bad items
// sending nothing, sequences in order and their ends, the list kept through exit and start and
// through export and import, and the main window's send box left as it was.

#include "CodePageUnit.h"
#include "CommThreadLink.h"
#include "ConvertUnit.h"
#include "ErrorBoxUnit.h"
#include "SendListFileUnit.h"
#include "SendListModelUnit.h"
#include "SendListUnit.h"
#include "TrafficWindowUnit.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace {

// The texts are given in UTF-8 and stored in GBK, the encoding a TSendItem holds. Selected is not
// set here, so an item keeps its default, ticked; a test that needs an unticked item clears it
// afterwards.
TSendItem Item(bool Hex, const std::string& DataUtf8, TSendCheck Check = TSendCheck::None,
               int32_t Delay = 0, const std::string& NameUtf8 = {}) {
    TSendItem Result;
    Result.Name = Utf8ToGbk(NameUtf8);
    Result.Hex = Hex;
    Result.Data = Utf8ToGbk(DataUtf8);
    Result.Check = Check;
    Result.Delay = Delay;
    return Result;
}

// The bytes as the tooltip shows them.
std::string HexText(const std::string& Bytes) {
    // Blanks at either end are trimmed, so that the comparison with the tooltip is about the bytes
    // and not about how the last pair is ended.
    return QString::fromStdString(BytesToHex(TBytes(Bytes.begin(), Bytes.end()), true))
        .trimmed()
        .toStdString();
}

// Each test starts with the port open on a pseudo-terminal and the list's window made. List is a
// plain pointer into the running main window: after CloseWindow and StartWindow it must be fetched
// again with OpenList before it is used.
class SendListTest : public TWindowTest {
protected:
    void SetUp() override {
        TWindowTest::SetUp();
        ASSERT_TRUE(Device.Valid());
        WriteConfig(Device.SlavePath());
        StartWindow();
        // "关闭" on the button means the start has already opened the port. A fatal failure in SetUp
        // keeps gtest from running the test body, so the tests below may rely on an open port.
        ASSERT_EQ(Utf8(Window->btnOpen->text()), "关闭");
        OpenList();
    }
    void OpenList() {
        Window->btnSendList->click();
        List = Window->frmSendList;
        ASSERT_NE(List, nullptr);
        // Never painted, as the main window in these tests (see StartWindow).
        List->setUpdatesEnabled(false);
    }
    // A command of the list's window, run through the top-level handler as Qt would.
    void Run(void (TfrmSendList::*Handler)(QObject*)) {
        // This Run hides the base class's function of the same name, so a command of the main
        // window has to be called as TWindowTest::Run in these tests. The handler gets the list's
        // window itself as its sender.
        TfrmSendList* Target = List;
        RunGuarded([Target, Handler] { (Target->*Handler)(Target); });
    }
    void SendRow(int Row) {
        TfrmSendList* Target = List;
        RunGuarded([Target, Row] { Target->SendRow(Row); });
    }
    bool WaitUntilStopped() {
        // True as soon as the sequence has ended, whatever ended it; the caller tells finished,
        // stopped, lost and failed apart by Sequence().End().
        return PumpUntil([&] { return !List->Sequence().Running(); });
    }
    std::string Status() const { return Utf8(List->StatusText()); }

    TPtyDevice Device;
    TfrmSendList* List = nullptr;
};

TEST_F(SendListTest, EachItemPutsItsBytesAndChecksumOnTheLine) {
    struct TCase {
        const char* What;
        TSendItem Item;
        std::string Bytes;
    };
    // Expected bytes are the data followed by the checksum. The sum is one byte: 01+03+00+00+00+01
    // gives 05, and 00+FF gives FF. The CRC16 is two bytes, the low one first: C4 0B for 01 03 00
    // 00 00 02. Data holding a zero byte needs std::string's length argument, since a bare literal
    // would end at the first zero. Chinese goes out as GBK, two bytes a character.
    const TCase Cases[] = {
        {"hex, no checksum", Item(true, "01 03 00 00 00 01"), std::string("\x01\x03\0\0\0\x01", 6)},
        {"hex with the sum", Item(true, "01 03 00 00 00 01", TSendCheck::Sum),
         std::string("\x01\x03\0\0\0\x01\x05", 7)},
        {"hex with CRC16", Item(true, "01 03 00 00 00 02", TSendCheck::Crc16),
         std::string("\x01\x03\0\0\0\x02\xC4\x0B", 8)},
        {"characters with \\r\\n and CRC16", Item(false, "AT\\r\\n", TSendCheck::Crc16),
         "AT\r\n\xD1\x5F"},
        {"\\t and \\\\", Item(false, "a\\tb\\\\c"), "a\tb\\c"},
        {"\\xNN and the sum", Item(false, "\\x00\\xff", TSendCheck::Sum),
         std::string("\x00\xFF\xFF", 3)},
        {"Chinese", Item(false, "中文"), "\xD6\xD0\xCE\xC4"},
    };
    const QString SendBox = QStringLiteral("01 02");
    Window->mmoSend->setPlainText(SendBox);
    // The send box has a checksum field of its own. Its content is taken before the first send and
    // compared after the last, to show that the list's sends go past both.
    const QString Echo = Window->edtCheck->text();
    int64_t Total = 0;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        // Row 0 holds a different byte, FF, so that sending the wrong row shows up in what the
        // device receives.
        List->SetItems({Item(true, "FF"), Case.Item});
        SendRow(1);
        EXPECT_EQ(Device.Receive(Case.Bytes.size()), Case.Bytes);
        // The counter runs on over the cases and includes the checksum bytes: 6 after the first
        // case, 6 + 7 = 13 after the second.
        Total += static_cast<int64_t>(Case.Bytes.size());
        EXPECT_EQ(Window->SendCount, Total);
        EXPECT_EQ(Panel(2), "发送字节数：" + std::to_string(Total));
        EXPECT_EQ(List->Model->BytesText(1).toStdString(), HexText(Case.Bytes));
    }
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    // The send box and its echo are the send box's own.
    EXPECT_EQ(Window->mmoSend->toPlainText(), SendBox);
    EXPECT_EQ(Window->edtCheck->text(), Echo);
}

TEST_F(SendListTest, ABadItemSendsNothing) {
    struct TCase {
        TSendItem Item;
        std::string Error; // the error box adds a full stop
    };
    // Escape errors name the item by its place counted from 1, so row 1 is "第2条", and add the name
    // in quotes only where there is one. The hexadecimal error carries neither; it is the text of
    // the failed number conversion.
    const TCase Cases[] = {
        {Item(true, "01 zz", TSendCheck::Crc16), "'$zz' is not a valid integer value"},
        {Item(false, "AT\\q", TSendCheck::None, 0, "读"), "第2条“读”：无效的转义 \\q"},
        {Item(false, "AT\\", TSendCheck::Sum, 0, "x"), "第2条“x”：无效的转义 \\"},
        {Item(false, "\\x4", TSendCheck::None), "第2条：无效的转义 \\x4"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Error);
        List->SetItems({Item(true, "01"), Case.Item});
        Errors.clear();
        SendRow(1);
        // The whole list of errors is compared, so a second box for the same item would fail as
        // well as a wrong text.
        EXPECT_EQ(Errors, QStringList{QString::fromStdString(Case.Error + ".")});
        // A sequence checks every ticked item before it sends the first.
        Errors.clear();
        Run(&TfrmSendList::btnRunClick);
        EXPECT_EQ(Errors, QStringList{QString::fromStdString(Case.Error + ".")});
        EXPECT_FALSE(List->Sequence().Running());
        // This one wait covers both attempts, the single send and the sequence. The valid 01 of
        // row 0 must not arrive either, which shows that the check comes before the first item is
        // sent.
        EXPECT_EQ(Device.ReceiveWithin(100ms), "");
        EXPECT_EQ(Window->SendCount, 0);
        // The tooltip tells before any send.
        EXPECT_EQ(List->Model->BytesText(1).toStdString(), Case.Error);
    }
}

TEST_F(SendListTest, ASequenceSendsTheTickedItemsInOrderOnceARound) {
    TSendItem Skipped = Item(true, "EE");
    // An unticked item between ticked ones: its EE must be missing from the line, yet its row
    // still counts in the numbers the status shows.
    Skipped.Selected = false;
    List->SetItems({Item(true, "01", TSendCheck::None, 5), Skipped,
                    Item(false, "B\\r", TSendCheck::None, 0),
                    Item(true, "03", TSendCheck::Sum, 1)});
    List->chkLoop->setChecked(true);
    List->spnRounds->setValue(3);
    Run(&TfrmSendList::btnRunClick);
    ASSERT_TRUE(WaitUntilStopped());
    // The literal is split because a hexadecimal escape takes in every hexadecimal digit after it:
    // "\x01B" would be the single byte 1B. A round is five bytes, 01, B, CR, then 03 with its sum
    // 03, so three rounds make fifteen.
    const std::string Round = "\x01"
                              "B\r"
                              "\x03\x03";
    EXPECT_EQ(Device.Receive(3 * Round.size()), Round + Round + Round);
    EXPECT_EQ(Device.ReceiveWithin(100ms), "") << "nothing after the last round";
    EXPECT_EQ(List->Sequence().End(), TSequenceEnd::Finished);
    // The last item is number 4, its row in the list, although only three items are ticked. The
    // round is shown with the total because a number of rounds was set.
    EXPECT_EQ(Status(), "已完成  第 3/3 轮  第 4 条");
    EXPECT_EQ(Window->SendCount, static_cast<int64_t>(3 * Round.size()));
    EXPECT_EQ(List->Model->RunningRow(), std::nullopt);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();

    // Without "循环" one round, whatever "次数" says.
    List->chkLoop->setChecked(false);
    // The rounds box still holds 3 here. One round on the line, and a status without a total, show
    // that it is ignored while the loop is off.
    Run(&TfrmSendList::btnRunClick);
    ASSERT_TRUE(WaitUntilStopped());
    EXPECT_EQ(Device.Receive(Round.size()), Round);
    EXPECT_EQ(Status(), "已完成  第 1 轮  第 4 条");
}

TEST_F(SendListTest, TheRunningItemIsMarkedAndTheListLocked) {
    // A delay is spent after its own item. With 0 behind the first and a minute behind the second,
    // both bytes go out at once and the sequence then rests on row 1 long enough for all the
    // checks below.
    List->SetItems(
        {Item(true, "01", TSendCheck::None, 0), Item(true, "02", TSendCheck::None, 60000)});
    List->chkLoop->setChecked(true);
    Run(&TfrmSendList::btnRunClick);
    ASSERT_TRUE(PumpUntil([&] { return List->Model->RunningRow() == 1; }));
    EXPECT_EQ(Device.Receive(2), "\x01\x02");
    EXPECT_EQ(Status(), "运行中  第 1 轮  第 2 条");
    EXPECT_TRUE(
        List->Model->data(List->Model->index(1, NameColumn), Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(List->Model->flags(List->Model->index(0, DataColumn)) & Qt::ItemIsEditable);
    EXPECT_FALSE(List->btnAdd->isEnabled());
    EXPECT_FALSE(List->btnRun->isEnabled());
    EXPECT_TRUE(List->btnStop->isEnabled());
    // The row's own button does nothing meanwhile.
    SendRow(0);
    EXPECT_EQ(Device.ReceiveWithin(50ms), "");

    Run(&TfrmSendList::btnStopClick);
    EXPECT_FALSE(List->Sequence().Running());
    // Stopping keeps the round and item reached in the status text, while the mark on the row is
    // taken away and the cells can be edited again.
    EXPECT_EQ(Status(), "已停止  第 1 轮  第 2 条");
    EXPECT_EQ(List->Model->RunningRow(), std::nullopt);
    EXPECT_TRUE(List->Model->flags(List->Model->index(0, DataColumn)) & Qt::ItemIsEditable);
    EXPECT_EQ(Device.ReceiveWithin(100ms), "");
}

TEST_F(SendListTest, ASequenceStopsWhenThePortClosesOrTheWindowDoes) {
    // One item in a loop, 10 ms apart. Receiving three copies before the close proves that the
    // sequence is in full swing and not just at its first send.
    List->SetItems({Item(true, "01", TSendCheck::None, 10)});
    List->chkLoop->setChecked(true);
    // Closed by the open/close command.
    Run(&TfrmSendList::btnRunClick);
    ASSERT_EQ(Device.Receive(3), "\x01\x01\x01");
    TWindowTest::Run(&TfrmMain::btnOpenClick);
    ASSERT_EQ(Utf8(Window->btnOpen->text()), "打开");
    EXPECT_FALSE(List->Sequence().Running());
    EXPECT_EQ(List->Sequence().End(), TSequenceEnd::PortClosed);
    // Only the beginning is compared: the round that follows it depends on how many went out
    // before the close.
    EXPECT_EQ(Status().substr(0, std::string("串口已关闭").size()), "串口已关闭");
    Device.Drain(); // what was written before the close
    EXPECT_EQ(Device.ReceiveWithin(100ms), "");

    // A send opens the closed port, as the send box's does; closing the window stops it.
    Run(&TfrmSendList::btnRunClick);
    ASSERT_EQ(Device.Receive(3), "\x01\x01\x01");
    // The end is Stopped here and PortClosed above, so the two causes stay distinguishable. The
    // port itself is not what ends this run.
    List->close();
    EXPECT_FALSE(List->Sequence().Running());
    EXPECT_EQ(List->Sequence().End(), TSequenceEnd::Stopped);
    Device.Drain();
    EXPECT_EQ(Device.ReceiveWithin(100ms), "");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(SendListTest, ASequenceGoesNoFasterThanTheLineTakesItsBytes) {
    // The device reads nothing for a while: once the line is full, the port cannot write, and
    // the sequence waits instead of piling items up in the port's queue.
    const std::string Kilobyte(1024, 'U');
    // With no delay between items, the only thing that can slow the sequence down is the port's
    // own progress in writing.
    List->SetItems({Item(false, Kilobyte, TSendCheck::None, 0)});
    List->chkLoop->setChecked(true);
    Run(&TfrmSendList::btnRunClick);
    PumpFor(300ms);
    EXPECT_TRUE(List->Sequence().Running());
    const int64_t Counted = Window->SendCount;
    EXPECT_GT(Counted, 0);
    // The bound is 512 items of 1024 bytes. The device has read nothing so far, so whatever was
    // counted lies in the line's buffers or in the port's queue.
    EXPECT_LT(Counted, 512 * 1024) << "items piled up behind a full line";
    Run(&TfrmSendList::btnStopClick);
    // What was counted reaches the device, and nothing after the stop.
    const int64_t Sent = Window->SendCount;
    EXPECT_EQ(Device.Receive(static_cast<size_t>(Sent)).size(), static_cast<size_t>(Sent));
    EXPECT_EQ(Device.ReceiveWithin(100ms), "");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(SendListTest, ASequenceStopsWhenTheDeviceIsLost) {
    List->SetItems({Item(true, "01", TSendCheck::None, 10)});
    List->chkLoop->setChecked(true);
    Run(&TfrmSendList::btnRunClick);
    ASSERT_EQ(Device.Receive(2), "\x01\x01");
    // Closing the master end hangs up the terminal, as when an adapter is unplugged. The end must
    // be PortLost, not the PortClosed of a port closed by command.
    Device.CloseMaster();
    ASSERT_TRUE(WaitUntilStopped());
    EXPECT_EQ(List->Sequence().End(), TSequenceEnd::PortLost);
    EXPECT_EQ(Status().substr(0, std::string("串口已断开").size()), "串口已断开");
}

namespace {
// Atomic so that the write may be called on a thread other than the one the test reads the count
// on.
std::atomic<int> FailedWrites{0};
// Has the signature of POSIX write and fails as it does, with -1 and errno set, taking no byte. It
// is put in through CommWriteCall.
ssize_t NoSpaceWrite(int, const void*, size_t) {
    ++FailedWrites;
    errno = ENOSPC;
    return -1;
}
} // namespace

// A write fails on a device that is still there (a USB driver's error, say): the port stays
// open but takes nothing more, so the sequence must end rather than wait for the bytes to be
// written.
TEST_F(SendListTest, ASequenceEndsWhenAWriteFailsOnADeviceStillThere) {
    List->SetItems({Item(true, "01", TSendCheck::None, 10)});
    List->chkLoop->setChecked(true);
    Run(&TfrmSendList::btnRunClick);
    ASSERT_EQ(Device.Receive(2), "\x01\x01");
    FailedWrites = 0;
    // Replaced only after two items have arrived, so that the port is open and the sequence under
    // way, and it is the running sequence that meets the failure.
    CommWriteCall = &NoSpaceWrite;
    const bool Stopped = WaitUntilStopped();
    // The real write goes back before the result is asserted. ASSERT_TRUE leaves the function when
    // it fails, and the failing write would then stay in place for the tests that follow in the
    // same process.
    CommWriteCall = &write;
    ASSERT_TRUE(Stopped) << "the sequence still runs after the write failed";
    // Shows that the replaced write was really called, so the end was not reached by some other
    // way.
    EXPECT_GT(FailedWrites.load(), 0);
    EXPECT_EQ(List->Sequence().End(), TSequenceEnd::SendFailed);
    EXPECT_EQ(Status().substr(0, std::string("发送失败：").size()), "发送失败：");
    EXPECT_EQ(Utf8(Window->btnOpen->text()), "关闭") << "a failed write closes nothing";
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(SendListTest, ListIsKeptThroughExitAndStart) {
    // The fields are chosen to strain the file format: semicolons, equals signs, both kinds of
    // quotes, blanks at the ends, backslashes and the longest delay. In GBK 乗 is 81 5C, whose
    // second byte equals a backslash, so handling the text byte by byte could mistake it for an
    // escape.
    std::vector<TSendItem> Items = {
        Item(true, "01 03 00 00 00 02", TSendCheck::Crc16, 500, "读 = 寄存器; \"1\""),
        Item(false, "  AT\\r\\n  ", TSendCheck::Sum, 3600000, "  blanks\\  "),
        Item(false, "乗中文\\\\", TSendCheck::None, 0, "'single', \"double\""),
    };
    Items[1].Selected = false;
    List->SetItems(Items);
    const std::string ListFile = Path("Config.sendlist.csv");
    EXPECT_FALSE(Exists(ListFile)) << "written at exit, not before";
    CloseWindow();
    // The file is compared with what Format gives and the restarted window with the items
    // themselves, so writing at exit and reading at start are checked separately.
    EXPECT_EQ(ReadFile(ListFile), SendListFile::Format(Items));

    StartWindow();
    OpenList();
    EXPECT_EQ(List->Items(), Items);
    EXPECT_EQ(Status(), "");
}

TEST_F(SendListTest, NothingIsWrittenForAListNeverChanged) {
    // The window has been opened but its list not touched, which must not be enough to create the
    // file.
    CloseWindow();
    EXPECT_FALSE(Exists(Path("Config.sendlist.csv")));
    // A list that could not be read is shown why, and stays as it was.
    WriteFile(Path("Config.sendlist.csv"), "名称,数据\n\"a,01\n");
    StartWindow();
    OpenList();
    EXPECT_EQ(Status(), Path("Config.sendlist.csv") + "：第2行：引号没有闭合");
    EXPECT_TRUE(List->Items().empty());
    CloseWindow();
    // The window closed with an empty list after a failed read. Writing that at exit would destroy
    // the user's file, so its content must be the same as before.
    EXPECT_EQ(ReadFile(Path("Config.sendlist.csv")), "名称,数据\n\"a,01\n");
}

TEST_F(SendListTest, ExportAndImportRoundTrip) {
    const std::vector<TSendItem> Items = {
        Item(true, "01 06 00 01 12 34", TSendCheck::Crc16, 100, "写=1;"),
        Item(false, "\\x41\\\\ \"q\" ", TSendCheck::Sum, 7, " 中文 "),
    };
    List->SetItems(Items);
    const QString File = QString::fromStdString(Path("shared list.csv"));
    // Replaces the file dialog, which would wait for a user. The lambdas hold File by reference
    // and may be called only while this test body runs.
    List->ChooseExportFile = [&](QWidget*) { return File; };
    List->ChooseImportFile = [&](QWidget*) { return File; };
    Run(&TfrmSendList::btnExportClick);
    EXPECT_EQ(ReadFile(File.toStdString()), SendListFile::Format(Items));
    // Emptied in between, so that the items found after the import can only have come from the
    // file.
    List->SetItems({});
    Run(&TfrmSendList::btnImportClick);
    EXPECT_EQ(List->Items(), Items);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();

    // A file that cannot be read leaves the list as it was, with the reason.
    WriteFile(File.toStdString(), "名称,数据\nx,01,02\n");
    Run(&TfrmSendList::btnImportClick);
    EXPECT_EQ(List->Items(), Items);
    EXPECT_EQ(Errors, QStringList{File + QStringLiteral("：第2行：应有 2 个字段，实有 3 个.")});
    // Cancelled dialogs do nothing.
    List->ChooseImportFile = [](QWidget*) { return QString(); };
    Run(&TfrmSendList::btnImportClick);
    EXPECT_EQ(List->Items(), Items);
}

TEST_F(SendListTest, EditingTheList) {
    Run(&TfrmSendList::btnAddClick);
    Run(&TfrmSendList::btnAddClick);
    ASSERT_EQ(List->Model->rowCount(), 2);
    TSendListModel& M = *List->Model;
    EXPECT_TRUE(M.setData(M.index(0, NameColumn), QStringLiteral("一"), Qt::EditRole));
    EXPECT_TRUE(M.setData(M.index(0, DataColumn), QStringLiteral("01 02"), Qt::EditRole));
    EXPECT_TRUE(M.setData(M.index(0, CheckColumn), QStringLiteral("CRC16"), Qt::EditRole));
    // 3600000 is the largest delay accepted; one more is refused. A refused edit returns false and
    // leaves the old value, which the comparison of the whole item below confirms for the delay
    // and the checksum.
    EXPECT_TRUE(M.setData(M.index(0, DelayColumn), 3600000, Qt::EditRole));
    EXPECT_FALSE(M.setData(M.index(0, DelayColumn), 3600001, Qt::EditRole));
    EXPECT_FALSE(M.setData(M.index(0, CheckColumn), QStringLiteral("CRC32"), Qt::EditRole));
    EXPECT_TRUE(M.setData(M.index(1, HexColumn), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(M.setData(M.index(1, DataColumn), QStringLiteral("hi\\n"), Qt::EditRole));
    // Hex was never set for this row, so the equality also shows that a newly added item starts as
    // hexadecimal and ticked.
    EXPECT_EQ(M.Items()[0], Item(true, "01 02", TSendCheck::Crc16, 3600000, "一"));
    EXPECT_EQ(M.Items()[1].Hex, false);

    List->tblItems->setCurrentIndex(M.index(1, NameColumn));
    Run(&TfrmSendList::btnUpClick);
    EXPECT_EQ(GbkToUtf8(M.Items()[0].Data), "hi\\n");
    // The current row follows the item that was moved. Down and Delete depend on it: Down brings
    // the same item back to row 1, and Delete then removes that one, leaving "一".
    EXPECT_EQ(List->tblItems->currentIndex().row(), 0);
    Run(&TfrmSendList::btnDownClick);
    EXPECT_EQ(GbkToUtf8(M.Items()[1].Data), "hi\\n");
    Run(&TfrmSendList::btnDeleteClick);
    ASSERT_EQ(M.rowCount(), 1);
    EXPECT_EQ(GbkToUtf8(M.Items()[0].Name), "一");

    // At most 1000 items.
    List->SetItems(std::vector<TSendItem>(MaxSendItems - 1));
    EXPECT_TRUE(List->btnAdd->isEnabled());
    Run(&TfrmSendList::btnAddClick);
    EXPECT_EQ(M.rowCount(), static_cast<int>(MaxSendItems));
    EXPECT_FALSE(List->btnAdd->isEnabled());
    // Calling the handler directly bypasses the disabled button, so the limit has to hold in the
    // handler too.
    Run(&TfrmSendList::btnAddClick);
    EXPECT_EQ(M.rowCount(), static_cast<int>(MaxSendItems));
}

// The send box's send path, its failure texts included, is the list's too.
class SendListClosedPortTest : public TWindowTest {};

TEST_F(SendListClosedPortTest, ASendOpensAClosedPortWithTheSendBoxsTexts) {
    WriteConfig(Path("no-such-port"));
    StartWindow();
    ASSERT_EQ(Utf8(Window->btnOpen->text()), "打开");
    Window->mmoSend->setPlainText(QStringLiteral("01"));
    TWindowTest::Run(&TfrmMain::btnSendClick);
    ASSERT_EQ(Errors.size(), 1);
    // Taken out of the list, so that Errors is empty again and the comparisons below see only the
    // boxes of the list's own sends.
    const QString SendBoxError = Errors.takeFirst();
    EXPECT_EQ(Utf8(SendBoxError), Path("no-such-port") + "打开串口出错.");

    Window->btnSendList->click();
    TfrmSendList* List = Window->frmSendList;
    List->setUpdatesEnabled(false);
    List->SetItems({Item(true, "01")});
    RunGuarded([&] { List->SendRow(0); });
    EXPECT_EQ(Errors, QStringList{SendBoxError});
    RunGuarded([&] { List->btnRunClick(List); });
    EXPECT_EQ(Errors, (QStringList{SendBoxError, SendBoxError}));
    EXPECT_EQ(List->Sequence().End(), TSequenceEnd::SendFailed);
    // The status repeats the box's reason without its full stop and adds the round and item at
    // which the sequence failed.
    EXPECT_EQ(Utf8(List->StatusText()),
              "发送失败：" + Path("no-such-port") + "打开串口出错  第 1 轮  第 1 条");
    EXPECT_EQ(Window->SendCount, 0);
}

TEST_F(SendListClosedPortTest, TheButtonStandsBeforeTheSeparatorOfExit) {
    WriteConfig(Path("no-such-port"));
    StartWindow();
    std::vector<QWidget*> Widgets;
    // Every action of the tool bar gives one entry, separators included, so distances between
    // entries count a separator as one place.
    for (QAction* Action : Window->ToolBar1->actions())
        Widgets.push_back(Window->ToolBar1->widgetForAction(Action));
    const auto At = [&](QWidget* Widget) {
        return std::find(Widgets.begin(), Widgets.end(), Widget) - Widgets.begin();
    };
    const auto List = At(Window->btnSendList);
    // At gives the number of entries for a widget that is not on the bar. This check rules that
    // out before the places next to it are compared.
    ASSERT_LT(List, static_cast<long>(Widgets.size()));
    EXPECT_EQ(Utf8(Window->btnSendList->text()), "多条发送");
    EXPECT_LT(At(Window->btnBmpDraw), List);
    // Then "波形", "终端", the separator, then "退出".
    EXPECT_EQ(At(Window->btnPlot), List + 1);
    EXPECT_EQ(At(Window->btnTerminal), List + 2);
    // Four places on, not three, because the separator takes the place after "终端".
    EXPECT_EQ(At(Window->btnExit), List + 4);
    EXPECT_EQ(Window->frmSendList, nullptr) << "made at the first click";
    Window->btnSendList->click();
    ASSERT_NE(Window->frmSendList, nullptr);
    Window->frmSendList->setUpdatesEnabled(false);
    EXPECT_EQ(Utf8(Window->frmSendList->windowTitle()), "多条发送");
    EXPECT_TRUE(Window->frmSendList->isVisible());
    TfrmSendList* First = Window->frmSendList;
    First->close();
    Window->btnSendList->click();
    EXPECT_EQ(Window->frmSendList, First) << "raised again, not made anew";
    EXPECT_TRUE(First->isVisible());
}

// A 2 MB item, unticked, costs the table no more than a short one: the view lays out a cell's
// text at each paint, opening the window paints it, and each step of a sequence paints the table
// again. Counted are the characters the cells are given to paint.
TEST_F(SendListTest, AHugeItemIsPaintedByTheHeadOfItsText) {
    // Passes each cell on to the real delegate after counting it, so painting stays as it is in
    // the program. The counters are mutable because paint is const.
    struct TCountingDelegate : TSendListDelegate {
        using TSendListDelegate::TSendListDelegate;
        void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                   const QModelIndex& Index) const override {
            ++Paints;
            Characters += Index.data(Qt::DisplayRole).toString().size();
            TSendListDelegate::paint(Painter, Option, Index);
        }
        mutable int Paints = 0;
        mutable qsizetype Characters = 0;
    };
    auto* Counting = new TCountingDelegate(List->tblItems);
    List->tblItems->setItemDelegate(Counting);
    std::string Data;
    while (Data.size() < (size_t{2} << 20))
        Data += "5A ";
    TSendItem Huge = Item(true, Data);
    Huge.Selected = false;
    List->SetItems({Huge, Item(true, "01"), Item(true, "02"), Item(true, "03")});
    // The display text may be shortened, but the edit role must not be: an editor opened on a
    // shortened text would write it back and lose the rest.
    EXPECT_EQ(List->Model->data(List->Model->index(0, DataColumn), Qt::EditRole).toString().size(),
              static_cast<qsizetype>(Data.size())); // the editor has it whole
    // OpenList switched painting off; this test is about painting and needs it on.
    List->setUpdatesEnabled(true);
    List->resize(760, 420);
    // Grabbing the viewport renders it at once, so the number of paints does not depend on when
    // the event loop gets to them.
    const auto Paint = [&] { List->tblItems->viewport()->grab(); };
    Paint(); // the window opens
    Run(&TfrmSendList::btnRunClick);
    // Paints the table at each step of the run. The wait also ends when the sequence does, since
    // the last step asked for need not come.
    for (int Step = 1; Step <= 3 && List->Sequence().Running(); ++Step) {
        Paint();
        PumpUntil(
            [&] { return !List->Sequence().Running() || List->Sequence().Step() >= size_t(Step); });
    }
    ASSERT_TRUE(WaitUntilStopped());
    Paint();
    EXPECT_EQ(Device.Receive(3), "\x01\x02\x03");
    // Without a lower bound the limit on characters would also be met by a table that was hardly
    // painted at all.
    ASSERT_GE(Counting->Paints, 3 * SendListColumnCount);
    // The limit is for all paints together. Handing out the huge item's text whole even once would
    // be over two million characters.
    EXPECT_LT(Counting->Characters, 20'000) << Counting->Paints << " cells painted";
}

// Qt's coarse timer may end a delay up to 5 % early: a tick before its time waits for the rest.
TEST_F(SendListTest, ADelayIsNeverShorterThanSet) {
    List->SetItems({Item(true, "01", TSendCheck::None, 60000), Item(true, "02")});
    Run(&TfrmSendList::btnRunClick);
    EXPECT_EQ(Device.Receive(1), "\x01");
    EXPECT_EQ(List->tmrSequence->timerType(), Qt::PreciseTimer);
    // The early tick below is meaningful only once the delay is running, and the byte's arrival at
    // the device does not tell that the timer has been started.
    ASSERT_TRUE(PumpUntil([&] { return List->tmrSequence->isActive(); }));
    QMetaObject::invokeMethod(List->tmrSequence, "timeout"); // long before its time
    EXPECT_EQ(Device.ReceiveWithin(200ms), "");
    EXPECT_TRUE(List->tmrSequence->isActive());
    // The wait must go on from the original minute, neither ended nor cut short by the early tick.
    // Only the 200 ms above and some overhead have passed, so 55 seconds is a generous floor.
    EXPECT_GT(List->tmrSequence->remainingTime(), 55000);
    EXPECT_EQ(List->Sequence().Step(), 0u);
    Run(&TfrmSendList::btnStopClick);
}

// A screen reader finds the tick cells checkable and ticks them, the "发送" column by its header,
// and each row's "发送" as a button it can press.
TEST_F(SendListTest, AScreenReaderTicksCellsAndPressesARowsSend) {
    List->SetItems({Item(true, "01 02"), Item(true, "03")});
    QAccessibleInterface* Table = QAccessible::queryAccessibleInterface(List->tblItems);
    ASSERT_NE(Table, nullptr);
    QAccessibleTableInterface* Cells = Table->tableInterface();
    ASSERT_NE(Cells, nullptr);
    EXPECT_EQ(Cells->rowCount(), 2);
    EXPECT_EQ(Utf8(Cells->columnDescription(SendColumn)), "发送");
    for (const int Column : {SelectedColumn, HexColumn}) {
        SCOPED_TRACE(Column);
        QAccessibleInterface* Tick = Cells->cellAt(0, Column);
        ASSERT_NE(Tick, nullptr);
        EXPECT_TRUE(Tick->state().checkable);
        EXPECT_TRUE(Tick->state().checked);
        ASSERT_NE(Tick->actionInterface(), nullptr);
        // The state is asked for again after the action, and the items are looked at after the
        // loop: the tick must reach the model, not just the cell's description.
        Tick->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_FALSE(Tick->state().checked);
    }
    EXPECT_FALSE(List->Items()[0].Selected);
    EXPECT_FALSE(List->Items()[0].Hex);

    // The second row is used, so that the 03 received below shows the button sends its own row and
    // not the first.
    QAccessibleInterface* Send = Cells->cellAt(1, SendColumn);
    ASSERT_NE(Send, nullptr);
    EXPECT_EQ(Utf8(Send->text(QAccessible::Name)), "发送");
    ASSERT_NE(Send->tableCellInterface(), nullptr);
    const QList<QAccessibleInterface*> Headers = Send->tableCellInterface()->columnHeaderCells();
    ASSERT_EQ(Headers.size(), 1);
    EXPECT_EQ(Utf8(Headers[0]->text(QAccessible::Name)), "发送");
    ASSERT_NE(Send->actionInterface(), nullptr);
    ASSERT_TRUE(
        Send->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    Send->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(Device.Receive(1), "\x03");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// The window's place and size, "循环", "次数" and "等待应答" are kept in Config.ini.
TEST_F(SendListTest, WindowAndSequenceOptionsAreKeptBetweenRuns) {
    List->resize(640, 300);
    List->chkLoop->setChecked(true);
    List->spnRounds->setValue(7);
    List->chkWaitAnswer->setChecked(true);
    CloseWindow();
    EXPECT_NE(ReadFile(ConfigPath).find("[SendList]\n"), std::string::npos);
    StartWindow();
    OpenList();
    EXPECT_TRUE(List->chkLoop->isChecked());
    EXPECT_EQ(List->spnRounds->value(), 7);
    // The rounds box must be usable straight after the start, when the loop's tick came from the
    // file and not from a click.
    EXPECT_TRUE(List->spnRounds->isEnabled());
    EXPECT_TRUE(List->chkWaitAnswer->isChecked());
    EXPECT_EQ(List->size(), QSize(640, 300));
}

// The section is written only once the window was used; a Config.ini that cannot be written
// gives one box, whatever windows were used.
TEST_F(SendListClosedPortTest, SettingsOnlyOnceUsedAndOneBoxWhenTheyCannotBeWritten) {
    WriteConfig(Path("no-such-port"));
    StartWindow();
    CloseWindow();
    EXPECT_EQ(ReadFile(ConfigPath).find("[SendList]"), std::string::npos);

    // The directory does not exist, so the settings cannot be written at exit.
    ConfigPath = Path("no-such-dir/Config.ini");
    StartWindow();
    Window->btnSendList->click();
    ASSERT_NE(Window->frmSendList, nullptr);
    Window->frmSendList->setUpdatesEnabled(false);
    Run(&TfrmMain::btnTrafficClick);
    ASSERT_NE(Window->TrafficWindow(), nullptr);
    Window->TrafficWindow()->setUpdatesEnabled(false);
    // Only the boxes shown while closing are of interest. Both the list and the traffic window
    // have been opened by then, and the comparison still allows a single box.
    Errors.clear();
    CloseWindow();
    EXPECT_EQ(Errors,
              QStringList{QString::fromStdString("Unable to write to " + ConfigPath + ".")});
}

} // namespace
