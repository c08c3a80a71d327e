// The program's window and "文件传输" on the display, sending a file by YMODEM to a receiver on
// PORT (lrzsz's rb behind socat), for a look at the real thing (tools/screenshot-transfer.sh).
// Usage: transfer_driver PORT FILE. Settings go to Config.ini in the current directory. Prints
// "shown" once 40 % of the file is across; ends after a minute so that a forgotten run does not
// linger.

#include "MainDriver.h"
#include "TransferSessionUnit.h"
#include "TransferWindowUnit.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int StartTries = 100; // every 50 ms

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PORT FILE\n", argv[0]);
        return 64;
    }
    TMainDriver Driver(argc, argv);
    {
        TfrmMain& Main = Driver.Show(argv[1], 115200);
        RunGuarded([&] { Main.btnTransferClick(&Main); });
        TfrmTransfer& Transfer = *Main.TransferWindow();
        Transfer.move(Main.x() + 300, Main.y() + 200);
        Transfer.rbSend->setChecked(true);
        Transfer.cbbProtocol->setCurrentIndex(static_cast<int>(TTransferProtocol::YModem));
        Transfer.AddFiles({QString::fromLocal8Bit(argv[2])});
        // The port opens once the event loop runs: "开始" is tried until the port is there.
        QString Refused;
        Transfer.ShowError = [&](QWidget*, const QString& Text) { Refused = Text; };
        int Tries = 0;
        QTimer Watch;
        QObject::connect(&Watch, &QTimer::timeout, [&] {
            TTransferSession* Session = Transfer.Session();
            if (Session == nullptr) {
                if (Transfer.LastOutcome().isEmpty() && ++Tries <= StartTries) {
                    RunGuarded([&] { Transfer.btnStartClick(Transfer.btnStart); });
                    return;
                }
                std::fprintf(stderr, "not started: %s %s\n", qPrintable(Refused),
                             qPrintable(Transfer.LastOutcome()));
                QCoreApplication::exit(1);
                return;
            }
            const TTransferProgress& Progress = Session->Engine().Progress();
            if (Progress.FileSize > 0 && Progress.FileDone * 5 >= Progress.FileSize * 2) {
                Watch.stop();
                std::printf("shown\n");
                std::fflush(stdout);
            }
        });
        Watch.start(50);
        return Driver.Run();
    }
}
