// The main window's part in the file transfers: the button "文件传输" that opens their window,
// and the hold. While a transfer holds the port, the window's own sends (the send box, Enter,
// the auto-send, the send list) are held and the received bytes go to the transfer, not to the
// receive box. ApplyTransferHold is the one place that holds and releases them.

#include "MainUnit.h"

#include "CommUnit.h"
#include "MeterUnit.h"
#include "SendListUnit.h"
#include "TermFeedUnit.h"
#include "TrafficRecorderUnit.h"
#include "TransferWindowUnit.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

void TfrmMain::btnTransferClick(QObject* /*Sender*/) {
    if (!FTransferWindow) {
        TTransferPort Port;
        Port.Begin = [this](QString& Why) {
            if (Meter == nullptr || !Meter->IsOpen() || Meter->Comm() == nullptr) {
                Why = tr("请先打开串口");
                return false;
            }
            ApplyTransferHold(true);
            return true;
        };
        Port.End = [this] { ApplyTransferHold(false); };
        Port.Send = [this](const uint8_t* Data, size_t Length) {
            TComm* Port = Meter != nullptr ? Meter->Comm() : nullptr;
            if (Port == nullptr || !Port->SendBytes(Data, static_cast<uint16_t>(Length)))
                return false;
            SendCount += static_cast<int64_t>(Length);
            ShowSendCount();
            return true;
        };
        Port.Record = [this](const std::string& Row) { Traffic().Event(Row); };
        FTransferWindow = std::make_unique<TfrmTransfer>(std::move(Port));
    }
    FTransferWindow->show();
    FTransferWindow->raise();
    FTransferWindow->activateWindow();
}

void TfrmMain::ApplyTransferHold(bool Hold) {
    if (Hold == FTransferHold)
        return;
    FTransferHold = Hold;
    ApplyReadInterval();
    if (Hold)
        tmrAutoSend->stop();
    else if (chkAutoSend->isChecked())
        tmrAutoSend->start();
    // The send button is enabled while the port is open.
    btnSend->setEnabled(!Hold && Meter != nullptr && Meter->IsOpen());
    if (frmSendList != nullptr)
        frmSendList->setEnabled(!Hold);
    SetRepliesHeld(Hold);
    if (TerminalFeed() != nullptr)
        TerminalFeed()->SetHeld(Hold);
}

void TfrmMain::EndTransferOnPortGone() {
    if (FTransferWindow)
        FTransferWindow->PortGone();
}

// The received bytes of a held port belong to the transfer; true when they were taken.
bool TfrmMain::TransferTakes(const TBytes& Data) {
    if (!FTransferHold)
        return false;
    if (FTransferWindow)
        FTransferWindow->Received(Data.data(), Data.size());
    return true;
}
