// The program's window and its traffic window on the display, exchanging Modbus RTU frames with
// a device, for a look at the real thing (tools/screenshot-traffic.sh). Usage:
// traffic_driver PORT. Settings go to Config.ini in the current directory. Prints "shown" once
// the exchange has gone on for a while; ends after a minute so that a forgotten run does not
// linger.

#include "MainDriver.h"
#include "TrafficWindowUnit.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int SendEveryMs = 300;
constexpr int SendsBeforeShown = 14;

// Reads, a write, a request with a wrong CRC (no answer), one outside the registers (exception).
const char* const Requests[] = {"01 03 00 00 00 02 C4 0B", "01 06 00 01 12 34 D5 7D",
                                "01 03 00 00 00 04 44 09", "01 03 00 00 00 02 C4 0C",
                                "01 03 00 10 00 01 85 CF"};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
        return 64;
    }
    TMainDriver Driver(argc, argv);
    {
        TfrmMain& Main = Driver.Show(argv[1], 9600);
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
        Driver.Run();
    }
    return 0;
}
