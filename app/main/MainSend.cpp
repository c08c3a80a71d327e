// The main window's sending commands: send, Enter key, auto-send, browse.

#include "MainUnit.h"

#include "LanguageUnit.h"

#include "CodePageUnit.h"
#include "CommUnit.h"
#include "ConvertUnit.h"
#include "MeterUnit.h"
#include "RadioGroupUnit.h"
#include "SendEchoUnit.h"
#include "SendFileUnit.h"
#include "StatusTextUnit.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <string_view>

namespace {

constexpr int HexPosition = 1;
constexpr int CharactersPosition = 0;
constexpr int DefaultAutoSendInterval = 1000;

// Nothing to send: only characters with codes 0 to 32.
bool IsBlankText(const std::string& Text) {
    return std::all_of(Text.begin(), Text.end(),
                       [](char C) { return static_cast<unsigned char>(C) <= 32; });
}

// The bytes sent as the echo shows them: CR and LF as escapes, as the send list writes them.
std::string EscapedLineBreaks(const std::string& Bytes) {
    std::string Escaped;
    for (const char C : Bytes) {
        if (C == '\r')
            Escaped += "\\r";
        else if (C == '\n')
            Escaped += "\\n";
        else
            Escaped += C;
    }
    return Escaped;
}

// With a line ending chosen, each line of the box ends with it, the last one too; a blank box
// is the bare ending (what wakes a modem or stops a boot loader's countdown).
std::string WithEnding(const std::string& Text, const std::string& Ending) {
    if (IsBlankText(Text))
        return Ending;
    std::string Lines;
    for (size_t At = 0; At < Text.size(); ++At) {
        if (Text[At] == '\r' && At + 1 < Text.size() && Text[At + 1] == '\n') {
            Lines += Ending;
            ++At;
        } else {
            Lines += Text[At];
        }
    }
    return Lines + Ending;
}

// An interval below 1 is treated like one that is not a number.
int AutoSendInterval(const QString& Text) {
    int32_t Interval = 0;
    if (!TryStrToInt(Utf8ToGbk(Text.toStdString()), Interval) || Interval < 1)
        return DefaultAutoSendInterval;
    return Interval;
}

QString DefaultChooseOpenFile(QWidget* Owner, const QString& Filter) {
    return QFileDialog::getOpenFileName(Owner, QString(), QString(), ToQtFileFilter(Filter));
}

} // namespace

std::string TfrmMain::SendBoxText() const {
    // The box's lines are sent with CR LF between them, as a terminal line ends.
    QString Text = mmoSend->toPlainText();
    Text.replace('\n', QStringLiteral("\r\n"));
    return Utf8ToGbk(Text.toStdString());
}

void TfrmMain::ShowSendCount() {
    SetStatusText(statHint, Utf8ToGbk(tr("发送字节数：").toStdString()) + std::to_string(SendCount),
                  2);
}

void TfrmMain::btnSendClick(QObject* /*Sender*/) {
    if (TransferHoldsPort())
        return;
    const std::string Text = SendBoxText();
    const bool Characters = rgSend->ItemIndex() != HexPosition;
    if (IsBlankText(Text) && !(Characters && !NewLineBytes().empty()))
        return;
    TBytes Bytes;
    std::string Echo;
    const char* const EchoCaption = QT_TR_NOOP("已发送：");
    const std::string Caption = Utf8ToGbk(tr(EchoCaption).toStdString());
    bool Captioned = true;
    if (rgSend->ItemIndex() == HexPosition) {
        Bytes = HexToBytes(Text);
        Echo = Caption + SendEchoText(Text);
    } else if (const std::string Ending = NewLineBytes(); !Ending.empty()) {
        const std::string Lines = WithEnding(Text, Ending);
        Bytes.assign(Lines.begin(), Lines.end());
        Echo = Caption + EscapedLineBreaks(Lines);
    } else {
        Bytes.assign(Text.begin(), Text.end());
        Echo = BytesToText(Bytes);
        Captioned = false;
    }
    // The line edit holds at most maxLength() characters, none of which takes more than two
    // bytes: convert no more than it can show, so a huge send box costs no extra conversion.
    const size_t Shown = std::min(Echo.size(), 2 * static_cast<size_t>(edtCheck->maxLength()));
    const QString EchoText =
        QString::fromStdString(GbkToUtf8(std::string_view(Echo).substr(0, Shown)));
    // The caption follows a change of language; what was sent stays as it is.
    if (Captioned && Echo.size() > Caption.size() && Shown >= Caption.size())
        SetKeptText(edtCheck, "text", this, EchoCaption,
                    EchoText.mid(QString::fromStdString(GbkToUtf8(Caption)).size()));
    else
        SetFixedText(edtCheck, "text", EchoText);
    SendBytes(Bytes);
}

bool TfrmMain::SendBytes(const TBytes& Bytes) {
    // A released port belongs to another program until it is taken back; a transfer holds it.
    if (Meter == nullptr || FReleased || TransferHoldsPort())
        return false;
    // The port layer would open whatever device is at the name now.
    if (WaitingForDevice() && !TakeLostDeviceToSend())
        return false;
    if (!Meter->SendData(Bytes))
        return false;
    SendCount += static_cast<int64_t>(Bytes.size());
    ShowSendCount();
    return true;
}

void TfrmMain::mmoSendKeyDown(QObject* /*Sender*/, uint16_t& Key, Qt::KeyboardModifiers /*Shift*/) {
    if (Key == 13)
        btnSendClick(btnSend);
}

// The first tick comes after the interval the edit holds now, not the one of the last tick.
void TfrmMain::chkAutoSendClick(QObject* /*Sender*/) {
    if (chkAutoSend->isChecked()) {
        FAutoSendSkips = 0;
        tmrAutoSend->setInterval(AutoSendInterval(lbledtAutoSend->text()));
        tmrAutoSend->start();
    } else {
        tmrAutoSend->stop();
    }
}

// A port that takes nothing (a server that never reads, a line held by CTS) would otherwise
// have each tick queue another copy without bound, and the count grow for bytes never written.
bool TfrmMain::LastSendStillQueued() {
    const TComm* Port = Meter != nullptr ? Meter->Comm() : nullptr;
    if (Port == nullptr || Port->SendQueuedBytes() == 0)
        return false;
    ++FAutoSendSkips;
    if (PortShownOpen())
        ShowPortStateLive([this, Name = Port->CommName()] {
            ShowPortState(Name + Utf8ToGbk(tr("串口已打开").toStdString()), NetPortAdvice());
        });
    return true;
}

QString TfrmMain::AutoSendAdvice() const {
    if (FAutoSendSkips == 0)
        return QString();
    const TComm* Port = Meter != nullptr ? Meter->Comm() : nullptr;
    const uint64_t Written = Port != nullptr ? Port->BytesWritten() : 0;
    return tr("自动发送跳过 %1 次：上一次发送还在排队；已写出 %2 字节")
        .arg(FAutoSendSkips)
        .arg(Written);
}

void TfrmMain::tmrAutoSendTimer(QObject* /*Sender*/) {
    tmrAutoSend->stop();
    tmrAutoSend->setInterval(AutoSendInterval(lbledtAutoSend->text()));
    // While the window waits for an unplugged device the tick sends nothing; it goes on ticking
    // so that sending resumes once the port is open again.
    if (!WaitingForDevice() && !LastSendStillQueued())
        btnSendClick(btnSend);
    // Not reached when the send failed: auto-send then stays off until the box is ticked again.
    // The send may have waited for the port with the event loop running; a click that unticked
    // the box meanwhile has stopped auto-send, and that holds.
    if (chkAutoSend->isChecked())
        tmrAutoSend->start();
}

void TfrmMain::btnBrowserClick(QObject* /*Sender*/) {
    const auto Choose = ChooseOpenFile ? ChooseOpenFile : DefaultChooseOpenFile;
    const QString FileName = Choose(this, tr(SendFileFilterSource));
    if (FileName.isEmpty())
        return;
    LoadSendFile(FileName);
}

void TfrmMain::LoadSendFile(const QString& FileName) {
    rgSend->SetItemIndex(CharactersPosition);
    lbledtFile->setText(FileName);
    mmoSend->setPlainText(LoadSendFileText(lbledtFile->text()));
}
