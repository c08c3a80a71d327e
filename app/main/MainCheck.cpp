// The main window's check commands and the pixel plot command.

#include "MainUnit.h"

#include "LanguageUnit.h"

#include "CaptureFileUnit.h"
#include "CodePageUnit.h"
#include "ConvertUnit.h"
#include "PixelPlotUnit.h"
#include "SendBoxUnit.h"
#include "SysMethodUnit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

std::string HexByte(uint8_t Value) {
    return BytesToHex(TBytes{Value}, false);
}

// The caption follows a change of language; the digits stay.
void ShowCheckResult(QLineEdit* Edit, const QObject* Window, const std::string& Digits) {
    SetKeptText(Edit, "text", Window, QT_TRANSLATE_NOOP("TfrmMain", "校验结果："),
                QString::fromStdString(Digits));
}

} // namespace

std::string TfrmMain::CheckInput() const {
    if (!mmoSend->textCursor().hasSelection())
        return SendBoxText();
    // A selection marks its line breaks with U+2029; they separate tokens like CR LF.
    QString Selected = mmoSend->SelectedText();
    Selected.replace(QChar(QChar::ParagraphSeparator), QStringLiteral("\r\n"));
    return Utf8ToGbk(Selected.toStdString());
}

void TfrmMain::mniCSCheckClick(QObject* /*Sender*/) {
    // Always read as hexadecimal, whatever the send option says.
    const TBytes Bytes = HexToBytes(CheckInput());
    const int32_t Last = static_cast<int32_t>(Bytes.size()) - 1;
    ShowCheckResult(edtCheck, this, HexByte(TSysMethod::CalcSum(Bytes, 0, Last)));
}

void TfrmMain::mniCRC16Click(QObject* /*Sender*/) {
    const TBytes Bytes = HexToBytes(CheckInput());
    const int32_t Last = static_cast<int32_t>(Bytes.size()) - 1;
    const TBytes Crc = TSysMethod::CalcCRC16(Bytes, 0, Last);
    // Low byte first, as a Modbus frame carries it.
    ShowCheckResult(edtCheck, this, HexByte(Crc.at(1)) + " " + HexByte(Crc.at(0)));
}

void TfrmMain::btnBmpDrawClick(QObject* /*Sender*/) {
    FCaptureFile->Release(); // the plot locks the file for itself
    BmpDraw(Utf8ToGbk(lbledtBmpHeight->text().toStdString()),
            Utf8ToGbk(lbledtBmpWidth->text().toStdString()));
}
