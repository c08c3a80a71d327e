// The port's state as the window tells it: the port list at each drop-down, and panel 0's tooltip
// with the whole panel text and, after a failed open, the reason with its fix.

#include "CodePageUnit.h"
#include "CommUnit.h"
#include "PortNameBoxUnit.h"
#include "PortStateUnit.h"
#include "RadioGroupUnit.h"
#include "SessionChild.h"
#include "StatusTextUnit.h"
#include "SysfsFixture.h"
#include "WindowFixture.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString PermissionLine =
    QStringLiteral("没有权限：把你的用户加入 dialout 组（sudo usermod -aG dialout $USER），"
                   "然后重新登录");
const QString BusyLine = QStringLiteral("设备忙：另一个程序占用着这个串口");
const QString SessionLine =
    QStringLiteral("这是一个正在运行的会话（shell 或登录）的终端，不是串口。");
const QString NoDeviceLine = QStringLiteral("没有这个设备：串口列表列出的是现在存在的串口");

class PortStateTest : public TWindowTest {
protected:
    // Starts the window on Name, with the port list given by Ports.
    TfrmMain& StartOn(const std::string& Name) {
        WriteConfig(Name);
        return StartWindow();
    }
    std::string Tip() const { return Utf8(PlainToolTip(StatusPanel(Window->statHint, 0))); }
    void ClickOpen() { Window->btnOpen->click(); }
    QStringList Items() const {
        QStringList List;
        for (int I = 0; I < Window->cbbCOMName->count(); ++I)
            List << Window->cbbCOMName->itemText(I);
        return List;
    }

    TPtyDevice Device;
};

// Root opens whatever the mode says; for as long as it lives, the process acts as nobody
// (uid 65534), so the permission bits count. Nothing to do for a user who is not root.
class TActAsNobody {
public:
    TActAsNobody() : FWasRoot(geteuid() == 0) {
        if (FWasRoot)
            FDropped = seteuid(65534) == 0;
    }
    ~TActAsNobody() {
        if (FDropped) {
            EXPECT_EQ(seteuid(0), 0);
        }
    }
    bool Ok() const { return !FWasRoot || FDropped; }

private:
    bool FWasRoot;
    bool FDropped = false;
};

// No port is open here: Qt's own event posting for the popup window is not visible to
// ThreadSanitizer beside the port threads' posts.
TEST_F(PortStateTest, DropDownListsThePortsPresentNowAndKeepsTheText) {
    std::vector<std::string> Present = {"/dev/ttyS0"};
    StartOn(Path("none"));
    Window->ListComPorts = [&] { return Present; };
    TPortNameBox* Box = static_cast<TPortNameBox*>(Window->cbbCOMName);
    auto DropDown = [&] {
        Box->showPopup();
        Box->hidePopup();
    };
    Box->setEditText(QStringLiteral("typed-by-hand"));

    // An adapter plugged in after start.
    TPtyDevice Later;
    ASSERT_TRUE(Later.Valid());
    const QString LaterName = QString::fromStdString(Later.SlavePath());
    Present.push_back(Later.SlavePath());
    DropDown();
    EXPECT_EQ(Items(), QStringList({"/dev/ttyS0", LaterName}));
    EXPECT_EQ(Utf8(Box->currentText()), "typed-by-hand") << "a text not in the list stays";

    // Gone again: the next drop-down no longer lists it; a text that is in the list stays too.
    Box->setEditText(QStringLiteral("/dev/ttyS0"));
    Present.pop_back();
    DropDown();
    EXPECT_EQ(Items(), QStringList({"/dev/ttyS0"}));
    EXPECT_EQ(Utf8(Box->currentText()), "/dev/ttyS0");

    // Back, and picked from the list: the box takes its name.
    Present.push_back(Later.SlavePath());
    DropDown();
    Box->setCurrentIndex(1);
    EXPECT_EQ(Box->currentText(), LaterName);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

// Beside each name the list shows what the device says it is; the entry, the box's text and what
// is opened and saved stay the bare name.
TEST_F(PortStateTest, DropDownDescribesEachPortBesideItsName) {
    ASSERT_TRUE(Device.Valid());
    std::filesystem::create_directory(Path("sys"));
    TSysfsFixture Sys(Path("sys"));
    struct stat Info {};
    ASSERT_EQ(stat(Device.SlavePath().c_str(), &Info), 0);
    Sys.AddUsbTty("ttyUSB0", Info.st_rdev, TUsbAdapter{}); // the pseudo-terminal plays it
    const std::string Adapter = Path("ttyUSB0");
    std::filesystem::create_symlink(Device.SlavePath(), Adapter);
    StartOn(Path("none"));
    Window->SysRoot = Sys.Root();
    Window->ListComPorts = [&] { return std::vector<std::string>{Adapter, "/dev/null"}; };
    TPortNameBox* Box = static_cast<TPortNameBox*>(Window->cbbCOMName);
    Box->showPopup();
    Box->hidePopup();
    ASSERT_EQ(Items(), QStringList({QString::fromStdString(Adapter), "/dev/null"}));
    EXPECT_EQ(Utf8(Box->itemData(0, PortDescriptionRole).toString()),
              "FT232R USB UART · FTDI · A50285BI");
    EXPECT_FALSE(Box->itemData(1, PortDescriptionRole).isValid()) << "no device: no description";

    // The list is wide enough for the description.
    QStyleOptionViewItem Option;
    Option.initFrom(Box->view());
    const QModelIndex Described = Box->model()->index(0, 0);
    QAbstractItemDelegate* Delegate = Box->itemDelegate();
    Box->setItemData(0, QVariant(), PortDescriptionRole);
    const int Bare = Delegate->sizeHint(Option, Described).width();
    Box->setItemData(0, QStringLiteral("FT232R USB UART · FTDI · A50285BI"), PortDescriptionRole);
    EXPECT_GT(Delegate->sizeHint(Option, Described).width(),
              Bare + Option.fontMetrics.horizontalAdvance(QStringLiteral("FT232R USB UART")));

    Box->setCurrentIndex(0);
    EXPECT_EQ(Utf8(Box->currentText()), Adapter);
    ClickOpen();
    EXPECT_EQ(Panel(0), Adapter + "串口已打开");
    CloseWindow();
    EXPECT_NE(ReadFile(ConfigPath).find("ComName=" + Adapter + "\n"), std::string::npos);
}

TEST_F(PortStateTest, TooltipShowsTheWholePanelText) {
    ASSERT_TRUE(Device.Valid());
    StartOn(Device.SlavePath());
    EXPECT_EQ(Tip(), Device.SlavePath() + "串口已打开");
    ClickOpen();
    EXPECT_EQ(Tip(), "串口已关闭");
    Window->cbbBaud->setEditText(QStringLiteral("fast"));
    ClickOpen();
    EXPECT_EQ(Panel(0), "打开串口失败 'fast' is not a valid integer value");
    EXPECT_EQ(Tip(), Panel(0)) << "no system reason: the panel text alone";
}

// A failed open: the panel keeps its text, the tooltip adds the reason and its fix.
TEST_F(PortStateTest, TooltipGivesTheReasonAfterAFailedOpen) {
    ASSERT_TRUE(Device.Valid());
    const std::string Loop = Path("loop");
    std::filesystem::create_symlink(Path("loop"), Loop);
    struct TCase {
        const char* What;
        std::string Name;
        QString Line;
    };
    const TCase Cases[] = {
        {"no such device", Path("ttyUSB9"), NoDeviceLine},
        {"any other error: the system's text", Loop, QString::fromLocal8Bit(std::strerror(ELOOP))},
    };
    StartOn(Cases[0].Name);
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        Window->cbbCOMName->setEditText(QString::fromStdString(Case.Name));
        ClickOpen();
        EXPECT_EQ(Panel(0), "打开串口失败 Error opening serial port");
        EXPECT_EQ(Tip(), Panel(0) + "\n" + Utf8(Case.Line));
    }
    Window->cbbCOMName->setEditText(QStringLiteral("/dev/null"));
    ClickOpen();
    EXPECT_EQ(Panel(0), "打开串口失败 File handle is not a comm handle ");
    EXPECT_EQ(Tip(), Panel(0)) << "not a port: no system reason";
}

TEST_F(PortStateTest, TooltipNamesAPortThatAnotherProgramHolds) {
    ASSERT_TRUE(Device.Valid());
    TComm Holder;
    Holder.SetCommName(Device.SlavePath());
    Holder.OpenPort();
    // The holder's first notice is taken before the window posts events of its own: Qt's event
    // posting is not visible to ThreadSanitizer.
    PumpFor(100ms);
    StartOn(Device.SlavePath());
    EXPECT_EQ(Panel(0), "打开串口失败 Error opening serial port");
    EXPECT_EQ(Tip(), Panel(0) + "\n" + Utf8(BusyLine));
    Holder.ClosePort();
    ClickOpen();
    EXPECT_EQ(Tip(), Device.SlavePath() + "串口已打开");
}

// A shell's terminal is refused wherever the name comes from, as any failed open is.
TEST_F(PortStateTest, SessionsTerminalIsRefusedWithItsLine) {
    ASSERT_TRUE(Device.Valid());
    TSessionChild Shell(Device.SlavePath());
    ASSERT_TRUE(Shell.Holds());
    const std::string Name = Device.SlavePath();
    const std::string Refused = "打开串口失败 Error opening serial port";
    const std::string Line = "\n" + Utf8(SessionLine);

    StartOn(Name); // from Config.ini
    EXPECT_EQ(Panel(0), Refused);
    EXPECT_EQ(Tip(), Refused + Line);

    CloseWindow();
    WriteConfig(Path("none"));
    StartWindow(QString::fromStdString(Name)); // --port
    EXPECT_EQ(Tip(), Refused + Line);

    Window->cbbCOMName->setEditText(QStringLiteral("/dev/null"));
    ClickOpen();
    Window->cbbCOMName->setEditText(QString::fromStdString(Name)); // typed
    ClickOpen();
    EXPECT_EQ(Tip(), Refused + Line);

    // A send opens a closed port by itself: it fails as a send to a port that will not open.
    Window->rgSend->SetItemIndex(0);
    Window->mmoSend->setPlainText(QStringLiteral("secret"));
    Run(&TfrmMain::btnSendClick);
    EXPECT_EQ(Errors.size(), 1);
    EXPECT_EQ(Utf8(Errors.value(0)), Name + "打开串口出错.");
    EXPECT_EQ(Device.Drain(), "") << "nothing reached the shell's terminal";
    EXPECT_EQ(Utf8(Window->btnOpen->text()), "打开");
}

TEST_F(PortStateTest, TooltipTellsHowToGetPermission) {
    ASSERT_TRUE(Device.Valid());
    ASSERT_EQ(chmod(Device.SlavePath().c_str(), 0), 0);
    StartOn(Path("none"));
    Window->cbbCOMName->setEditText(QString::fromStdString(Device.SlavePath()));
    {
        TActAsNobody Nobody;
        ASSERT_TRUE(Nobody.Ok());
        ClickOpen();
    }
    EXPECT_EQ(Panel(0), "打开串口失败 Error opening serial port");
    EXPECT_EQ(Tip(), Panel(0) + "\n" + Utf8(PermissionLine));
}

// The codes that no test device can produce on demand, against the lines the user reads.
TEST(OpenFailureAdviceTest, EachErrorCategoryHasItsLine) {
    struct TCase {
        int Code;
        QString Line;
    };
    const TCase Cases[] = {
        {EACCES, PermissionLine}, {EPERM, PermissionLine},
        {EBUSY, BusyLine},        {EWOULDBLOCK, BusyLine},
        {ENOENT, NoDeviceLine},   {ENODEV, NoDeviceLine},
        {ENXIO, NoDeviceLine},    {EIO, QStringLiteral("the system's text")},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Code);
        EXPECT_EQ(OpenFailureAdvice(Case.Code, "the system's text"), Case.Line);
    }
    EXPECT_EQ(OpenFailureAdvice(ECommsError("Unable to create read thread", "", 0)), QString());
    EXPECT_EQ(OpenFailureAdvice(std::runtime_error("'x' is not a valid integer value")), QString());
}

TEST(PlainToolTipTest, MarkupShowsAsTyped) {
    QLabel Label;
    const QString Text = QStringLiteral("<b>COM&amp;1</b>  two blanks\nsecond line");
    SetPlainToolTip(&Label, Text);
    EXPECT_EQ(PlainToolTip(&Label), Text);
    SetPlainToolTip(&Label, QString());
    EXPECT_TRUE(Label.toolTip().isEmpty());
}

} // namespace
