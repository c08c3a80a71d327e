// The main window's side of the reply rules: the button "自动应答", the rules' file beside the
// settings file, and what each action does here.

#include "MainUnit.h"

#include "CodePageUnit.h"
#include "MeterUnit.h"
#include "RepliesWindowUnit.h"
#include "ReplyEngineUnit.h"
#include "ReplyFileUnit.h"
#include "SendListUnit.h"
#include "SysParametersUnit.h"
#include "TrafficRecorderUnit.h"
#include "TrafficWindowUnit.h"

#include "ErrorBoxUnit.h"

// Rules kept from the last run act from the start, before the first open.
void TfrmMain::LoadReplies() {
    FReplyStore = std::make_unique<TReplyStore>();
    FReplyStore->Load(ReplyFile::FileNameBeside(SysParameters->IniFileName()));
    if (!FReplyStore->Items().empty())
        MakeReplyEngine().SetRules(FReplyStore->Items());
}

TReplyEngine& TfrmMain::MakeReplyEngine() {
    if (!FReplyEngine) {
        FReplyEngine = std::make_unique<TReplyEngine>(Traffic());
        FReplyEngine->SetHeld(FRepliesHeld);
        FReplyEngine->OnAction = [this](const TReplyRule& Rule, const TBytes& Reply) {
            ReplyAction(Rule, Reply);
        };
        FReplyEngine->OnChange = [this] {
            ApplyReadInterval();
            if (FRepliesWindow)
                FRepliesWindow->EngineChanged();
        };
    }
    return *FReplyEngine;
}

void TfrmMain::SetRepliesHeld(bool Held) {
    FRepliesHeld = Held;
    if (FReplyEngine)
        FReplyEngine->SetHeld(Held);
}

void TfrmMain::btnRepliesClick(QObject* /*Sender*/) {
    if (!FRepliesWindow) {
        FRepliesWindow = std::make_unique<TfrmReplies>(MakeReplyEngine(), nullptr);
        // Why the kept rules could not be read; the file stays as it is until they change.
        FRepliesWindow->ShowStatus(FReplyStore->LoadError());
    }
    FRepliesWindow->show();
    FRepliesWindow->raise();
    FRepliesWindow->activateWindow();
}

// A reply goes only to a port that is open: a rule never opens one (a send box's send would).
void TfrmMain::ReplyAction(const TReplyRule& Rule, const TBytes& Reply) {
    switch (Rule.Action) {
    case TReplyAction::Send:
        if (Meter != nullptr && Meter->IsOpen())
            SendBytes(Reply);
        return;
    case TReplyAction::Note:
        Traffic().Event(GbkToUtf8(Rule.Data.empty() ? Rule.Name : Rule.Data));
        return;
    case TReplyAction::StartLog: {
        Traffic();
        const std::string FileName =
            Rule.Data.empty()
                ? FTrafficLog->FileName()
                : QString::fromStdString(GbkToUtf8(Rule.Data)).toLocal8Bit().toStdString();
        std::string Error;
        if (FTrafficLog->Running() && FTrafficLog->FileName() == FileName)
            return;
        if (FileName.empty() || !FTrafficLog->Start(FileName, Error))
            throw Exception(Utf8ToGbk(tr("记录到文件失败：").toStdString()) + FileName + " " +
                            Error);
        return;
    }
    case TReplyAction::StopLog:
        if (FTrafficLog && FTrafficLog->Running())
            FTrafficLog->Stop();
        return;
    case TReplyAction::StopSendList:
        if (frmSendList != nullptr && frmSendList->Sequence().Running())
            frmSendList->btnStopClick(frmSendList);
        return;
    }
}

// The rules' file is written when they changed; the engine goes before the traffic record.
void TfrmMain::SaveReplies() {
    FRepliesWindow.reset();
    if (FReplyStore && FReplyEngine) {
        try {
            FReplyStore->Save(FReplyEngine->Rules());
        } catch (...) {
            ShowException(std::current_exception());
        }
    }
    FReplyEngine.reset();
}
