// Runs the program's window with its send list on the display, for a look at the real thing
// (tools/screenshot-sendlist.sh). Usage: sendlist_driver PORT CONFIG
// Opens PORT at 9600 baud with the settings file CONFIG (its list beside it), opens "多条发送",
// ticks "循环" and "等待应答" and starts the sequence. Prints "running" once the windows have had
// time to paint, then runs until it is ended, or for a minute so that a forgotten run does not
// linger.

#include "CommManagerUnit.h"
#include "ErrorBoxUnit.h"
#include "LanguageUnit.h"
#include "MainUnit.h"
#include "SendListUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

constexpr int PaintDelayMs = 1500;
constexpr int LifetimeMs = 60000;

void StartSequence(TfrmMain& Window) {
    Window.move(0, 0);
    Window.btnSendList->click();
    TfrmSendList* List = Window.frmSendList;
    List->move(Window.frameGeometry().right() + 8, 0);
    List->chkLoop->setChecked(true);
    List->chkWaitAnswer->setChecked(true);
    RunGuarded([List] { List->btnRunClick(List); });
    QTimer::singleShot(PaintDelayMs, [] {
        std::printf("running\n");
        std::fflush(stdout);
    });
}

} // namespace

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PORT CONFIG\n", argv[0]);
        return 64;
    }
    InstallErrorHandler();
    CommManager = new TCommManager(nullptr);
    int ExitCode = 0;
    {
        TfrmMain Window(argv[2]);
        Window.ChooseAtStart(QString::fromLocal8Bit(argv[1]), 9600);
        // VELMORA_LANG=en: the windows in English, for the English screenshots.
        if (const auto Language = LanguageFromCode(qEnvironmentVariable("VELMORA_LANG")))
            Window.LanguageAtStart(*Language);
        Window.show();
        QTimer::singleShot(300, [&Window] { StartSequence(Window); });
        QTimer::singleShot(LifetimeMs, &Application, &QCoreApplication::quit);
        ExitCode = QApplication::exec();
    }
    delete CommManager;
    CommManager = nullptr;
    return ExitCode;
}
