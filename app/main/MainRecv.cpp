// The main window's receive side: the display of received blocks, the capture file and the
// commands on the receive box.

#include "MainUnit.h"

#include "CaptureFileUnit.h"
#include "CodePageUnit.h"
#include "ConvertUnit.h"
#include "PortStateUnit.h"
#include "RadioGroupUnit.h"
#include "ReadThread.h"
#include "RecvViewUnit.h"
#include "StatusTextUnit.h"
#include "SysMethodUnit.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

#include <algorithm>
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
    SetStatusText(statHint, FRecvCountCaption + std::to_string(RecvCount), 1);
    if (TransferTakes(Data))
        return;
    RecvText += rgRecv->ItemIndex() == HexPosition ? BytesToHex(Data, chkWithSpace->isChecked())
                                                   : BytesToText(Data);
    // A block that filled the read buffer has more bytes right behind it.
    const bool MoreComing = Length >= TReadThread::ReadBufferSize;
    if (RecvText.size() < CaptureThreshold)
        ShowRecvText();
    else
        MoveRecvTextToCaptureFile(MoreComing);
}

void TfrmMain::ShowRecvText() {
    // The box follows within a frame, once the blocks waiting for the window are handled.
    FRecvView->ShowPrefix(RecvText.size());
}

bool TfrmMain::RecvViewPending() const {
    return FRecvView->Pending();
}

// The file stays open for the blocks already waiting for the window, and is let go of once they
// are handled (tmrCaptureRelease), before anything else may want it.
void TfrmMain::MoveRecvTextToCaptureFile(bool MoreComing) {
    try {
        FCaptureFile->Append(RecvText);
    } catch (const std::exception&) {
        // The text stays in RecvText for the next block's attempt. One report is enough until a
        // move succeeds again: blocks keep coming while the first box is still on screen.
        KeepRecvTextBounded();
        if (FCaptureErrorReported)
            return;
        FCaptureErrorReported = true;
        throw;
    }
    FCaptureErrorReported = false;
    if (FRecvTextDropped > 0) {
        FRecvTextDropped = 0;
        ShowPortTip();
    }
    RecvText.clear();
    FRecvView->ShowPrefix(0, MoreComing);
    if (!tmrCaptureRelease->isActive())
        tmrCaptureRelease->start();
}

// Without a bound the text would grow by the whole line rate for as long as the file is missing
// (about 1 GB an hour at 921600 baud). The oldest text goes, a little more than the excess at a
// time, so that the text is not moved at every block.
void TfrmMain::KeepRecvTextBounded() {
    if (RecvText.size() <= MostKeptRecvText)
        return;
    const size_t Excess = RecvText.size() - MostKeptRecvText + MostKeptRecvText / 64;
    const size_t Dropped = std::min(Excess, RecvText.size());
    RecvText.erase(0, Dropped);
    FRecvTextDropped += Dropped;
    ShowPortTip();
}

void TfrmMain::ShowPortTip() {
    QString Tip = FPortTip;
    if (FRecvTextDropped > 0) {
        if (!Tip.isEmpty())
            Tip += QLatin1Char('\n');
        Tip += tr("捕获文件无法打开，已丢弃最早的 %1 字节").arg(FRecvTextDropped);
    }
    if (QWidget* Panel = StatusPanel(statHint, 0))
        SetPlainToolTip(Panel, Tip);
}

void TfrmMain::tmrCaptureReleaseTimer(QObject* /*Sender*/) {
    FCaptureFile->Release();
}

void TfrmMain::btnClearClick(QObject* /*Sender*/) {
    FRecvView->Clear();
    RecvText.clear();
}

void TfrmMain::btnClearFileClick(QObject* /*Sender*/) {
    FCaptureFile->Release();
    if (FileExists(CaptureFileName)) {
        // A failed deletion is not examined: the file then keeps its content, and the append
        // below leaves it as it is.
        std::remove(CaptureFileName);
    }
    TSysMethod::AppendToFile("", CaptureFileName);
}

// The clipboard commands act on what the box shows by the rules, so a pending update of the
// box comes first.
void TfrmMain::mniCutClick(QObject* /*Sender*/) {
    FRecvView->Flush();
    mmoRecv->cut();
}

void TfrmMain::mniCopyClick(QObject* /*Sender*/) {
    FRecvView->Flush();
    mmoRecv->copy();
}

void TfrmMain::mniPasteClick(QObject* /*Sender*/) {
    FRecvView->Flush();
    mmoRecv->paste();
}
