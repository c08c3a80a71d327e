// Waiting for an unplugged device opens only that device again: a USB adapter by its identity,
// also when it comes back under another name, never another adapter under the lost name; a
// pseudo-terminal only through a link made anew, never by a number that another program may have
// got since. A send while the window waits opens no other device either.

#include "CommUnit.h"
#include "ErrorBoxUnit.h"
#include "FaultWindow.h"
#include "MeterUnit.h"
#include "PortStateUnit.h"
#include "RadioGroupUnit.h"
#include "SendItemUnit.h"
#include "SendListUnit.h"
#include "StatusTextUnit.h"
#include "SysfsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Long enough for several looks for the device (one every 500 ms).
constexpr auto SeveralLooks = 1100ms;

const std::string PtyClosedLine =
    "创建这个伪终端的程序已将它关闭；它的编号现在可能属于另一个程序，所以不会自动再打开。";

const std::string NothingSentLine =
    "什么也没有发送：窗口等待期间，发送只会在拔下的那个设备上打开串口。";

std::string AnotherDeviceLine(const std::string& Mark) {
    return "这个名称下现在是另一个设备（" + Mark + "）；正在等待拔下的那个。点击“打开”即可使用它。";
}

// The sends a user makes by hand: Enter in the send box, a send-list row's "发送".
enum class TSendWay { Enter, ListRow };

const char* Named(TSendWay Way) {
    return Way == TSendWay::Enter ? "Enter in the send box" : "a send-list row's 发送";
}

dev_t DeviceOf(const std::string& Path) {
    struct stat Info {};
    EXPECT_EQ(stat(Path.c_str(), &Info), 0);
    return Info.st_rdev;
}

// A new pseudo-terminal with the number of Path, as the next terminal another program opens
// gets it; null when the number went elsewhere (the tries made meanwhile are let go).
std::unique_ptr<TPtyDevice> TakeNumberOf(const std::string& Path) {
    std::vector<std::unique_ptr<TPtyDevice>> Others;
    for (int Try = 0; Try < 64; ++Try) {
        auto Next = std::make_unique<TPtyDevice>();
        if (!Next->Valid())
            return nullptr;
        if (Next->SlavePath() == Path)
            return Next;
        Others.push_back(std::move(Next));
    }
    return nullptr;
}

class ReconnectTest : public TFaultWindowTest {
protected:
    std::string Tip() const { return PlainToolTip(StatusPanel(Window->statHint, 0)).toStdString(); }
    // Starts the window on Name, its devices described by the fixture tree.
    void StartOn(const std::string& Name) {
        WriteConfig(Path("none"));
        StartWindow();
        Window->SysRoot = Fixture->Root();
        Window->DevDir = DevDir;
        Window->cbbCOMName->setEditText(QString::fromStdString(Name));
        ClickOpen();
        ASSERT_TRUE(ShowsOpen()) << Panel(0);
    }
    void Link(const std::string& Target, const std::string& Name) {
        std::error_code Ignored;
        fs::remove(Name, Ignored);
        fs::create_symlink(Target, Name);
    }
    // The adapter is pulled out: its node and sysfs entries go, and the port sees the hang-up.
    void Unplug(TPtyDevice& Pty, const std::string& TtyName) {
        Fixture->RemoveTty(TtyName, DeviceOf(Pty.SlavePath()));
        fs::remove(DevDir + "/" + TtyName);
        Comm = &Port();
        Pty.CloseMaster();
        ASSERT_TRUE(PumpUntil([&] { return Hangups > 0; }));
    }
    // An adapter plugged in as TtyName, played by a new pseudo-terminal.
    std::unique_ptr<TPtyDevice> PlugIn(const std::string& TtyName, const TUsbAdapter& Adapter) {
        auto Pty = std::make_unique<TPtyDevice>();
        Fixture->AddUsbTty(TtyName, DeviceOf(Pty->SlavePath()), Adapter);
        Link(Pty->SlavePath(), DevDir + "/" + TtyName);
        return Pty;
    }

    // Sends Text (characters) the way a user does.
    void SendBy(TSendWay Way, const std::string& Text) {
        if (Way == TSendWay::Enter) {
            Window->rgSend->SetItemIndex(0);
            Window->mmoSend->setPlainText(QString::fromStdString(Text));
            QKeyEvent Press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(Window->mmoSend, &Press);
            return;
        }
        if (Window->frmSendList == nullptr)
            Window->btnSendList->click();
        TfrmSendList* List = Window->frmSendList;
        List->setUpdatesEnabled(false); // never painted, as the main window in these tests
        TSendItem Item;
        Item.Hex = false;
        Item.Data = Text;
        List->SetItems({Item});
        RunGuarded([List] { List->SendRow(0); });
    }
    // The adapter's node and sysfs entries go; its pseudo-terminal sees no port of the window.
    void Remove(TPtyDevice& Pty, const std::string& TtyName) {
        Fixture->RemoveTty(TtyName, DeviceOf(Pty.SlavePath()));
        fs::remove(DevDir + "/" + TtyName);
        Pty.CloseMaster();
    }

    void SetUp() override {
        TFaultWindowTest::SetUp();
        DevDir = Path("dev");
        fs::create_directory(DevDir);
        fs::create_directory(Path("sys"));
        Fixture = std::make_unique<TSysfsFixture>(Path("sys"));
    }

    std::string DevDir;
    std::unique_ptr<TSysfsFixture> Fixture; // in the test's directory, made with it
    TComm* Comm = nullptr;
};

// Each in a USB port of its own, as two adapters plugged in at once are.
TUsbAdapter AnotherAdapter() {
    TUsbAdapter Other;
    Other.Serial = "FT9XQ2LM";
    Other.UsbPort = "1-3";
    return Other;
}

TUsbAdapter InAnotherPort(const std::string& UsbPort = "1-4") {
    TUsbAdapter Same;
    Same.UsbPort = UsbPort;
    return Same;
}

// Another adapter shows up under the lost name: it is left alone, and the tooltip says so. The
// one unplugged comes back as ttyUSB1: the window follows it there and saves that name.
TEST_F(ReconnectTest, OnlyTheSameAdapterIsOpenedAndFollowedToItsNewName) {
    const std::string Lost = DevDir + "/ttyUSB0";
    std::unique_ptr<TPtyDevice> First = PlugIn("ttyUSB0", TUsbAdapter{});
    StartOn(Lost);
    Window->rgSend->SetItemIndex(0);
    Window->mmoSend->setPlainText(QStringLiteral("tick"));
    Window->lbledtAutoSend->setText(QStringLiteral("50"));
    Window->chkAutoSend->click();
    Unplug(*First, "ttyUSB0");
    EXPECT_EQ(Panel(0), Lost + "串口已断开");
    EXPECT_TRUE(Window->WaitingForDevice());

    std::unique_ptr<TPtyDevice> Other = PlugIn("ttyUSB0", AnotherAdapter());
    PumpFor(SeveralLooks);
    EXPECT_FALSE(ShowsOpen());
    EXPECT_TRUE(Window->WaitingForDevice());
    EXPECT_EQ(Panel(0), Lost + "串口已断开");
    EXPECT_EQ(Tip(), Panel(0) + "\n" + AnotherDeviceLine("0403:6001 FT9XQ2LM"));
    EXPECT_EQ(Other->Drain(), "") << "auto-send went to another adapter";

    std::unique_ptr<TPtyDevice> Back = PlugIn("ttyUSB1", InAnotherPort());
    ASSERT_TRUE(PumpUntil([&] { return ShowsOpen(); })) << Panel(0);
    const std::string NewName = DevDir + "/ttyUSB1";
    EXPECT_EQ(Window->cbbCOMName->currentText().toStdString(), NewName);
    EXPECT_EQ(Panel(0), NewName + "串口已打开");
    EXPECT_EQ(Tip(), Panel(0));
    EXPECT_TRUE(PumpUntil([&] { return Back->Pending() >= 4; })) << "auto-send resumes";
    EXPECT_EQ(Other->Drain(), "");
    ASSERT_TRUE(Back->Send("back"));
    EXPECT_TRUE(PumpUntil([&] { return Window->RecvCount >= 4; }));
    Window->chkAutoSend->click();
    CloseWindow();
    EXPECT_NE(ReadFile(ConfigPath).find("ComName=" + NewName + "\n"), std::string::npos)
        << ReadFile(ConfigPath);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

// The same adapter back under the same name opens as before; another one opens on a click.
TEST_F(ReconnectTest, SameAdapterUnderTheSameNameOpensAndAnotherOpensOnAClick) {
    const std::string Name = DevDir + "/ttyUSB0";
    std::unique_ptr<TPtyDevice> First = PlugIn("ttyUSB0", TUsbAdapter{});
    StartOn(Name);
    Unplug(*First, "ttyUSB0");
    std::unique_ptr<TPtyDevice> Again = PlugIn("ttyUSB0", TUsbAdapter{});
    ASSERT_TRUE(PumpUntil([&] { return ShowsOpen(); })) << Panel(0);
    EXPECT_EQ(Panel(0), Name + "串口已打开");

    Hangups = 0;
    Unplug(*Again, "ttyUSB0");
    std::unique_ptr<TPtyDevice> Other = PlugIn("ttyUSB0", AnotherAdapter());
    PumpFor(SeveralLooks);
    EXPECT_FALSE(ShowsOpen());
    ClickOpen();
    EXPECT_TRUE(ShowsOpen()) << Panel(0);
    EXPECT_EQ(Panel(0), Name + "串口已打开");
    EXPECT_FALSE(Window->WaitingForDevice());
    SendText(QStringLiteral("hi"), 0);
    EXPECT_EQ(Other->Receive(2), "hi");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

// Each send while the window waits looks for the device at once: another adapter at the lost name
// gets nothing, and the tooltip says why; the adapter waited for, back under a new name, is opened
// there by the send, which goes to it.
TEST_F(ReconnectTest, SendWhileWaitingOpensOnlyTheDeviceWaitedFor) {
    std::unique_ptr<TPtyDevice> Adapter = PlugIn("ttyUSB0", TUsbAdapter{});
    StartOn(DevDir + "/ttyUSB0");
    std::vector<std::unique_ptr<TPtyDevice>> Others;
    int NextTty = 1;
    for (const TSendWay Way : {TSendWay::Enter, TSendWay::ListRow}) {
        SCOPED_TRACE(Named(Way));
        const std::string LostTty = fs::path(Utf8(Window->cbbCOMName->currentText())).filename();
        Hangups = 0;
        Unplug(*Adapter, LostTty);
        Others.push_back(PlugIn(LostTty, AnotherAdapter()));
        const int64_t SentBefore = Window->SendCount;
        SendBy(Way, "stray");
        EXPECT_EQ(Others.back()->ReceiveWithin(200ms), "") << "sent to another adapter";
        EXPECT_FALSE(ShowsOpen());
        EXPECT_TRUE(Window->WaitingForDevice());
        EXPECT_EQ(Window->SendCount, SentBefore);
        EXPECT_EQ(Panel(0), DevDir + "/" + LostTty + "串口已断开");
        EXPECT_EQ(Tip(), Panel(0) + "\n" + NothingSentLine + "\n" +
                             AnotherDeviceLine("0403:6001 FT9XQ2LM"));

        const std::string BackTty = "ttyUSB" + std::to_string(NextTty++);
        Adapter = PlugIn(BackTty, InAnotherPort("1-" + std::to_string(NextTty + 3)));
        SendBy(Way, "back");
        EXPECT_EQ(Adapter->Receive(4), "back");
        EXPECT_TRUE(ShowsOpen()) << Panel(0);
        EXPECT_FALSE(Window->WaitingForDevice());
        EXPECT_EQ(Utf8(Window->cbbCOMName->currentText()), DevDir + "/" + BackTty);
        EXPECT_EQ(Tip(), Panel(0)) << "the refused send is no longer told";
        EXPECT_EQ(Window->SendCount, SentBefore + 4);
    }
    for (const auto& Other : Others)
        EXPECT_EQ(Other->Drain(), "");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

// One port of a multi-port adapter is waited for: the other port at its name is another device,
// and the port is opened where it comes back.
TEST_F(ReconnectTest, OnlyTheSamePortOfAMultiPortAdapterIsOpened) {
    std::unique_ptr<TPtyDevice> First = PlugIn("ttyUSB0", MultiPortAdapter("0"));
    std::unique_ptr<TPtyDevice> Second = PlugIn("ttyUSB1", MultiPortAdapter("1"));
    StartOn(DevDir + "/ttyUSB1");
    Remove(*First, "ttyUSB0");
    Unplug(*Second, "ttyUSB1");

    // Another adapter took ttyUSB0 meanwhile: the ports come back as ttyUSB1 and ttyUSB2.
    std::unique_ptr<TPtyDevice> Other = PlugIn("ttyUSB0", AnotherAdapter());
    std::unique_ptr<TPtyDevice> FirstBack = PlugIn("ttyUSB1", MultiPortAdapter("0"));
    PumpFor(SeveralLooks);
    EXPECT_FALSE(ShowsOpen()) << "the adapter's other port was taken";
    EXPECT_EQ(Tip(), Panel(0) + "\n" + AnotherDeviceLine("110a:1250 TAGDB1002"));
    std::unique_ptr<TPtyDevice> SecondBack = PlugIn("ttyUSB2", MultiPortAdapter("1"));
    ASSERT_TRUE(PumpUntil([&] { return ShowsOpen(); })) << Panel(0);
    EXPECT_EQ(Utf8(Window->cbbCOMName->currentText()), DevDir + "/ttyUSB2");
    SendText(QStringLiteral("hi"), 0);
    EXPECT_EQ(SecondBack->Receive(2), "hi");
    EXPECT_EQ(FirstBack->Drain(), "");
    EXPECT_EQ(Other->Drain(), "");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

// A bare /dev/pts/N is not waited for: the next terminal another program opens gets its number.
TEST_F(ReconnectTest, BarePseudoTerminalIsNotWaitedFor) {
    auto Device = std::make_unique<TPtyDevice>();
    const std::string Name = Device->SlavePath();
    StartOn(Name);
    Comm = &Port();
    Device->CloseMaster();
    ASSERT_TRUE(PumpUntil([&] { return Hangups > 0; }));
    EXPECT_EQ(Panel(0), Name + "串口已断开");
    EXPECT_EQ(Tip(), Panel(0) + "\n" + PtyClosedLine);
    EXPECT_FALSE(Window->WaitingForDevice());
    EXPECT_FALSE(ShowsOpen());

    Device.reset();
    std::unique_ptr<TPtyDevice> Shell = TakeNumberOf(Name);
    ASSERT_NE(Shell, nullptr) << "the number went to another program";
    PumpFor(SeveralLooks);
    EXPECT_FALSE(ShowsOpen());
    EXPECT_EQ(Comm->PortHandle(), 0);
    ASSERT_TRUE(Shell->Send("secret\r"));
    PumpFor(100ms);
    EXPECT_EQ(Shell->PortPending(), 7) << "the new terminal's input was taken";
    EXPECT_EQ(Window->RecvCount, 0);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

// A link that the device's program left behind starts to lead somewhere again when its old number
// goes to another program: that is not the device back. A link made anew is.
TEST_F(ReconnectTest, DanglingLinkToAReusedNumberIsNotOpened) {
    const std::string LinkName = Path("ttyV0");
    auto Device = std::make_unique<TPtyDevice>();
    const std::string Number = Device->SlavePath();
    Link(Number, LinkName);
    StartOn(LinkName);
    Comm = &Port();
    Device->CloseMaster();
    ASSERT_TRUE(PumpUntil([&] { return Hangups > 0; }));
    EXPECT_TRUE(Window->WaitingForDevice());

    Device.reset(); // the link stays, as after a program that was killed
    std::unique_ptr<TPtyDevice> Other = TakeNumberOf(Number);
    ASSERT_NE(Other, nullptr) << "the number went to another program";
    PumpFor(SeveralLooks);
    EXPECT_FALSE(ShowsOpen());
    EXPECT_EQ(Comm->PortHandle(), 0);
    EXPECT_TRUE(Window->WaitingForDevice());
    for (const TSendWay Way : {TSendWay::Enter, TSendWay::ListRow}) {
        SCOPED_TRACE(Named(Way));
        SendBy(Way, "stray");
        EXPECT_EQ(Other->ReceiveWithin(200ms), "") << "sent to the number's new owner";
        EXPECT_FALSE(ShowsOpen());
        EXPECT_EQ(Comm->PortHandle(), 0);
        EXPECT_EQ(Tip(), Panel(0) + "\n" + NothingSentLine);
    }

    TPtyDevice Again;
    Link(Again.SlavePath(), LinkName);
    ASSERT_TRUE(PumpUntil([&] { return ShowsOpen(); })) << Panel(0);
    EXPECT_EQ(Panel(0), LinkName + "串口已打开");
    ASSERT_TRUE(Again.Send("back"));
    EXPECT_TRUE(PumpUntil([&] { return Window->RecvCount == 4; }));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

} // namespace
