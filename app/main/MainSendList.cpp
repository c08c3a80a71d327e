// The main window's side of the send list: its button, its window, and its file.

#include "MainUnit.h"

#include "ErrorBoxUnit.h"
#include "SendListFileUnit.h"
#include "SendListUnit.h"
#include "SysParametersUnit.h"

void TfrmMain::LoadSendList() {
    FSendListStore = std::make_unique<TSendListStore>();
    FSendListStore->Load(SendListFile::FileNameBeside(SysParameters->IniFileName()));
    FSendListSettings = LoadSendListSettings(SysParameters->IniFileName());
}

void TfrmMain::btnSendListClick(QObject* /*Sender*/) {
    if (frmSendList == nullptr) {
        TSendListPort Port;
        Port.Send = [this](const TBytes& Bytes) { return SendBytes(Bytes); };
        Port.Meter = [this] { return Meter; };
        frmSendList = new TfrmSendList(std::move(Port), this);
        frmSendList->SetItems(FSendListStore->Items());
        frmSendList->ApplySettings(FSendListSettings);
        FSendListUsed = true;
        // Why the kept list could not be read; the file stays as it is until the list changes.
        frmSendList->ShowStatus(FSendListStore->LoadError());
    }
    frmSendList->show();
    frmSendList->raise();
    frmSendList->activateWindow();
}

void TfrmMain::SendListPortGone(bool Lost) {
    if (frmSendList != nullptr)
        frmSendList->PortGone(Lost ? TSequenceEnd::PortLost : TSequenceEnd::PortClosed);
}

void TfrmMain::SendListSendFailed(QObject* Port, int ErrorCode) {
    if (frmSendList != nullptr)
        frmSendList->SendFailed(Port, ErrorCode);
}

// The window's list becomes the one to keep; the window goes.
void TfrmMain::CloseSendList() {
    if (frmSendList == nullptr)
        return;
    FSendListItems = frmSendList->Items();
    frmSendList->CollectSettings(FSendListSettings);
    delete frmSendList;
    frmSendList = nullptr;
}

void TfrmMain::SaveSendList(bool SettingsSaved) {
    if (FSendListStore == nullptr)
        return;
    try {
        FSendListStore->Save(FSendListItems ? *FSendListItems : FSendListStore->Items());
    } catch (...) {
        ShowException(std::current_exception());
    }
    // A Config.ini that could not be written was reported once already.
    if (!SettingsSaved || !(FSendListUsed || FSendListSettings.Present))
        return;
    try {
        SaveSendListSettings(SysParameters->IniFileName(), FSendListSettings);
    } catch (...) {
        ShowException(std::current_exception());
    }
}
