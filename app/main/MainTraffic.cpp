// The main window's part in the traffic record: the button "报文" that opens its window, the
// log started from the command line, and the [Traffic] settings.

#include "MainUnit.h"

#include "CodePageUnit.h"
#include "ErrorBoxUnit.h"
#include "SysParametersUnit.h"
#include "SysUtilsUnit.h"
#include "TrafficRecorderUnit.h"
#include "TrafficSettingsUnit.h"
#include "TrafficTapUnit.h"
#include "TrafficWindowUnit.h"

#include "PortStateUnit.h"
#include "StatusTextUnit.h"

#include <QLabel>
#include <QTimer>

namespace {

constexpr int LogLookMs = 500;
constexpr int LogPanelWidth = 240;

} // namespace

TTrafficRecorder& TfrmMain::Traffic() {
    if (TrafficRecorder == nullptr) {
        FOwnRecorder = std::make_unique<TTrafficRecorder>();
        FOwnTap = std::make_unique<TTrafficTap>(*FOwnRecorder);
        TrafficRecorder = FOwnRecorder.get();
    }
    if (!FTrafficLog) {
        FTrafficLog = std::make_unique<TTrafficLogHolder>(*TrafficRecorder);
        FTrafficLog->OnChanged = [this] { TrafficLogChanged(); };
    }
    return *TrafficRecorder;
}

// The log's writer fails on its own thread: a running log is looked at twice a second, so that
// one that stops shows even with the traffic window never opened.
void TfrmMain::TrafficLogChanged() {
    if (tmrTrafficLog == nullptr) {
        tmrTrafficLog = new QTimer(this);
        tmrTrafficLog->setInterval(LogLookMs);
        connect(tmrTrafficLog, &QTimer::timeout, this,
                [this] { RunGuarded([this] { tmrTrafficLogTimer(); }); });
    }
    if (FTrafficLog->Running())
        tmrTrafficLog->start();
    else
        tmrTrafficLog->stop();
    const std::string& Failure = FTrafficLog->LastFailure();
    if (FLogPanel < 0 && Failure.empty())
        return;
    if (FLogPanel < 0)
        FLogPanel = AddStatusPanel(statHint, LogPanelWidth);
    const QString Text = Failure.empty()
                             ? QString()
                             : tr("记录到文件失败：") + QString::fromLocal8Bit(Failure.c_str());
    SetStatusText(statHint, Utf8ToGbk(Text.toStdString()), FLogPanel);
    // The panel is narrow; its tooltip names the file as well.
    const QString File = QString::fromLocal8Bit(FTrafficLog->FailedFileName().c_str());
    SetPlainToolTip(StatusPanel(statHint, FLogPanel),
                    Text.isEmpty() ? QString() : Text + QLatin1Char('\n') + File);
}

void TfrmMain::tmrTrafficLogTimer() {
    if (FTrafficLog)
        FTrafficLog->CheckFailure();
}

// The record takes the saved frame gap, Modbus tick and row bound from the start, and the log
// goes on into the file it wrote at the last exit.
void TfrmMain::LoadTraffic() {
    FTrafficSettings =
        std::make_unique<TTrafficSettings>(LoadTrafficSettings(SysParameters->IniFileName()));
    if (!FTrafficSettings->Present)
        return;
    TTrafficRecorder& Recorder = Traffic();
    Recorder.SetFrameGapMs(FTrafficSettings->FrameGapMs);
    Recorder.SetModbus(FTrafficSettings->Modbus);
    Recorder.Ring().SetLimit(static_cast<size_t>(FTrafficSettings->MostRows));
    Recorder.Ring().SetByteLimit(static_cast<size_t>(FTrafficSettings->MostBytes));
    if (!FTrafficSettings->LogFile.empty() && FStartLogFile.empty())
        FStartLogFile = FTrafficSettings->LogFile;
}

// Before the first open, so that the log has it; a log that cannot start is reported after it.
void TfrmMain::StartTrafficAtShow() {
    if (FStartLogFile.empty())
        return;
    std::string Error;
    FTrafficUsed = true;
    Traffic();
    if (!FTrafficLog->Start(FStartLogFile, Error))
        throw Exception(Utf8ToGbk(tr("记录到文件失败：").toStdString()) + FStartLogFile + " " +
                        Error);
}

void TfrmMain::btnTrafficClick(QObject* /*Sender*/) {
    FTrafficUsed = true;
    if (!FTrafficWindow) {
        TTrafficRecorder& Recorder = Traffic();
        FTrafficWindow = std::make_unique<TfrmTraffic>(Recorder, *FTrafficLog);
        FTrafficWindow->OnModbusChange = [this] { ApplyReadInterval(); };
        if (FTrafficSettings && FTrafficSettings->Present)
            FTrafficWindow->ApplySettings(*FTrafficSettings);
    }
    FTrafficWindow->show();
    FTrafficWindow->raise();
    FTrafficWindow->activateWindow();
}

void TfrmMain::SaveTraffic(bool SaveSettings) {
    // The last frame and everything queued go into the log before its name is saved: a log that
    // failed on them is not taken up again at the next start.
    if (FTrafficLog && FTrafficLog->Running()) {
        TrafficRecorder->EndOpenFrame();
        FTrafficLog->Flush();
    }
    if (SaveSettings && FTrafficSettings && (FTrafficUsed || FTrafficSettings->Present)) {
        TTrafficSettings Settings = *FTrafficSettings;
        Settings.Open = OpenAtExit(FTrafficOpenAtExit, FTrafficWindow.get());
        if (FTrafficWindow)
            FTrafficWindow->CollectSettings(Settings);
        else if (TrafficRecorder != nullptr) {
            Settings.FrameGapMs = TrafficRecorder->FrameGapMs();
            Settings.Modbus = TrafficRecorder->Modbus();
            Settings.MostRows = static_cast<int>(TrafficRecorder->Ring().Limit());
        }
        Settings.LogFile = FTrafficLog ? FTrafficLog->FileName() : std::string();
        try {
            SaveTrafficSettings(SysParameters->IniFileName(), Settings);
        } catch (...) {
            ShowException(std::current_exception());
        }
    }
    FTrafficWindow.reset();
    if (FTrafficLog)
        FTrafficLog->OnChanged = nullptr;
    FTrafficLog.reset(); // writes what is queued
    if (FOwnRecorder) {
        FOwnTap.reset();
        TrafficRecorder = nullptr;
        FOwnRecorder.reset();
    }
}
