// The main window's part in the plot: the button "波形" that opens its window, the feed that
// takes values from the received bytes, and the [Plot] settings.

#include "MainUnit.h"

#include "ErrorBoxUnit.h"
#include "PlotWindowUnit.h"
#include "SysParametersUnit.h"
#include "TrafficRecorderUnit.h"
#include "WaveFeedUnit.h"
#include "WaveSettingsUnit.h"

// Once the plot is in use (its window opened here, or a format kept in [Plot] from an earlier
// run), values are taken from the start wherever the program keeps a traffic record. Until then
// no received byte is read as values: receiving costs what it did without the plot.
void TfrmMain::LoadPlot() {
    FPlotSettings = std::make_unique<TWaveSettings>(LoadWaveSettings(SysParameters->IniFileName()));
    if (TrafficRecorder != nullptr && FPlotSettings->Present)
        MakeWaveFeed();
}

void TfrmMain::MakeWaveFeed() {
    FWaveFeed =
        std::make_unique<TWaveFeed>(Traffic(), static_cast<size_t>(FPlotSettings->MostSets));
    FWaveFeed->SetFormat(FPlotSettings->Format);
    FWaveFeed->SetSigned(FPlotSettings->Signed);
}

void TfrmMain::btnPlotClick(QObject* /*Sender*/) {
    FPlotUsed = true;
    if (!FWaveFeed)
        MakeWaveFeed();
    if (!FPlotWindow) {
        FPlotWindow = std::make_unique<TfrmPlot>(*FWaveFeed);
        FPlotWindow->ApplySettings(*FPlotSettings);
    }
    FPlotWindow->show();
    FPlotWindow->raise();
    FPlotWindow->activateWindow();
}

void TfrmMain::SavePlot(bool SaveSettings) {
    if (SaveSettings && FPlotSettings && (FPlotUsed || FPlotSettings->Present)) {
        TWaveSettings Settings = *FPlotSettings;
        Settings.Open = OpenAtExit(FPlotOpenAtExit, FPlotWindow.get());
        if (FPlotWindow)
            FPlotWindow->CollectSettings(Settings);
        else if (FWaveFeed) {
            Settings.Format = FWaveFeed->Format();
            Settings.Signed = FWaveFeed->Signed();
            Settings.MostSets = static_cast<int>(FWaveFeed->Store().Limit());
        }
        try {
            SaveWaveSettings(SysParameters->IniFileName(), Settings);
        } catch (...) {
            ShowException(std::current_exception());
        }
    }
    FPlotWindow.reset();
    FWaveFeed.reset();
}
