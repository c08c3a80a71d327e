// The program's main window on the display, for the small programs behind the screenshot
// scripts: the traffic record, the port manager, settings in Config.ini in the current directory,
// the port chosen at start, VELMORA_LANG=en for English. Run() runs the event loop until a quit,
// or for a minute at most so that a forgotten run does not linger.
#pragma once

#include "CommManagerUnit.h"
#include "ErrorBoxUnit.h"
#include "LanguageUnit.h"
#include "MainUnit.h"
#include "TrafficRecorderUnit.h"
#include "TrafficTapUnit.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <memory>

class TMainDriver {
public:
    TMainDriver(int& argc, char** argv) : FApplication(argc, argv), FTap(FRecorder) {
        InstallErrorHandler();
        TrafficRecorder = &FRecorder;
        CommManager = new TCommManager(nullptr);
        FMain = std::make_unique<TfrmMain>(QDir::currentPath().toStdString() + "/Config.ini");
    }
    ~TMainDriver() {
        FMain.reset();
        delete CommManager;
        CommManager = nullptr;
        TrafficRecorder = nullptr;
    }
    TMainDriver(const TMainDriver&) = delete;
    TMainDriver& operator=(const TMainDriver&) = delete;

    // Opens Port at Baud once the event loop runs, in the language VELMORA_LANG asks for.
    TfrmMain& Show(const char* Port, int Baud) {
        FMain->ChooseAtStart(QString::fromLocal8Bit(Port), Baud);
        if (const auto Language = LanguageFromCode(qEnvironmentVariable("VELMORA_LANG")))
            FMain->LanguageAtStart(*Language);
        FMain->show();
        return *FMain;
    }
    int Run() {
        QTimer::singleShot(LifetimeMs, &QCoreApplication::quit);
        return QApplication::exec();
    }

private:
    static constexpr int LifetimeMs = 60000;
    QApplication FApplication;
    TTrafficRecorder FRecorder;
    TTrafficTap FTap;
    std::unique_ptr<TfrmMain> FMain;
};
