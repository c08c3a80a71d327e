// Building the main window: controls, captions, initial values and layout.

#include "MainUnit.h"

#include "LinesSettingsUnit.h"
#include "PlotWindowUnit.h"
#include "PortBusUnit.h"
#include "RepliesWindowUnit.h"
#include "ReplyFileUnit.h"
#include "ScriptWindowUnit.h"
#include "TermSettingsUnit.h"
#include "TerminalWindowUnit.h"
#include "TrafficRecorderUnit.h"
#include "TrafficSettingsUnit.h"
#include "TrafficTapUnit.h"
#include "TrafficWindowUnit.h"
#include "TransferWindowUnit.h"
#include "WaveFeedUnit.h"
#include "WaveSettingsUnit.h"

#include "CaptureFileUnit.h"
#include "LanguageUnit.h"
#include "PortNameBoxUnit.h"
#include "ProgramIconUnit.h"
#include "RadioGroupUnit.h"
#include "RecvFontUnit.h"
#include "RecvViewUnit.h"
#include "StatusTextUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int ToolButtonWidth = 73;
constexpr int ToolButtonHeight = 44;
constexpr int ToolBarHeight = 49;
constexpr int PortColumnWidth = 161;
constexpr int LinesColumnWidth = 112;
constexpr int PortGroupHeight = 186;
constexpr int SendGroupHeight = 105;
constexpr int SendButtonWidth = 75;
constexpr int BottomStripHeight = 40;
// The width without the column of control lines; the constructor adds LinesColumnWidth, so the
// window starts at least 703 + 112 = 815 pixels wide.
constexpr int ClientWidth = 703;
constexpr int ClientHeight = 551;
constexpr int WindowFontPointSize = 8;
constexpr int StatusBarHeight = 19;
constexpr int ReconnectInterval = 500; // milliseconds between looks for an unplugged device

// Returns the same pointer with its own type, so that a control can be created, named and assigned
// to its member in one expression.
template <typename T> T* Named(T* Object, const char* Name) {
    Object->setObjectName(QString::fromLatin1(Name));
    return Object;
}

// The picture comes from the desktop's icon theme; where the theme has no icon of that name, the
// style's standard picture stands in, so the button is not left blank.
QIcon ToolIcon(const char* ThemeName, QStyle::StandardPixmap Fallback) {
    return QIcon::fromTheme(QString::fromLatin1(ThemeName),
                            QApplication::style()->standardIcon(Fallback));
}

// TBox lets the same steps build a derived box such as TPortNameBox. Selected counts from 0; -1
// selects nothing, which suits a box whose entries come later.
template <typename TBox = QComboBox>
TBox* MakeComboBox(const char* Name, const QStringList& Items, int Selected, bool Editable,
                   QWidget* Parent) {
    auto* Box = Named(new TBox(Parent), Name);
    Box->setEditable(Editable);
    Box->addItems(Items);
    Box->setCurrentIndex(Selected);
    // Without this, Enter in an editable box would append the typed text to its list, which is
    // Qt's default.
    if (Editable)
        Box->setInsertPolicy(QComboBox::NoInsert);
    return Box;
}

// Adds the caption and then the edit to Layout and returns the edit. The caption gets the edit's
// name with "Label" after it: "lbledtFile" gives "lbledtFileLabel". Label is the untranslated
// source text, looked up with Context as its owner, while Text goes into the edit as it stands.
QLineEdit* MakeLabelledEdit(const char* Name, const QObject* Context, const char* Label,
                            const QString& Text, QWidget* Parent, QBoxLayout* Layout) {
    auto* Caption = new QLabel(Parent);
    SetKeptText(Caption, "text", Context, Label);
    Caption->setObjectName(QString::fromLatin1(Name) + QStringLiteral("Label"));
    auto* Edit = Named(new QLineEdit(Text, Parent), Name);
    Caption->setBuddy(Edit);
    Layout->addWidget(Caption);
    Layout->addWidget(Edit);
    return Edit;
}

// The groups are made with empty strings, whose number fixes the number of buttons; the texts are
// put in here so that they follow the language. Items are matched to buttons by position, so they
// must stand in the order in which the buttons were created. The loop ends at the shorter of the
// two lists.
void KeepRadioTexts(TRadioGroup* Group, const QObject* Context, const char* Caption,
                    const std::vector<const char*>& Items) {
    SetKeptText(Group, "title", Context, Caption);
    const QList<QRadioButton*> Buttons = Group->findChildren<QRadioButton*>();
    for (qsizetype Index = 0; Index < Buttons.size() && Index < qsizetype(Items.size()); ++Index)
        SetKeptText(Buttons[Index], "text", Context, Items[size_t(Index)]);
}

} // namespace

// Has to run before BuildToolBar, which hangs pmCheck on the check button. The timers are only
// created and set up here; nothing in this method starts them.
void TfrmMain::BuildActions() {
    pmRecv = Named(new QMenu(this), "pmRecv");
    mniCut = Named(pmRecv->addAction(QString()), "mniCut");
    SetKeptText(mniCut, "text", this, QT_TR_NOOP("剪切"));
    mniCopy = Named(pmRecv->addAction(QString()), "mniCopy");
    SetKeptText(mniCopy, "text", this, QT_TR_NOOP("复制 "));
    mniPaste = Named(pmRecv->addAction(QString()), "mniPaste");
    SetKeptText(mniPaste, "text", this, QT_TR_NOOP("粘贴"));

    pmCheck = Named(new QMenu(this), "pmCheck");
    mniCSCheck = Named(pmCheck->addAction(QString()), "mniCSCheck");
    SetKeptText(mniCSCheck, "text", this, QT_TR_NOOP("CS校验"));
    // This caption and the next read the same in both languages, so they are set as plain text and
    // not kept for translation.
    mniCRC16 = Named(pmCheck->addAction(QStringLiteral("CRC16-2")), "mniCRC16");
    mniCRC32 = Named(pmCheck->addAction(QStringLiteral("CRC-32")), "mniCRC32");

    tmrAutoSend = Named(new QTimer(this), "tmrAutoSend");
    // Equals the "1000" that lbledtAutoSend starts with, so that the box and the timer agree from
    // the beginning; change the two together.
    tmrAutoSend->setInterval(1000);
    tmrReconnect = Named(new QTimer(this), "tmrReconnect");
    tmrReconnect->setInterval(ReconnectInterval);
    tmrCaptureRelease = Named(new QTimer(this), "tmrCaptureRelease");
    // Single shot with an interval of 0: once started, it fires one time, when control is back in
    // the event loop and not inside the code that started it.
    tmrCaptureRelease->setSingleShot(true);
    tmrCaptureRelease->setInterval(0);
}

namespace {
QToolBar* MakeToolBar(QMainWindow* Window, const char* Name) {
    auto* Bar = Named(new QToolBar(Window), Name);
    Bar->setMovable(false);
    Bar->setFloatable(false);
    Bar->setFixedHeight(ToolBarHeight);
    Bar->setIconSize(QSize(22, 22));
    Bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Stops a right click here from reaching the main window, whose own menu would offer to hide
    // the toolbars.
    Bar->setContextMenuPolicy(Qt::PreventContextMenu);
    Window->addToolBar(Qt::TopToolBarArea, Bar);
    return Bar;
}
} // namespace

void TfrmMain::BuildToolBar() {
    ToolBar1 = MakeToolBar(this, "ToolBar1");

    // A button is as wide as drawn, or wider where its caption needs it (English words).
    auto AddButton = [this](QToolBar* Bar, const char* Name, const char* Caption,
                            const QIcon& Icon) {
        auto* Button = Named(new QToolButton(Bar), Name);
        SetKeptText(Button, "text", this, Caption);
        Button->setIcon(Icon);
        Button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        Button->setAutoRaise(true);
        Button->setMinimumWidth(ToolButtonWidth);
        Button->setFixedHeight(ToolButtonHeight);
        Bar->addWidget(Button);
        return Button;
    };
    btnZero = AddButton(ToolBar1, "btnZero", QT_TR_NOOP("计数清零"),
                        ToolIcon("view-refresh", QStyle::SP_BrowserReload));
    btnClear = AddButton(ToolBar1, "btnClear", QT_TR_NOOP("清空接收区"),
                         ToolIcon("edit-clear", QStyle::SP_DialogResetButton));
    btnClearFile = AddButton(ToolBar1, "btnClearFile", QT_TR_NOOP("清空文件"),
                             ToolIcon("edit-delete", QStyle::SP_TrashIcon));

    // The check button shows no picture: its caption is that of mniCSCheck, its arrow opens
    // pmCheck and its right-click menu is the receive box's.
    btnCheck = AddButton(ToolBar1, "btnCheck", QT_TR_NOOP("CS校验"), QIcon());
    btnCheck->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnCheck->setMenu(pmCheck);
    btnCheck->setPopupMode(QToolButton::MenuButtonPopup);
    btnCheck->setContextMenuPolicy(Qt::CustomContextMenu);

    btnBmpDraw = AddButton(ToolBar1, "btnBmpDraw", QT_TR_NOOP("BMP描点"),
                           ToolIcon("image-x-generic", QStyle::SP_DesktopIcon));
    // The tip is kept under its own property beside the caption, so that both change with the
    // language.
    SetKeptText(btnBmpDraw, "toolTip", this, QT_TR_NOOP("把收到的像素数据打印在屏幕上"));
    btnTraffic = AddButton(ToolBar1, "btnTraffic", QT_TR_NOOP("报文"),
                           ToolIcon("utilities-system-monitor", QStyle::SP_FileDialogListView));

    btnSendList = AddButton(ToolBar1, "btnSendList", QT_TR_NOOP("多条发送"),
                            ToolIcon("mail-send", QStyle::SP_FileDialogDetailedView));
    btnPlot = AddButton(ToolBar1, "btnPlot", QT_TR_NOOP("波形"),
                        ToolIcon("x-office-drawing", QStyle::SP_FileDialogContentsView));
    SetKeptText(btnPlot, "toolTip", this, QT_TR_NOOP("把收到的数值画成曲线"));
    btnTerminal = AddButton(ToolBar1, "btnTerminal", QT_TR_NOOP("终端"),
                            ToolIcon("utilities-terminal", QStyle::SP_ComputerIcon));
    SetKeptText(btnTerminal, "toolTip", this, QT_TR_NOOP("在端口上打开一个终端"));

    // A spacer as wide as a button, with a sunken line in its middle, sets the exit and language
    // buttons apart from the rest of the row.
    auto* Gap = new QWidget(ToolBar1);
    Gap->setFixedWidth(ToolButtonWidth);
    auto* GapLayout = new QHBoxLayout(Gap);
    GapLayout->setContentsMargins(0, 6, 0, 6);
    auto* Line = new QFrame(Gap);
    Line->setFrameShape(QFrame::VLine);
    Line->setFrameShadow(QFrame::Sunken);
    GapLayout->addWidget(Line, 0, Qt::AlignHCenter);
    ToolBar1->addWidget(Gap);

    btnExit = AddButton(ToolBar1, "btnExit", QT_TR_NOOP("退出"),
                        ToolIcon("application-exit", QStyle::SP_DialogCloseButton));
    // The method appends its button to ToolBar1 itself, so the place of this call is what makes it
    // the last one in the row.
    BuildLanguageButton();

    // The other windows that act on the port have a row of their own under the first, which
    // then still fits a screen 1024 pixels wide.
    addToolBarBreak(Qt::TopToolBarArea);
    // Made after the break on purpose: a toolbar joins the last row of its area, so without the
    // break it would stand beside ToolBar1.
    ToolBar2 = MakeToolBar(this, "ToolBar2");
    btnReplies = AddButton(ToolBar2, "btnReplies", QT_TR_NOOP("自动应答"),
                           ToolIcon("mail-reply-sender", QStyle::SP_ArrowBack));
    SetKeptText(btnReplies, "toolTip", this, QT_TR_NOOP("按规则应答收到的报文"));
    btnScript = AddButton(ToolBar2, "btnScript", QT_TR_NOOP("脚本"),
                          ToolIcon("text-x-script", QStyle::SP_FileDialogInfoView));
    SetKeptText(btnScript, "toolTip", this, QT_TR_NOOP("用 Lua 脚本收发、等待应答、判断"));
    btnTransfer = AddButton(ToolBar2, "btnTransfer", QT_TR_NOOP("文件传输"),
                            ToolIcon("document-send", QStyle::SP_ArrowUp));
    SetKeptText(btnTransfer, "toolTip", this, QT_TR_NOOP("用 XMODEM、YMODEM、ZMODEM 收发文件"));
}

// The port group on top has a fixed height; the group under it is added with stretch 1 and takes
// what the window leaves.
QWidget* TfrmMain::BuildPortColumn() {
    Panel1 = Named(new QWidget(this), "Panel1");
    Panel1->setFixedWidth(PortColumnWidth);
    auto* Column = new QVBoxLayout(Panel1);
    Column->setContentsMargins(4, 2, 2, 2);
    Column->setSpacing(2);

    auto* PortGroup = Named(new QGroupBox(Panel1), "GroupBox1");
    SetKeptText(PortGroup, "title", this, QT_TR_NOOP("串口配置"));
    PortGroup->setFixedHeight(PortGroupHeight);
    auto* Grid = new QGridLayout(PortGroup);
    Grid->setContentsMargins(6, 4, 6, 6);
    Grid->setVerticalSpacing(3);
    Grid->setHorizontalSpacing(4);
    cbbCOMName = MakeComboBox<TPortNameBox>("cbbCOMName", {}, -1, true, PortGroup);
    // The list is still empty, so this is text in the edit field and not a selected entry.
    cbbCOMName->setEditText(QStringLiteral("COM1"));
    // Index 3, counted from 0, is 2400. The box is editable, so a rate that is not in the list can
    // be typed as well.
    cbbBaud = MakeComboBox("cbbBaud",
                           {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "43000",
                            "56000", "57600", "115200"},
                           3, true, PortGroup);
    // Parity, data bits and stop bits take only their list's entries.
    cbbParityBit =
        MakeComboBox("cbbParityBit", {"None", "Odd", "Even", "Mark", "Space"}, 2, false, PortGroup);
    // Index 3 is 8 data bits and index 0 in the next box is 1 stop bit. With index 2 of the parity
    // list, Even, the group is built showing 2400 baud, 8E1.
    cbbDataBit = MakeComboBox("cbbDataBit", {"5", "6", "7", "8"}, 3, false, PortGroup);
    cbbStopBit = MakeComboBox("cbbStopBit", {"1", "1.5", "2"}, 0, false, PortGroup);
    // QT_TR_NOOP only marks a caption for the translation files and leaves it in its source form;
    // SetKeptText needs that form to look the text up again in another language. The order here is
    // the order of the rows on screen.
    const std::pair<const char*, QComboBox*> Rows[] = {
        {QT_TR_NOOP("串口名称"), cbbCOMName}, {QT_TR_NOOP("波特率"), cbbBaud},
        {QT_TR_NOOP("校验位"), cbbParityBit}, {QT_TR_NOOP("数据位"), cbbDataBit},
        {QT_TR_NOOP("停止位"), cbbStopBit},
    };
    int Row = 0;
    for (const auto& [Caption, Box] : Rows) {
        auto* Label = new QLabel(PortGroup);
        SetKeptText(Label, "text", this, Caption);
        Label->setBuddy(Box);
        Grid->addWidget(Label, Row, 0);
        Grid->addWidget(Box, Row, 1);
        ++Row;
    }
    Grid->setColumnStretch(1, 1);
    btnOpen = Named(new QPushButton(PortGroup), "btnOpen");
    SetKeptText(btnOpen, "text", this, OpenSource);
    // Five boxes filled rows 0 to 4, so Row is now 5: the button goes below them, one row high and
    // across both columns.
    Grid->addWidget(btnOpen, Row, 0, 1, 2);
    Column->addWidget(PortGroup);

    auto* DataGroup = Named(new QGroupBox(Panel1), "GroupBox2");
    SetKeptText(DataGroup, "title", this, QT_TR_NOOP("收发"));
    auto* DataLayout = new QVBoxLayout(DataGroup);
    DataLayout->setContentsMargins(6, 2, 6, 2);
    DataLayout->setSpacing(2);
    // The two empty strings give the group its two buttons; KeepRadioTexts fills in the title and
    // the captions.
    rgRecv = Named(new TRadioGroup(QString(), {QString(), QString()}, DataGroup), "rgRecv");
    KeepRadioTexts(rgRecv, this, QT_TR_NOOP("接收选项"),
                   {QT_TR_NOOP("ASC码"), QT_TR_NOOP("十六进制")});
    // Index 1 is the hexadecimal entry; the send options below start the same way.
    rgRecv->SetItemIndex(1);
    DataLayout->addWidget(rgRecv);
    chkWithSpace = Named(new QCheckBox(DataGroup), "chkWithSpace");
    SetKeptText(chkWithSpace, "text", this, QT_TR_NOOP("带空格显示"));
    chkWithSpace->setChecked(true);
    DataLayout->addWidget(chkWithSpace);
    rgSend = Named(new TRadioGroup(QString(), {QString(), QString()}, DataGroup), "rgSend");
    KeepRadioTexts(rgSend, this, QT_TR_NOOP("发送选项"),
                   {QT_TR_NOOP("ASC码"), QT_TR_NOOP("十六进制")});
    rgSend->SetItemIndex(1);
    DataLayout->addWidget(rgSend);
    auto* NewLineRow = new QHBoxLayout();
    cbbNewLine = MakeComboBox("cbbNewLine", {}, -1, false, DataGroup);
    // The positions follow the list given for TLinesSettings::NewLine, 0 to 3. An entry added at
    // position 4 also needs a higher LastNewLine, or LoadLinesSettings would turn a saved 4 back
    // into 0.
    SetKeptItems(cbbNewLine, this, {QT_TR_NOOP("无"), "CR", "LF", "CR LF"});
    cbbNewLine->setCurrentIndex(0);
    auto* NewLineLabel = new QLabel(DataGroup);
    SetKeptText(NewLineLabel, "text", this, QT_TR_NOOP("发送新行"));
    NewLineLabel->setBuddy(cbbNewLine);
    NewLineRow->addWidget(NewLineLabel);
    NewLineRow->addWidget(cbbNewLine, 1);
    DataLayout->addLayout(NewLineRow);

    auto* AutoGroup = Named(new QGroupBox(DataGroup), "GroupBox3");
    SetKeptText(AutoGroup, "title", this, QT_TR_NOOP("定时发送"));
    auto* AutoLayout = new QVBoxLayout(AutoGroup);
    AutoLayout->setContentsMargins(6, 2, 6, 4);
    AutoLayout->setSpacing(2);
    chkAutoSend = Named(new QCheckBox(AutoGroup), "chkAutoSend");
    SetKeptText(chkAutoSend, "text", this, QT_TR_NOOP("自动发送"));
    AutoLayout->addWidget(chkAutoSend);
    auto* IntervalRow = new QHBoxLayout();
    lbledtAutoSend = MakeLabelledEdit("lbledtAutoSend", this, QT_TR_NOOP("间隔(毫秒)"),
                                      QStringLiteral("1000"), AutoGroup, IntervalRow);
    AutoLayout->addLayout(IntervalRow);
    DataLayout->addWidget(AutoGroup);
    // Takes up the spare height, so that the controls above stay together at the top when the
    // window grows.
    DataLayout->addStretch(1);
    Column->addWidget(DataGroup, 1);
    return Panel1;
}

// Puts the receive box above the send box in a splitter, with the check result under the send box.
// The order of the steps at the end decides which part grows.
QWidget* TfrmMain::BuildDataArea() {
    Panel2 = Named(new QWidget(this), "Panel2");
    auto* Area = new QVBoxLayout(Panel2);
    Area->setContentsMargins(2, 4, 4, 4);
    Splitter1 = Named(new QSplitter(Qt::Vertical, Panel2), "Splitter1");
    // Keeps a drag of the handle from shrinking either box to nothing.
    Splitter1->setChildrenCollapsible(false);

    auto* RecvGroup = Named(new QGroupBox(Splitter1), "GroupBox4");
    SetKeptText(RecvGroup, "title", this, QT_TR_NOOP("数据接收区"));
    auto* RecvLayout = new QVBoxLayout(RecvGroup);
    RecvLayout->setContentsMargins(4, 4, 4, 4);
    mmoRecv = Named(new QPlainTextEdit(RecvGroup), "mmoRecv");
    // Starts from the window's font, so the constructor must have set the small face before it
    // calls this method.
    mmoRecv->setFont(RecvBoxFont(font()));
    mmoRecv->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mmoRecv->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoRecv->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Replaces the edit box's built-in menu: a right click now only emits a signal, and a handler
    // has to open a menu.
    mmoRecv->setContextMenuPolicy(Qt::CustomContextMenu);
    RecvLayout->addWidget(mmoRecv);
    // It is handed the box itself, so it can be made only after mmoRecv.
    FRecvView = new TRecvView(mmoRecv, RecvText, this);

    auto* SendGroup = Named(new QGroupBox(Splitter1), "GroupBox5");
    SetKeptText(SendGroup, "title", this, QT_TR_NOOP("数据发送区"));
    auto* SendLayout = new QGridLayout(SendGroup);
    SendLayout->setContentsMargins(4, 4, 4, 4);
    SendLayout->setSpacing(3);
    mmoSend = Named(new TSendBox(SendGroup), "mmoSend");
    mmoSend->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The window's eventFilter gets the send box's events before the box does and can hold them
    // back.
    mmoSend->installEventFilter(this);
    SendLayout->addWidget(mmoSend, 0, 0);
    btnSend = Named(new QPushButton(SendGroup), "btnSend");
    SetKeptText(btnSend, "text", this, QT_TR_NOOP("发送"));
    btnSend->setFixedWidth(SendButtonWidth);
    // A push button normally keeps its own height; expanding vertically, it grows as tall as the
    // send box beside it.
    btnSend->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    QFont SendFont = btnSend->font();
    // A size in pixels replaces the point size inherited from the window, so this caption does not
    // shrink with the small face.
    SendFont.setPixelSize(19);
    btnSend->setFont(SendFont);
    QPalette SendPalette = btnSend->palette();
    SendPalette.setColor(QPalette::ButtonText, QColor(0x80, 0x80, 0x00)); // olive
    btnSend->setPalette(SendPalette);
    SendLayout->addWidget(btnSend, 0, 1);
    edtCheck = Named(new QLineEdit(SendGroup), "edtCheck");
    // The box shows the bare caption until a check command runs; ShowCheckResult then sets the
    // same source text again together with the digits, so the two texts must stay alike.
    SetKeptText(edtCheck, "text", this, QT_TR_NOOP("校验结果："));
    // The box has no label beside it, so a screen reader needs this name to announce it.
    SetKeptText(edtCheck, "accessibleName", this, QT_TR_NOOP("校验结果"));
    SendLayout->addWidget(edtCheck, 1, 0, 1, 2);

    // Both groups are already in the splitter as its children, and adding one again moves it to
    // the end. After the two calls the receive group is at index 0 and the send group at index 1,
    // which the stretch factors and sizes below rely on.
    Splitter1->addWidget(RecvGroup);
    Splitter1->addWidget(SendGroup);
    // Height gained by enlarging the window goes to the receive group; the send group keeps its
    // own.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    // 551 and 105 make 656, more than ClientHeight. The splitter keeps its own height and shares
    // out the difference, so these numbers set a proportion and not exact heights.
    Splitter1->setSizes({ClientHeight, SendGroupHeight});
    Area->addWidget(Splitter1);
    return Panel2;
}

QWidget* TfrmMain::BuildBottomStrip() {
    Panel3 = Named(new QWidget(this), "Panel3");
    Panel3->setFixedHeight(BottomStripHeight);
    auto* Strip = new QHBoxLayout(Panel3);
    Strip->setContentsMargins(6, 4, 6, 4);
    Strip->setSpacing(4);
    // This text and the width's are read when the plot button is clicked: btnBmpDrawClick passes
    // both to BmpDraw as typed, so nothing checks them here.
    lbledtBmpHeight = MakeLabelledEdit("lbledtBmpHeight", this, QT_TR_NOOP("图高"),
                                       QStringLiteral("320"), Panel3, Strip);
    lbledtBmpHeight->setFixedWidth(56);
    Strip->addSpacing(8);
    lbledtBmpWidth = MakeLabelledEdit("lbledtBmpWidth", this, QT_TR_NOOP("图宽"),
                                      QStringLiteral("480"), Panel3, Strip);
    lbledtBmpWidth->setFixedWidth(56);
    Strip->addSpacing(16);
    lbledtFile =
        MakeLabelledEdit("lbledtFile", this, QT_TR_NOOP("发送文件"), QString(), Panel3, Strip);
    // The size boxes have fixed widths, so the file name takes all the width that is left.
    Strip->setStretchFactor(lbledtFile, 1);
    btnBrowser = Named(new QPushButton(Panel3), "btnBrowser");
    SetKeptText(btnBrowser, "text", this, QT_TR_NOOP("浏览..."));
    Strip->addWidget(btnBrowser);
    return Panel3;
}

void TfrmMain::BuildStatusBar() {
    statHint = Named(new QStatusBar(this), "statHint");
    statHint->setFixedHeight(StatusBarHeight);
    // Later code addresses the panels by number, as RetranslateWindow does when it writes the
    // receive count to panel 1. A new panel belongs at the end, or those numbers would point to
    // the wrong place.
    for (int Width : {150, 150, 150, 50})
        AddStatusPanel(statHint, Width);
    setStatusBar(statHint);
}

// Works from the current size, so it has to follow the resize. The available area leaves out
// desktop panels. On a free area of 1024 x 768, a window of 815 x 551 is moved to 104, 108. With
// no screen at all the position stays as it is.
void TfrmMain::CentreOnScreen() {
    const QScreen* Screen = screen() != nullptr ? screen() : QApplication::primaryScreen();
    if (Screen == nullptr)
        return;
    QRect Frame(QPoint(0, 0), size());
    Frame.moveCenter(Screen->availableGeometry().center());
    move(Frame.topLeft());
}

// Builds from the outside in: menus and timers, toolbars, then the central widget with its columns
// and bottom strip, and the status bar. The size is worked out only when these stand, because it
// depends on what they need. Handlers, keys and FormCreate follow on the finished window.
TfrmMain::TfrmMain(const std::string& ConfigFileName, QWidget* Parent)
    : QMainWindow(Parent), FConfigFileName(ConfigFileName),
      FCaptureFile(std::make_unique<TCaptureFile>()) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Velmora V1.0 - Edited by Ostrevan"));
    setWindowIcon(ProgramIcon());
    // A small face, as the window's dense layout was drawn for: everything fits its client area.
    QFont WindowFont = font();
    WindowFont.setPointSize(WindowFontPointSize);
    setFont(WindowFont);
    BuildActions();
    BuildToolBar();

    auto* Client = new QWidget(this);
    auto* ClientLayout = new QVBoxLayout(Client);
    ClientLayout->setContentsMargins(0, 0, 0, 0);
    ClientLayout->setSpacing(0);
    // Has no parent until addLayout puts it into ClientLayout; at that point the panels in it,
    // created as children of the window, become children of Client.
    auto* Middle = new QHBoxLayout();
    Middle->setSpacing(0);
    Middle->addWidget(BuildPortColumn());
    // The columns on both sides have fixed widths, so with stretch 1 the data area takes the extra
    // width.
    Middle->addWidget(BuildDataArea(), 1);
    // The control lines in a column of their own at the right, so that the window grows wider
    // rather than taller: at 1024 x 768 it still shows everything.
    auto* LinesColumn = new QWidget(this);
    LinesColumn->setObjectName(QStringLiteral("Panel4"));
    LinesColumn->setFixedWidth(LinesColumnWidth);
    auto* LinesLayout = new QVBoxLayout(LinesColumn);
    LinesLayout->setContentsMargins(0, 2, 4, 2);
    LinesLayout->addWidget(BuildLinesGroup(LinesColumn));
    LinesLayout->addStretch(1);
    Middle->addWidget(LinesColumn);
    ClientLayout->addLayout(Middle, 1);
    ClientLayout->addWidget(BuildBottomStrip());
    setCentralWidget(Client);
    BuildStatusBar();

    // What the layout needs, where that is more than the window was drawn for.
    // The toolbar shows every button, the language's last, without its extension menu.
    const QSize Needed = minimumSizeHint();
    // The toolbar is asked separately because a toolbar may fold buttons away, so the minimum size
    // does not count them all. If its hint is 900, the window becomes 900 wide and not 815.
    // RetranslateWindow makes the same comparison after a change of language.
    resize(std::max({ClientWidth + LinesColumnWidth, Needed.width(), ToolBar1->sizeHint().width()}),
           std::max(ClientHeight, Needed.height()));
    CentreOnScreen();
    ConnectHandlers();
    // Passes the buttons and check boxes by pointer to GiveMnemonics and changes both text boxes,
    // so all of them must exist by now.
    BuildKeys();
    FormCreate(this);
}
