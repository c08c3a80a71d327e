// The main window's part in scripts: the button "脚本" that opens their window, the script the
// command line asks for, what a script does through the window, and the [Script] section (the
// editor's file, opened in the editor at the next start and never run by itself).

#include "MainUnit.h"

#include <QPushButton>
#include <QToolButton>

#include "CodePageUnit.h"
#include "CommManagerUnit.h"
#include "ErrorBoxUnit.h"
#include "IniFileUnit.h"
#include "ScriptWindowUnit.h"
#include "StatusTextUnit.h"
#include "SysParametersUnit.h"
#include "TrafficRecorderUnit.h"
#include "WaveFeedUnit.h"

#include <QComboBox>
#include <QFile>

#include <cmath>
#include <vector>

namespace {

const char* const ScriptSection = "Script";

} // namespace

void TfrmMain::btnScriptClick(QObject* /*Sender*/) {
    if (!FScriptWindow) {
        FScriptWindow = std::make_unique<TfrmScript>(*this, Traffic());
        const std::string Last =
            TIniFile(SysParameters->IniFileName()).ReadString(ScriptSection, "File", "");
        if (!Last.empty())
            FScriptWindow->LoadFile(QFile::decodeName(Last.c_str()));
    }
    FScriptWindow->show();
    FScriptWindow->raise();
    FScriptWindow->activateWindow();
}

void TfrmMain::ScriptAtStart(const QString& FileName, const QStringList& Args) {
    FStartScript = FileName;
    FStartScriptArgs = Args;
}

void TfrmMain::RunScriptAtStart() {
    if (FStartScript.isEmpty())
        return;
    btnScriptClick(btnScript);
    if (FScriptWindow->LoadFile(FStartScript)) {
        FScriptWindow->SetArgs(FStartScriptArgs);
        FScriptWindow->btnRunClick(FScriptWindow.get());
    }
    FStartScript.clear();
}

void TfrmMain::StopScript() {
    if (FScriptWindow)
        FScriptWindow->Engine().Stop();
}

void TfrmMain::SaveScript(bool SaveSettings) {
    if (SaveSettings && FScriptWindow) {
        try {
            TIniFile(SysParameters->IniFileName())
                .WriteString(ScriptSection, "File",
                             QFile::encodeName(FScriptWindow->FileName()).toStdString());
        } catch (...) {
            ShowException(std::current_exception());
        }
    }
    FScriptWindow.reset();
}

void TfrmMain::ScriptOpenPort(const std::string& Name, std::optional<int32_t> BaudRate) {
    const QString Shown = QString::fromStdString(GbkToUtf8(Name));
    if (!Name.empty() && PortShownOpen() && cbbCOMName->currentText() != Shown)
        btnOpenClick(btnOpen); // closes the other port
    if (!Name.empty())
        cbbCOMName->setEditText(Shown);
    if (BaudRate) {
        cbbBaud->setEditText(QString::number(*BaudRate));
        // A port object keeps the line settings of its first open in a run; a script's rate is
        // meant for this open.
        TComSetRecord Settings;
        Settings.ComName = Utf8ToGbk(cbbCOMName->currentText().toStdString());
        Settings.BaudRate = *BaudRate;
        Settings.Parity = static_cast<uint8_t>(cbbParityBit->currentIndex());
        Settings.DataBits = static_cast<uint8_t>(cbbDataBit->currentIndex());
        Settings.StopBits = static_cast<uint8_t>(cbbStopBit->currentIndex());
        TComm* Port = CommManager->GetComm(Settings);
        if (Port->PortHandle() == 0)
            Port->SetBaudRate(static_cast<uint32_t>(*BaudRate));
    }
    if (PortShownOpen())
        return;
    btnOpenClick(btnOpen);
    if (!PortShownOpen())
        throw Exception(StatusPanelText(statHint, 0));
}

void TfrmMain::ScriptClosePort() {
    StopWaitingForDevice();
    if (PortShownOpen())
        btnOpenClick(btnOpen);
}

void TfrmMain::ScriptNote(const std::string& Text) {
    Traffic().Event(GbkToUtf8(Text));
}

// A set with the value in its channel and none in the others.
void TfrmMain::ScriptPlot(size_t Channel, double Value) {
    FPlotUsed = true;
    if (!FWaveFeed)
        MakeWaveFeed();
    std::vector<double> Values(Channel + 1, std::nan(""));
    Values[Channel] = Value;
    FWaveFeed->Store().Add(TCommTime::MonoNow(), Values.data(), Values.size());
    FWaveFeed->Store().Touch();
    if (FWaveFeed->OnChanged)
        FWaveFeed->OnChanged();
}
