// The main window's part in the console: the button "终端" that opens its window, the feed that
// takes the bytes the read threads read, and the [Terminal] settings.

#include "MainUnit.h"

#include "ErrorBoxUnit.h"
#include "SysParametersUnit.h"
#include "TermSettingsUnit.h"
#include "TerminalWindowUnit.h"

// Once the console is in use (its window opened here, or its section kept from an earlier run),
// it takes the bytes from the start. Until then no tap listens: receiving costs what it did.
void TfrmMain::LoadTerminal() {
    FTermSettings = std::make_unique<TTermSettings>(LoadTermSettings(SysParameters->IniFileName()));
    if (FTermSettings->Present)
        MakeTermFeed();
}

void TfrmMain::MakeTermFeed() {
    FTerm = std::make_unique<TTermEmulator>();
    FTerm->SetEncoding(FTermSettings->Encoding);
    FTerm->SetScrollbackLimit(FTermSettings->Scrollback);
    FTermFeed = std::make_unique<TTermFeed>(*FTerm);
    FTermFeed->SetHeld(TransferHoldsPort()); // a transfer under way keeps its bytes
}

void TfrmMain::btnTerminalClick(QObject* /*Sender*/) {
    FTermUsed = true;
    if (!FTermFeed)
        MakeTermFeed();
    if (!FTermWindow) {
        FTermWindow =
            std::make_unique<TfrmTerminal>(*FTerm, *FTermFeed, [this](const std::string& Bytes) {
                return SendBytes(TBytes(Bytes.begin(), Bytes.end()));
            });
        FTermWindow->NewLine = [this] { return NewLineBytes(); };
        FTermWindow->ApplySettings(*FTermSettings);
    }
    FTermWindow->show();
    FTermWindow->raise();
    FTermWindow->activateWindow();
}

void TfrmMain::SaveTerminal(bool SaveSettings) {
    if (SaveSettings && FTermSettings && (FTermUsed || FTermSettings->Present)) {
        TTermSettings Settings = *FTermSettings;
        Settings.Open = FTermWindow && FTermWindow->isVisible();
        if (FTermWindow)
            FTermWindow->CollectSettings(Settings);
        try {
            SaveTermSettings(SysParameters->IniFileName(), Settings);
        } catch (...) {
            ShowException(std::current_exception());
        }
    }
    FTermWindow.reset();
    FTermFeed.reset();
    FTerm.reset();
}
