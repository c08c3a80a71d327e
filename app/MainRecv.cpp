// The main window's receive side: the display of received blocks, the capture file and the
// commands on the receive box.

#include "MainUnit.h"

#include "CaptureFileUnit.h"
#include "CodePageUnit.h"
#include "ConvertUnit.h"
#include "RadioGroupUnit.h"
#include "StatusTextUnit.h"
#include "SysMethodUnit.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr int HexPosition = 1;
// Accumulated text of this many bytes or more goes to the capture file.
constexpr size_t CaptureThreshold = 4096;

bool FileExists(const char* FileName) {
    struct stat Info {};
    return ::stat(FileName, &Info) == 0;
}

} // namespace

void TfrmMain::DataNotify(QObject* /*Sender*/, uint16_t Length, const TBytes& Data,
                          const std::string& /*Kind*/) {
    RecvCount += Length;
    SetStatusText(statHint, Utf8ToGbk("接收字节数：") + std::to_string(RecvCount), 1);
    RecvText += rgRecv->ItemIndex() == HexPosition ? BytesToHex(Data, chkWithSpace->isChecked())
                                                   : BytesToText(Data);
    if (RecvText.size() < CaptureThreshold)
        ShowRecvText();
    else
        MoveRecvTextToCaptureFile();
}

void TfrmMain::ShowRecvText() {
    // The box shows the text up to its first zero byte; RecvText keeps every byte.
    const std::string Visible = RecvText.substr(0, RecvText.find('\0'));
    mmoRecv->setPlainText(QString::fromStdString(GbkToUtf8(Visible)));
    // The newest data is at the end.
    mmoRecv->verticalScrollBar()->setValue(mmoRecv->verticalScrollBar()->maximum());
}

void TfrmMain::MoveRecvTextToCaptureFile() {
    try {
        AppendToCaptureFile(CaptureFileName, RecvText);
    } catch (const std::exception&) {
        // The text stays in RecvText for the next block's attempt. One report is enough until a
        // move succeeds again: blocks keep coming while the first box is still on screen.
        if (FCaptureErrorReported)
            return;
        FCaptureErrorReported = true;
        throw;
    }
    FCaptureErrorReported = false;
    RecvText.clear();
    mmoRecv->clear();
}

void TfrmMain::btnClearClick(QObject* /*Sender*/) {
    mmoRecv->clear();
    RecvText.clear();
}

void TfrmMain::btnClearFileClick(QObject* /*Sender*/) {
    if (FileExists(CaptureFileName)) {
        // A failed deletion is not examined: the file then keeps its content, and the append
        // below leaves it as it is.
        std::remove(CaptureFileName);
    }
    TSysMethod::AppendToFile("", CaptureFileName);
}

void TfrmMain::mniCutClick(QObject* /*Sender*/) {
    mmoRecv->cut();
}

void TfrmMain::mniCopyClick(QObject* /*Sender*/) {
    mmoRecv->copy();
}

void TfrmMain::mniPasteClick(QObject* /*Sender*/) {
    mmoRecv->paste();
}
