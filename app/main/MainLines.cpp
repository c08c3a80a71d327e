// The main window's control lines: the panel "控制线" (DTR, RTS, BREAK, the modem-line lamps, the
// flow control and RS-485), its [Lines] settings, the line ending of character sends, and the
// ports of the kernel's console, which only a click opens.

#include "MainUnit.h"

#include "CodePageUnit.h"
#include "CommConsole.h"
#include "CommPortName.h"
#include "CommUnit.h"
#include "ErrorBoxUnit.h"
#include "LinesSettingsUnit.h"
#include "MeterUnit.h"
#include "PortStateUnit.h"
#include "StatusTextUnit.h"
#include "SysParametersUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

constexpr uint32_t BreakMilliseconds = 250;
constexpr int LampWidth = 30;
constexpr int LampHeight = 16;
constexpr int RtsCtsPosition = 1;

const char* const NewLines[] = {"", "\r", "\n", "\r\n"};

QString ConsoleAdvice() {
    return QCoreApplication::translate(
        "TfrmMain",
        "内核的控制台在使用这个串口：以另一速率直接打开会让它乱码，发送的内容也会到达它。"
        "只有点击“打开”才会打开它。");
}

QLabel* MakeLamp(const char* Name, QWidget* Parent) {
    auto* Lamp = new QLabel(QString::fromLatin1(Name), Parent);
    Lamp->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(Name));
    Lamp->setAlignment(Qt::AlignCenter);
    Lamp->setFixedSize(LampWidth, LampHeight);
    Lamp->setAccessibleName(QString::fromLatin1(Name));
    return Lamp;
}

// Grey: the port cannot tell; green: raised; dark: lowered.
void ShowLamp(QLabel* Lamp, const QObject* Window, std::optional<bool> Raised) {
    const char* Style = "background:#c8c8c8;color:#808080;border-radius:3px;";
    if (Raised) {
        Style = *Raised ? "background:#2ecc40;color:#000000;border-radius:3px;"
                        : "background:#1e3a1e;color:#c0c0c0;border-radius:3px;";
        SetFixedText(Lamp, "accessibleDescription",
                     *Raised ? QStringLiteral("1") : QStringLiteral("0"));
    } else {
        SetKeptText(Lamp, "accessibleDescription", Window, QT_TRANSLATE_NOOP("TfrmMain", "未知"));
    }
    Lamp->setStyleSheet(QString::fromLatin1(Style));
}

TFlowControl FlowAt(int Position) {
    switch (Position) {
    case 1:
        return TFlowControl::RtsCts;
    case 2:
        return TFlowControl::XonXoff;
    default:
        return TFlowControl::None;
    }
}

} // namespace

QWidget* TfrmMain::BuildLinesGroup(QWidget* Parent) {
    grpLines = new QGroupBox(Parent);
    SetKeptText(grpLines, "title", this, QT_TR_NOOP("控制线"));
    grpLines->setObjectName(QStringLiteral("grpLines"));
    auto* Grid = new QGridLayout(grpLines);
    Grid->setContentsMargins(6, 2, 6, 4);
    Grid->setVerticalSpacing(3);
    Grid->setHorizontalSpacing(4);
    chkDTR = new QCheckBox(QStringLiteral("DTR"), grpLines);
    chkDTR->setObjectName(QStringLiteral("chkDTR"));
    chkDTR->setChecked(true);
    chkRTS = new QCheckBox(QStringLiteral("RTS"), grpLines);
    chkRTS->setObjectName(QStringLiteral("chkRTS"));
    chkRTS->setChecked(true);
    btnBreak = new QPushButton(QStringLiteral("BREAK"), grpLines);
    btnBreak->setObjectName(QStringLiteral("btnBreak"));
    btnBreak->setEnabled(false); // while the port is closed
    btnBreak->setToolTip(QStringLiteral("250 ms"));
    Grid->addWidget(chkDTR, 0, 0);
    Grid->addWidget(chkRTS, 0, 1);
    Grid->addWidget(btnBreak, 1, 0, 1, 2);

    lblCTS = MakeLamp("CTS", grpLines);
    lblDSR = MakeLamp("DSR", grpLines);
    lblDCD = MakeLamp("DCD", grpLines);
    lblRI = MakeLamp("RI", grpLines);
    Grid->addWidget(lblCTS, 2, 0, Qt::AlignCenter);
    Grid->addWidget(lblDSR, 2, 1, Qt::AlignCenter);
    Grid->addWidget(lblDCD, 3, 0, Qt::AlignCenter);
    Grid->addWidget(lblRI, 3, 1, Qt::AlignCenter);
    ShowLamps(std::nullopt);

    cbbFlow = new QComboBox(grpLines);
    cbbFlow->setObjectName(QStringLiteral("cbbFlow"));
    SetKeptItems(cbbFlow, this, {QT_TR_NOOP("无"), "RTS/CTS", "XON/XOFF"});
    cbbFlow->setCurrentIndex(0);
    auto* FlowLabel = new QLabel(grpLines);
    SetKeptText(FlowLabel, "text", this, QT_TR_NOOP("流控"));
    FlowLabel->setBuddy(cbbFlow);
    Grid->addWidget(FlowLabel, 4, 0, 1, 2);
    Grid->addWidget(cbbFlow, 5, 0, 1, 2);
    chkRS485 = new QCheckBox(QStringLiteral("RS-485"), grpLines);
    chkRS485->setObjectName(QStringLiteral("chkRS485"));
    Grid->addWidget(chkRS485, 6, 0, 1, 2);

    // The boxes act on their state, however it changed: a click, the space key or a screen
    // reader's "Toggle", which emits toggled() and no clicked().
    connect(chkDTR, &QCheckBox::toggled, this,
            [this] { RunGuarded([&] { chkDTRClick(chkDTR); }); });
    connect(chkRTS, &QCheckBox::toggled, this,
            [this] { RunGuarded([&] { chkRTSClick(chkRTS); }); });
    connect(btnBreak, &QPushButton::clicked, this,
            [this] { RunGuarded([&] { btnBreakClick(btnBreak); }); });
    connect(cbbFlow, &QComboBox::currentIndexChanged, this,
            [this] { RunGuarded([&] { cbbFlowChange(cbbFlow); }); });
    connect(chkRS485, &QCheckBox::toggled, this,
            [this] { RunGuarded([&] { chkRS485Click(chkRS485); }); });
    return grpLines;
}

void TfrmMain::LoadLines() {
    FLinesSettings =
        std::make_unique<TLinesSettings>(LoadLinesSettings(SysParameters->IniFileName()));
    const QSignalBlocker QuietDtr(chkDTR), QuietRts(chkRTS), QuietRs485(chkRS485);
    chkDTR->setChecked(FLinesSettings->Dtr);
    chkRTS->setChecked(FLinesSettings->Rts);
    cbbFlow->setCurrentIndex(FLinesSettings->Flow);
    chkRS485->setChecked(FLinesSettings->Rs485);
    cbbNewLine->setCurrentIndex(FLinesSettings->NewLine);
}

void TfrmMain::SaveLines(bool SaveSettings) {
    if (!SaveSettings || !FLinesSettings)
        return;
    TLinesSettings Settings = *FLinesSettings;
    Settings.Dtr = chkDTR->isChecked();
    Settings.Rts = chkRTS->isChecked();
    Settings.Flow = cbbFlow->currentIndex();
    Settings.Rs485 = chkRS485->isChecked();
    Settings.NewLine = cbbNewLine->currentIndex();
    SaveLinesSettings(SysParameters->IniFileName(), Settings);
}

// The port object keeps what it is given and drives the lines when it is open, now or later.
void TfrmMain::ApplyLinesToPort(TComm* Port) {
    Port->SetFlowControl(FlowAt(cbbFlow->currentIndex()));
    Port->SetDtrControl(chkDTR->isChecked() ? TDtrControl::DtrEnable : TDtrControl::DtrDisable);
    if (Port->FlowControl() != TFlowControl::RtsCts)
        Port->SetRtsControl(chkRTS->isChecked() ? TRtsControl::RtsEnable : TRtsControl::RtsDisable);
    Port->SetRs485(chkRS485->isChecked());
}

void TfrmMain::HookModemLines(TComm* Port) {
    Port->OnModemLinesChange =
        [Window = QPointer<TfrmMain>(this)](TComm* Sender, std::optional<TModemLines> Lines) {
            if (Window)
                RunGuarded([&] { Window->CommModemLinesChange(Sender, Lines); });
        };
}

// A port that refused RS-485 opened all the same: the box unticks and says why.
void TfrmMain::ShowRs485Refusal(const TComm* Port) {
    if (!chkRS485->isChecked() || Port->Rs485())
        return;
    {
        const QSignalBlocker Quiet(chkRS485); // the port's answer, not a person's new choice
        chkRS485->setChecked(false);
    }
    // A network port has no RS-485 mode at all; a tty's refusal is the system's own text.
    QString Reason = QString::fromLocal8Bit(Port->Rs485Refusal().c_str());
    if (Port->IsNetworkPort())
        Reason = Port->SendsLineSettings() ? tr("RFC 2217 不能设置 RS-485 模式")
                                           : tr("原始 TCP 端口没有 RS-485 模式");
    SetPlainToolTip(chkRS485, tr("此串口不支持 RS-485 模式：") + Reason);
}

void TfrmMain::ShowLamps(std::optional<TModemLines> Lines) {
    const auto Level = [&Lines](bool TModemLines::*Line) -> std::optional<bool> {
        if (!Lines)
            return std::nullopt;
        return (*Lines).*Line;
    };
    ShowLamp(lblCTS, this, Level(&TModemLines::Cts));
    ShowLamp(lblDSR, this, Level(&TModemLines::Dsr));
    ShowLamp(lblDCD, this, Level(&TModemLines::Dcd));
    ShowLamp(lblRI, this, Level(&TModemLines::Ri));
    ShowLampTips();
}

// Each lamp's name and its state, in the language shown.
void TfrmMain::ShowLampTips() {
    for (QLabel* Lamp : {lblCTS, lblDSR, lblDCD, lblRI})
        Lamp->setToolTip(Lamp->accessibleName() + QLatin1Char(' ') + Lamp->accessibleDescription());
}

void TfrmMain::CommModemLinesChange(TComm* Sender, std::optional<TModemLines> Lines) {
    if (Meter == nullptr || Sender != Meter->Comm())
        return; // a port the window has moved away from
    ShowLamps(Lines);
}

void TfrmMain::chkDTRClick(QObject* /*Sender*/) {
    if (Meter != nullptr && Meter->Comm() != nullptr)
        ApplyLinesToPort(Meter->Comm());
}

void TfrmMain::chkRTSClick(QObject* /*Sender*/) {
    if (Meter != nullptr && Meter->Comm() != nullptr)
        ApplyLinesToPort(Meter->Comm());
}

// With RTS/CTS the driver owns RTS: its box waits, disabled, with the user's choice in it.
void TfrmMain::cbbFlowChange(QObject* /*Sender*/) {
    chkRTS->setEnabled(cbbFlow->currentIndex() != RtsCtsPosition);
    if (Meter != nullptr && Meter->Comm() != nullptr)
        ApplyLinesToPort(Meter->Comm());
}

// Asked for at the next open; a new tick forgets why the last one was refused.
void TfrmMain::chkRS485Click(QObject* /*Sender*/) {
    SetPlainToolTip(chkRS485, QString());
    if (Meter != nullptr && Meter->Comm() != nullptr)
        Meter->Comm()->SetRs485(chkRS485->isChecked());
}

// The break ends by the port object's timer; the window goes on meanwhile.
void TfrmMain::btnBreakClick(QObject* /*Sender*/) {
    if (Meter != nullptr && Meter->Comm() != nullptr)
        (void)Meter->Comm()->SendBreak(BreakMilliseconds); // refused: the line had no break
}

bool TfrmMain::IsConsolePortName(const std::string& ComName) const {
    return IsConsolePort(CommPortPath(ComName), SysRoot);
}

bool TfrmMain::KeepConsoleClosed(const std::string& ComName) {
    if (!IsConsolePortName(ComName))
        return false;
    ShowPortStateLive([this, ComName] {
        ShowPortState(ComName + " " + Utf8ToGbk(tr("系统控制台").toStdString()), ConsoleAdvice());
    });
    return true;
}

std::string TfrmMain::NewLineBytes() const {
    const int Position = cbbNewLine->currentIndex();
    return Position > 0 && Position < 4 ? NewLines[Position] : "";
}
