// Shows the pixel plot of Tmp.txt in the current directory on the display, for a look at the
// real thing (tools/plot-screenshot.sh). Usage: plot_driver HEIGHT WIDTH
// Prints "shown" once the window has had time to paint, then waits until it is closed, or ends
// after a minute so that a forgotten run does not linger.

#include "PixelPlotUnit.h"

#include "CodePageUnit.h"
#include "SysUtilsUnit.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

constexpr int PaintDelayMs = 500;
constexpr int LifetimeMs = 60000;

void ShowPlot(const char* HeightText, const char* WidthText) {
    QWidget* Window = nullptr;
    try {
        Window = BmpDraw(Utf8ToGbk(HeightText), Utf8ToGbk(WidthText));
    } catch (const Exception& Error) {
        std::printf("error: %s\n", GbkToUtf8(Error.what()).c_str());
        QCoreApplication::exit(1);
        return;
    }
    if (Window == nullptr) {
        std::printf("nothing painted\n");
        QCoreApplication::exit(2);
        return;
    }
    QObject::connect(Window, &QObject::destroyed, qApp, &QCoreApplication::quit);
    QTimer::singleShot(PaintDelayMs, [] {
        std::printf("shown\n");
        std::fflush(stdout);
    });
}

} // namespace

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s HEIGHT WIDTH\n", argv[0]);
        return 64;
    }
    QTimer::singleShot(0, [argv] { ShowPlot(argv[1], argv[2]); });
    QTimer::singleShot(LifetimeMs, &Application, &QCoreApplication::quit);
    return Application.exec();
}
