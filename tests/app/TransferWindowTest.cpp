// The window "文件传输" on a pseudo-terminal, with lrzsz's programs as the device: each on a
// socket pair that a relay of the test's joins to the pseudo-terminal's master (run directly on
// a terminal, lrzsz flushes its last bytes away at exit). While a transfer runs the main window
// holds its sends and its receive box; the traffic record gets a start row and an end row.

#include "LrzszPeer.h"
#include "LrzszRunnerUnit.h"
#include "TrafficRecorderUnit.h"
#include "TransferWindowUnit.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class TransferWindow : public TWindowTest {
protected:
    TfrmTransfer& Open(TTransferProtocol Protocol, bool Send) {
        WriteConfig(Device.SlavePath(), 115200);
        StartWindow();
        Run(&TfrmMain::btnTransferClick);
        TfrmTransfer* Transfer = Window->TransferWindow();
        EXPECT_NE(Transfer, nullptr);
        Transfer->ShowError = [this](QWidget*, const QString& Text) { Errors << Text; };
        Transfer->Timeouts.Purge = 100;
        Transfer->Timeouts.CharGap = 300;
        Transfer->cbbProtocol->setCurrentIndex(static_cast<int>(Protocol));
        (Send ? Transfer->rbSend : Transfer->rbRecv)->setChecked(true);
        return *Transfer;
    }
    // Runs the transfer to its end; false when it is still running at Limit.
    bool Finish(TfrmTransfer& Transfer, std::chrono::milliseconds Limit = 60s) {
        Transfer.btnStartClick(Transfer.btnStart);
        return PumpUntil([&] { return !Transfer.Running() && !Window->TransferHoldsPort(); },
                         Limit);
    }
    std::vector<std::string> TransferRows() const {
        std::vector<std::string> Rows;
        if (TrafficRecorder == nullptr)
            return Rows;
        const auto& Ring = TrafficRecorder->Ring();
        for (size_t I = 0; I < Ring.Size(); ++I)
            if (Ring.At(I).Bytes.rfind("文件传输", 0) == 0)
                Rows.push_back(Ring.At(I).Bytes);
        return Rows;
    }
    // A 4 MiB YMODEM receive from sb, run until 50,000 bytes of it have come.
    struct TMidFile {
        std::string Into;
        std::unique_ptr<TLrzszPeer> Peer;
        std::unique_ptr<TRelay> Relay;
    };
    TMidFile ReceiveUntilMidFile(TfrmTransfer& Transfer, const std::string& Name) {
        const auto Folder = FreshFolder(Name);
        TMidFile Mid{FreshFolder(Name + "-into"), nullptr, nullptr};
        WriteBytes(Folder + "/c.bin", RandomBytes(4 << 20, 2));
        Transfer.edtFolder->setText(QString::fromStdString(Mid.Into));
        Mid.Peer =
            std::make_unique<TLrzszPeer>("sb", std::vector<std::string>{"-b", "c.bin"}, Folder);
        Mid.Relay = std::make_unique<TRelay>(Device.Master(), Mid.Peer->Fd());
        Transfer.btnStartClick(Transfer.btnStart);
        EXPECT_TRUE(PumpUntil([&] {
            return Transfer.Session() != nullptr &&
                   Transfer.Session()->Engine().Progress().FileDone > 50'000;
        }));
        return Mid;
    }
    TPtyDevice Device;
};

unsigned NoiseSeed() {
    const char* Seed = std::getenv("VELMORA_NOISE_SEED");
    return Seed != nullptr ? static_cast<unsigned>(std::atoi(Seed)) : 5;
}

#define NEED_LRZSZ()                                                                               \
    if (!HaveLrzsz())                                                                              \
    GTEST_SKIP() << "lrzsz is not installed"

} // namespace

TEST_F(TransferWindow, ButtonAfterTheScriptOpensTheWindow) {
    TfrmTransfer& Transfer = Open(TTransferProtocol::YModem, true);
    std::vector<QWidget*> Widgets;
    for (QAction* Action : Window->ToolBar2->actions())
        Widgets.push_back(Window->ToolBar2->widgetForAction(Action));
    const auto At = [&](QWidget* W) {
        return std::find(Widgets.begin(), Widgets.end(), W) - Widgets.begin();
    };
    EXPECT_EQ(At(Window->btnTransfer), At(Window->btnScript) + 1);
    EXPECT_EQ(Utf8(Window->btnTransfer->text()), "文件传输");
    EXPECT_EQ(Utf8(Transfer.windowTitle()), "文件传输");
    EXPECT_EQ(Transfer.cbbProtocol->count(), 6);
    EXPECT_EQ(Utf8(Transfer.cbbProtocol->itemText(5)), "原始数据");
    // Nothing to send: a clear error, and the port is not held.
    Transfer.btnStartClick(Transfer.btnStart);
    EXPECT_FALSE(Window->TransferHoldsPort());
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Utf8(Errors.front()), "请先添加要发送的文件");
}

// A YMODEM batch to rb: every file byte-exact, the window's sends held meanwhile, the receive
// box untouched by the protocol's bytes, and one start row and one end row in the record.
TEST_F(TransferWindow, YmodemBatchToRbThroughThePortWithTheWindowHeld) {
    NEED_LRZSZ();
    TfrmTransfer& Transfer = Open(TTransferProtocol::YModem, true);
    const auto Folder = FreshFolder("win-to-rb");
    const auto Into = FreshFolder("win-to-rb-into");
    const std::vector<size_t> Sizes{0, 70'000}; // every size is tried against rb in transfer_tests
    QStringList Files;
    for (size_t Size : Sizes) {
        Files << QString::fromStdString(Folder + "/w" + std::to_string(Size));
        WriteBytes(Files.back().toStdString(), RandomBytes(Size, static_cast<unsigned>(Size)));
    }
    Transfer.AddFiles(Files);
    TLrzszPeer Rb("rb", {"-b"}, Into);
    TRelay Relay(Device.Master(), Rb.Fd());
    Window->mmoSend->setPlainText(QStringLiteral("HELD"));
    Transfer.btnStartClick(Transfer.btnStart);
    ASSERT_TRUE(Window->TransferHoldsPort());
    EXPECT_FALSE(Window->btnSend->isEnabled());
    Run(&TfrmMain::btnSendClick); // held: nothing goes
    ASSERT_TRUE(PumpUntil([&] { return !Transfer.Running(); }, 60s));
    EXPECT_FALSE(Window->TransferHoldsPort());
    EXPECT_TRUE(Window->btnSend->isEnabled());
    EXPECT_EQ(Utf8(Transfer.LastOutcome()), "成功");
    EXPECT_EQ(Rb.Wait(10'000), 0) << Rb.Errors();
    for (size_t Size : Sizes)
        EXPECT_EQ(ReadBytes(Into + "/w" + std::to_string(Size)),
                  RandomBytes(Size, static_cast<unsigned>(Size)));
    EXPECT_TRUE(Window->RecvText.empty());
    EXPECT_TRUE(Window->mmoRecv->toPlainText().isEmpty());
    const auto Rows = TransferRows();
    ASSERT_EQ(Rows.size(), 2u) << (Rows.empty() ? "" : Rows[0]);
    EXPECT_EQ(Rows[0], "文件传输 YMODEM 发送 w0 +1 70000 字节 开始");
    EXPECT_EQ(Rows[1].rfind("文件传输 YMODEM 发送 w0 +1 70000 字节 成功 ", 0), 0u) << Rows[1];
    EXPECT_NE(Rows[1].find(" 重试 0"), std::string::npos) << Rows[1];
}

TEST_F(TransferWindow, XmodemAndYmodemFromSxAndSbIntoTheFolder) {
    NEED_LRZSZ();
    TfrmTransfer& Transfer = Open(TTransferProtocol::XModem1K, false);
    const auto Folder = FreshFolder("win-from-sx");
    const auto Into = FreshFolder("win-from-sx-into");
    auto Bytes = RandomBytes(5000, 3);
    Bytes.back() = 'x';
    WriteBytes(Folder + "/s.bin", Bytes);
    Transfer.edtFolder->setText(QString::fromStdString(Into));
    Transfer.edtFileName->setText(QStringLiteral("got.bin"));
    Transfer.chkDropPadding->setChecked(true);
    {
        TLrzszPeer Sx("sx", {"-k", "-b", "s.bin"}, Folder);
        TRelay Relay(Device.Master(), Sx.Fd());
        ASSERT_TRUE(Finish(Transfer));
        EXPECT_EQ(Utf8(Transfer.LastOutcome()), "成功");
        EXPECT_EQ(ReadBytes(Into + "/got.bin"), Bytes);
    }
    // The same name again: asked, and kept when the user says no.
    int Asked = 0;
    Transfer.AskOverwrite = [&](QWidget*, const QString&) { return ++Asked, false; };
    Transfer.cbbProtocol->setCurrentIndex(static_cast<int>(TTransferProtocol::YModem));
    WriteBytes(Folder + "/got.bin", RandomBytes(700, 8));
    {
        TLrzszPeer Sb("sb", {"-b", "got.bin"}, Folder);
        TRelay Relay(Device.Master(), Sb.Fd());
        ASSERT_TRUE(Finish(Transfer));
    }
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(ReadBytes(Into + "/got.bin"), Bytes); // not overwritten
    EXPECT_TRUE(Window->mmoRecv->toPlainText().isEmpty());
}

// A relay that damages bytes: the transfer completes byte-exact with its retries counted, or
// fails with a reason; never a wrong file.
TEST_F(TransferWindow, ANoisyLineGivesTheRightFileOrAClearFailure) {
    NEED_LRZSZ();
    TfrmTransfer& Transfer = Open(TTransferProtocol::YModem, false);
    const auto Folder = FreshFolder("win-noise");
    const auto Into = FreshFolder("win-noise-into");
    const auto Bytes = RandomBytes(60'000, 21);
    WriteBytes(Folder + "/n.bin", Bytes);
    Transfer.edtFolder->setText(QString::fromStdString(Into));
    TLrzszPeer Sb("sb", {"-b", "n.bin"}, Folder);
    TRelay Relay(Device.Master(), Sb.Fd(), 5000, 20000, NoiseSeed());
    ASSERT_TRUE(Finish(Transfer, 90s));
    ASSERT_GT(Relay.Damaged(), 0);
    const auto Rows = TransferRows();
    ASSERT_EQ(Rows.size(), 2u);
    if (Utf8(Transfer.LastOutcome()) == "成功") {
        EXPECT_EQ(ReadBytes(Into + "/n.bin"), Bytes);
        EXPECT_EQ(Rows[1].find(" 重试 0"), std::string::npos) << Rows[1];
    } else {
        EXPECT_FALSE(std::filesystem::exists(Into + "/n.bin"));
        EXPECT_FALSE(Transfer.LastOutcome().isEmpty());
    }
}

// Cancel from the window while a file comes: the other side stops, no file is left, the port is
// released, and the end row says why.
TEST_F(TransferWindow, CancelMidFileLeavesNoFileAndReleasesThePort) {
    NEED_LRZSZ();
    TfrmTransfer& Transfer = Open(TTransferProtocol::YModem, false);
    TMidFile Mid = ReceiveUntilMidFile(Transfer, "win-cancel");
    const std::string& Into = Mid.Into;
    TLrzszPeer& Sb = *Mid.Peer;
    Transfer.btnCancelClick(Transfer.btnCancel);
    ASSERT_TRUE(PumpUntil([&] { return !Transfer.Running(); }, 20s));
    EXPECT_FALSE(Window->TransferHoldsPort());
    EXPECT_NE(Sb.Wait(10'000), -1) << "sb went on";
    EXPECT_TRUE(std::filesystem::is_empty(Into));
    const auto Rows = TransferRows();
    ASSERT_EQ(Rows.size(), 2u);
    EXPECT_NE(Rows[1].find(" 已取消 "), std::string::npos) << Rows[1];
}

TEST_F(TransferWindow, ZmodemThroughLrzszBothWays) {
    NEED_LRZSZ();
#if defined(__SANITIZE_THREAD__)
    // QProcess forks, and ThreadSanitizer ends a process that forks once it has threads.
    GTEST_SKIP() << "QProcess cannot start lrzsz under ThreadSanitizer";
#endif
    TfrmTransfer& Transfer = Open(TTransferProtocol::ZModem, true);
    const auto Folder = FreshFolder("win-z");
    const auto Into = FreshFolder("win-z-into");
    const auto Bytes = RandomBytes(300'000, 13);
    WriteBytes(Folder + "/z.bin", Bytes);
    Transfer.AddFiles({QString::fromStdString(Folder + "/z.bin")});
    {
        TLrzszPeer Rz("rz", {"-b"}, Into);
        TRelay Relay(Device.Master(), Rz.Fd());
        ASSERT_TRUE(Finish(Transfer));
        EXPECT_EQ(Utf8(Transfer.LastOutcome()), "成功");
        EXPECT_EQ(Rz.Wait(10'000), 0) << Rz.Errors();
        EXPECT_EQ(ReadBytes(Into + "/z.bin"), Bytes);
    }
    const auto Back = FreshFolder("win-z-back");
    Transfer.rbRecv->setChecked(true);
    Transfer.edtFolder->setText(QString::fromStdString(Back));
    // From sz twice onto the same name: the second is not asked about and is kept as
    // "z.bin.1", the first untouched; each time rz's own folder inside the chosen one is gone.
    const auto Other = RandomBytes(3000, 14);
    Transfer.AskOverwrite = [](QWidget*, const QString&) {
        ADD_FAILURE() << "ZMODEM asked";
        return true;
    };
    long Round = 0;
    for (const auto* Sent : {&Bytes, &Other}) {
        WriteBytes(Folder + "/z.bin", *Sent);
        {
            TLrzszPeer Sz("sz", {"-b", "z.bin"}, Folder);
            TRelay Relay(Device.Master(), Sz.Fd());
            ASSERT_TRUE(Finish(Transfer));
            EXPECT_EQ(Utf8(Transfer.LastOutcome()), "成功");
            EXPECT_EQ(Sz.Wait(10'000), 0) << Sz.Errors();
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Back), {}), ++Round);
    }
    EXPECT_EQ(ReadBytes(Back + "/z.bin"), Bytes);
    EXPECT_EQ(ReadBytes(Back + "/z.bin.1"), Other);
    // Every name up to "z.bin.999" taken: the file has nowhere to go, and that is no success.
    for (int Taken = 2; Taken < 1000; ++Taken)
        WriteBytes(Back + "/z.bin." + std::to_string(Taken), {});
    {
        TLrzszPeer Sz("sz", {"-b", "z.bin"}, Folder);
        TRelay Relay(Device.Master(), Sz.Fd());
        ASSERT_TRUE(Finish(Transfer));
        EXPECT_NE(Utf8(Transfer.LastOutcome()), "成功");
        Sz.Wait(10'000);
    }
    EXPECT_EQ(ReadBytes(Back + "/z.bin.1"), Other);
}

// Without sz, "ZMODEM" is greyed and its tooltip names what is missing; choosing it anyway
// (by the keyboard's index, say) gives the same reason and runs nothing: the folder's rz would
// leave a mark.
TEST_F(TransferWindow, WithoutLrzszZmodemSaysWhyAndRunsNothing) {
    const auto Programs = FreshFolder("win-no-sz");
    const auto Mark = Programs + "/rz-ran";
    {
        std::ofstream Rz(Programs + "/rz");
        Rz << "#!/bin/sh\ntouch '" << Mark << "'\n";
    }
    std::filesystem::permissions(Programs + "/rz", std::filesystem::perms::owner_all);
    struct TRestore {
        QString Dir = TLrzszRunner::ProgramDir();
        ~TRestore() { TLrzszRunner::ProgramDir() = Dir; }
    } Restore;
    TLrzszRunner::ProgramDir() = QString::fromStdString(Programs);

    TfrmTransfer& Transfer = Open(TTransferProtocol::ZModem, false);
    const int Z = static_cast<int>(TTransferProtocol::ZModem);
    const auto* Model = qobject_cast<QStandardItemModel*>(Transfer.cbbProtocol->model());
    ASSERT_NE(Model, nullptr);
    EXPECT_FALSE(Model->item(Z)->isEnabled());
    EXPECT_TRUE(Model->item(Z - 1)->isEnabled());
    const std::string Why = "ZMODEM 需要 lrzsz（未找到 " + Programs + "/sz）";
    EXPECT_EQ(Utf8(Transfer.cbbProtocol->itemData(Z, Qt::ToolTipRole).toString()), Why);

    Transfer.edtFolder->setText(QString::fromStdString(FreshFolder("win-no-sz-into")));
    Transfer.btnStartClick(Transfer.btnStart);
    EXPECT_FALSE(Transfer.Running());
    EXPECT_FALSE(Window->TransferHoldsPort());
    EXPECT_FALSE(PumpUntil([&] { return std::filesystem::exists(Mark); }, 300ms));
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Utf8(Errors.front()), Why);
}

TEST_F(TransferWindow, RawDataPacedByRate) {
    TfrmTransfer& Transfer = Open(TTransferProtocol::Raw, true);
    const auto Folder = FreshFolder("win-raw");
    std::string Text;
    for (int I = 0; I < 40; ++I)
        Text += ":10000000" + std::to_string(I) + "\r\n";
    WriteFile(Folder + "/r.hex", Text);
    Transfer.AddFiles({QString::fromStdString(Folder + "/r.hex")});
    Transfer.edtRate->setText(QStringLiteral("2000"));
    const auto Start = std::chrono::steady_clock::now();
    Transfer.btnStartClick(Transfer.btnStart);
    const std::string Got = Device.Receive(Text.size(), 10s);
    const auto Took = std::chrono::steady_clock::now() - Start;
    EXPECT_EQ(Got, Text);
    // 552 bytes at 2000 bytes a second: about a quarter of a second, never all at once.
    EXPECT_GE(Took, 200ms);
    ASSERT_TRUE(PumpUntil([&] { return !Transfer.Running(); }));
}

// Closing the port while a file comes ends the transfer at once: no file, the hold released, and
// the end row says why.
TEST_F(TransferWindow, ClosingThePortEndsTheTransfer) {
    NEED_LRZSZ();
    TfrmTransfer& Transfer = Open(TTransferProtocol::YModem, false);
    TMidFile Mid = ReceiveUntilMidFile(Transfer, "win-close");
    const std::string& Into = Mid.Into;
    Run(&TfrmMain::btnOpenClick); // "关闭"
    ASSERT_TRUE(PumpUntil([&] { return !Transfer.Running(); }, 5s));
    EXPECT_FALSE(Window->TransferHoldsPort());
    EXPECT_FALSE(Window->btnSend->isEnabled());
    EXPECT_TRUE(std::filesystem::is_empty(Into));
    EXPECT_EQ(Utf8(Transfer.LastOutcome()), "串口已关闭");
    const auto Rows = TransferRows();
    ASSERT_EQ(Rows.size(), 2u);
    EXPECT_NE(Rows[1].find(" 串口已关闭 "), std::string::npos) << Rows[1];
}
