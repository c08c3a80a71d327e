// Not a benchmark: the window "波形显示" after 20 s of velmora-device's curves (--mode wave,
// 4 channels at 50 sets a second), saved as a picture for the README (tools/screenshot-plot.sh).
//
//   plot_shot FILE.png          (VELMORA_LANG=en: the window in English)

#include "LanguageUnit.h"
#include "PlotWindowUnit.h"
#include "TrafficRecorderUnit.h"
#include "WaveFeedUnit.h"
#include "WaveSourceUnit.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication Application(argc, argv);
    if (argc < 2)
        return 2;
    if (const auto Language = LanguageFromCode(qEnvironmentVariable("VELMORA_LANG")))
        ApplyLanguage(*Language);
    TTrafficRecorder Recorder;
    TWaveFeed Feed(Recorder);
    TfrmPlot Window(Feed);
    Window.resize(1000, 520);
    Window.show();
    for (int Set = 0; Set < 1000; ++Set) {
        const std::string Line = WaveTextLine(4, Set / 50.0);
        const int64_t Time = int64_t{Set} * 20'000'000;
        const TReadMark Mark{0, {0, Time}, Time};
        Recorder.Received(Line, &Mark, 1);
    }
    QTimer::singleShot(500, [&] {
        Window.Draw();
        Window.grab().save(QString::fromLocal8Bit(argv[1]));
        QApplication::quit();
    });
    return QApplication::exec();
}
