// The program's window and its traffic window on the display, exchanging Modbus RTU frames with
// a device, for a look at the real thing (tools/screenshot-traffic.sh). Usage:
// traffic_driver PORT. Settings go to Config.ini in the current directory. Prints "shown" once
// the exchange has gone on for a while; ends after a minute so that a forgotten run does not
// linger.

#include "CommManagerUnit.h"
#include "ErrorBoxUnit.h"
#include "LanguageUnit.h"
#include "MainUnit.h"
#include "TrafficRecorderUnit.h"
#include "TrafficTapUnit.h"
#include "TrafficWindowUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int SendEveryMs = 300;
constexpr int SendsBeforeShown = 14;
constexpr int LifetimeMs = 60000;

// Reads, a write, a request with a wrong CRC (no answer), one outside the registers (exception).
const char* const Requests[] = {"01 03 00 00 00 02 C4 0B", "01 06 00 01 12 34 D5 7D",
                                "01 03 00 00 00 04 44 09", "01 03 00 00 00 02 C4 0C",
                                "01 03 00 10 00 01 85 CF"};

} // namespace

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
        return 64;
    }
    InstallErrorHandler();
    TTrafficRecorder Recorder;
    TrafficRecorder = &Recorder;
    TTrafficTap Tap(Recorder);
    CommManager = new TCommManager(nullptr);
    {
        TfrmMain Main(QDir::currentPath().toStdString() + "/Config.ini");
        Main.ChooseAtStart(QString::fromLocal8Bit(argv[1]), 9600);
        // VELMORA_LANG=en: the windows in English, for the English screenshots.
        if (const auto Language = LanguageFromCode(qEnvironmentVariable("VELMORA_LANG")))
            Main.LanguageAtStart(*Language);
        Main.show();
        Main.btnTrafficClick(&Main);
        TfrmTraffic& Traffic = *Main.TrafficWindow();
        Traffic.chkModbus->click();
        Traffic.move(Main.x() + 40, Main.y() + 120);
        int Sent = 0;
        QTimer Sender;
        QObject::connect(&Sender, &QTimer::timeout, [&] {
            Main.mmoSend->setPlainText(QString::fromLatin1(Requests[Sent % std::size(Requests)]));
            RunGuarded([&] { Main.btnSendClick(&Main); });
            if (++Sent == SendsBeforeShown) {
                Sender.stop();
                QTimer::singleShot(500, [] {
                    std::printf("shown\n");
                    std::fflush(stdout);
                });
            }
        });
        Sender.start(SendEveryMs);
        QTimer::singleShot(LifetimeMs, &QCoreApplication::quit);
        QApplication::exec();
    }
    delete CommManager;
    CommManager = nullptr;
    TrafficRecorder = nullptr;
    return 0;
}
