// The plot's window at its loads, one line "key value" a figure (tools/bench.sh makes the table):
// - steady: 8 channels at 1000 sets a second, as text blocks every 10 ms through the traffic
//   record, the window open and following 10 s: the process's CPU share of one core;
// - idle: the window open, nothing arriving: the CPU share;
// - full: 1,000,000 kept sets of 8 channels: the resident size, and a draw of the whole record;
// - bound: 1,000,000 and 10,000,000 kept sets of 32 channels (the largest bound), "全部" shown:
//   a draw of the whole record and of the newest 10 s (what a click waits for at most), the
//   values and blocks a draw reads per channel, and the resident size against the window's
//   own estimate.
// Run under Xvfb or offscreen; the port's read thread is not part of it.
//
//   plot_window_bench [SECONDS]     seconds of the steady and idle runs (default 10)

#include "PlotWindowUnit.h"
#include "TrafficRecorderUnit.h"
#include "WaveFeedUnit.h"
#include "WaveReduceUnit.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPainter>
#include <QPolygonF>
#include <QTimer>

#include <sys/resource.h>

#include <ctime>
#include <vector>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

double CpuSeconds() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
           static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) * 1e-6;
}

// This thread's CPU time: the machine may be shared, and a draw's wall time then says little.
double ThreadCpuMs() {
    timespec Now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
    return static_cast<double>(Now.tv_sec) * 1e3 + static_cast<double>(Now.tv_nsec) * 1e-6;
}

double RssMiB() {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmRSS:", 0) == 0)
            return std::stod(Line.substr(6)) / 1024;
    return 0;
}

void RunFor(int Milliseconds) {
    QEventLoop Loop;
    QTimer::singleShot(Milliseconds, &Loop, &QEventLoop::quit);
    Loop.exec();
}

std::string Sets(int From, int Count) {
    std::string Text;
    char Line[200];
    for (int Index = From; Index < From + Count; ++Index) {
        const double T = Index * 1e-3;
        const int Length =
            std::snprintf(Line, sizeof Line, "%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f\r\n",
                          std::sin(T), std::cos(T), std::fmod(T, 1.0), Index % 100 * 0.1,
                          std::sin(3 * T), std::cos(5 * T), T, -T);
        Text.append(Line, static_cast<size_t>(Length));
    }
    return Text;
}

// A plain QPainter widget that draws what the plot draws of the curves, from the same columns'
// extremes: a white ground, a grid of 5 x 5 with its labels, and each channel's polyline, not
// antialiased. It is the other candidate to QCustomPlot for the plot, measured beside it.
class TPainterCurves : public QWidget {
public:
    explicit TPainterCurves(const TWaveStore& Store) : FStore(Store) {}
    double X0 = 0;
    double X1 = 1;

protected:
    void paintEvent(QPaintEvent* /*Event*/) override {
        QPainter Painter(this);
        Painter.fillRect(rect(), Qt::white);
        const QRectF Area = QRectF(rect()).adjusted(60, 10, -10, -40);
        FindWaveColumns(FStore, TWaveAxis::Seconds, X0, X1, static_cast<int>(Area.width()),
                        FColumns);
        FCurves.resize(FStore.Channels());
        double Low = INFINITY;
        double High = -INFINITY;
        for (size_t Channel = 0; Channel < FStore.Channels(); ++Channel) {
            ReduceMinMax(FStore, Channel, TWaveAxis::Seconds, FColumns, FCurves[Channel]);
            for (const TWavePoint& Point : FCurves[Channel]) {
                Low = std::min(Low, Point.Y);
                High = std::max(High, Point.Y);
            }
        }
        if (!(Low < High))
            High = Low + 1;
        const auto MapX = [&](double X) {
            return Area.left() + (X - X0) / (X1 - X0) * Area.width();
        };
        const auto MapY = [&](double Y) {
            return Area.bottom() - (Y - Low) / (High - Low) * Area.height();
        };
        Painter.setPen(QColor(200, 200, 200));
        for (int Tick = 0; Tick <= 5; ++Tick) {
            const double X = X0 + (X1 - X0) * Tick / 5;
            const double Y = Low + (High - Low) * Tick / 5;
            Painter.drawLine(QPointF(MapX(X), Area.top()), QPointF(MapX(X), Area.bottom()));
            Painter.drawLine(QPointF(Area.left(), MapY(Y)), QPointF(Area.right(), MapY(Y)));
            Painter.drawText(QPointF(MapX(X) - 10, Area.bottom() + 15), QString::number(X, 'g', 4));
            Painter.drawText(QPointF(4, MapY(Y) + 4), QString::number(Y, 'g', 4));
        }
        for (size_t Channel = 0; Channel < FCurves.size(); ++Channel) {
            FLine.clear();
            for (const TWavePoint& Point : FCurves[Channel])
                FLine.append(QPointF(MapX(Point.X), MapY(Point.Y)));
            Painter.setPen(
                QPen(QColor::fromHsv(static_cast<int>(Channel) * 45 % 360, 255, 200), 1));
            Painter.drawPolyline(FLine);
        }
    }

private:
    const TWaveStore& FStore;
    TWaveColumns FColumns;
    std::vector<std::vector<TWavePoint>> FCurves;
    QPolygonF FLine;
};

// Thread CPU ms of one Draw, the mean of Count.
template <class TDraw> double MeanDrawMs(int Count, TDraw&& Draw) {
    const double Start = ThreadCpuMs();
    for (int Index = 0; Index < Count; ++Index)
        Draw();
    return (ThreadCpuMs() - Start) / Count;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication Application(argc, argv);
    const int Seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    TTrafficRecorder Recorder;
    TWaveFeed Feed(Recorder, 1'000'000);
    TfrmPlot Window(Feed);
    Window.show();
    RunFor(300);

    // Steady: 10 sets every 10 ms, each block timed as the read thread would. The blocks are
    // written beforehand: making them is the device's work, not the program's.
    std::vector<std::string> Blocks;
    for (int Block = 0; Block < (Seconds + 2) * 100; ++Block)
        Blocks.push_back(Sets(Block * 10, 10));
    size_t Next = 0;
    QElapsedTimer Clock;
    Clock.start();
    QTimer Source;
    QObject::connect(&Source, &QTimer::timeout, [&] {
        const std::string& Block = Blocks[Next++ % Blocks.size()];
        const TCommTime Now = TCommTime::Now();
        const TReadMark Mark{0, Now, Now.MonoNs};
        Recorder.Received(Block, &Mark, 1);
    });
    Source.setTimerType(Qt::PreciseTimer);
    Source.start(10);
    const double SteadyCpu = CpuSeconds();
    const uint64_t SteadyDraws = Window.Draws();
    Clock.restart();
    RunFor(Seconds * 1000);
    const double SteadyShare = (CpuSeconds() - SteadyCpu) / (Clock.elapsed() * 1e-3) * 100;
    std::printf("steady_sets_per_s %.0f\n", Feed.Store().Counts().Sets / (Clock.elapsed() * 1e-3));
    std::printf("steady_cpu_pct %.2f\n", SteadyShare);
    std::printf("steady_draws_per_s %.1f\n",
                static_cast<double>(Window.Draws() - SteadyDraws) / (Clock.elapsed() * 1e-3));
    Source.stop();

    // One draw of the 10 s shown, the reduction and the painting of the widget: the window's,
    // and the plain QPainter widget's of the same size on the same sets.
    const int Draws = 50;
    const double PlotDrawMs = MeanDrawMs(Draws, [&] {
        Feed.Store().Touch();
        Window.Draw();
        Window.Plot->repaint();
    });
    TPainterCurves Curves(Feed.Store());
    Curves.resize(Window.Plot->size());
    Curves.X1 = Feed.Store().Seconds(Feed.Store().Size() - 1);
    Curves.X0 = Curves.X1 - 10;
    Curves.show();
    RunFor(100);
    const double PainterDrawMs = MeanDrawMs(Draws, [&] { Curves.repaint(); });
    Curves.hide();
    std::printf("draw_10s_qcustomplot_cpu_ms %.2f\n", PlotDrawMs);
    std::printf("draw_10s_qpainter_cpu_ms %.2f\n", PainterDrawMs);
    std::printf("draw_size %dx%d\n", Window.Plot->width(), Window.Plot->height());

    // Idle.
    RunFor(500);
    const double IdleCpu = CpuSeconds();
    Clock.restart();
    RunFor(Seconds * 1000);
    std::printf("idle_cpu_pct %.3f\n", (CpuSeconds() - IdleCpu) / (Clock.elapsed() * 1e-3) * 100);

    // Full: a million sets, the whole record shown.
    Feed.Clear();
    const double RssBefore = RssMiB();
    for (int Block = 0; Block < 100'000; ++Block) {
        const std::string Text = Sets(Block * 10, 10);
        const TReadMark Mark{0, {0, int64_t{Block} * 10'000'000}, int64_t{Block} * 10'000'000};
        Recorder.Received(Text, &Mark, 1);
    }
    std::printf("full_sets %zu\n", Feed.Store().Size());
    std::printf("full_rss_mib %.1f\n", RssMiB());
    std::printf("full_store_mib %.1f\n", RssMiB() - RssBefore);
    Window.cbbSpan->setCurrentIndex(Window.cbbSpan->count() - 1); // "全部"
    const int FullDraws = 10;
    double Worst = 0;
    double Total = 0;
    for (int Draw = 0; Draw < FullDraws; ++Draw) {
        Feed.Store().Touch();
        const double Start = ThreadCpuMs();
        Window.Draw();
        const double Ms = ThreadCpuMs() - Start;
        Total += Ms;
        Worst = std::max(Worst, Ms);
    }
    std::printf("full_draw_cpu_ms %.2f\n", Total / FullDraws);
    std::printf("full_draw_worst_cpu_ms %.2f\n", Worst);
    // Its parts: the reduction of the 8 channels alone.
    std::vector<TWavePoint> Points;
    TWaveColumns Columns;
    const double Start = ThreadCpuMs();
    FindWaveColumns(Feed.Store(), TWaveAxis::Seconds, 0, Feed.Store().Seconds(999'999),
                    Window.Plot->axisRect()->width(), Columns);
    for (size_t Channel = 0; Channel < 8; ++Channel)
        ReduceMinMax(Feed.Store(), Channel, TWaveAxis::Seconds, Columns, Points);
    std::printf("full_reduce_cpu_ms %.2f\n", ThreadCpuMs() - Start);
    std::printf("full_points_drawn %d\n",
                Window.Plot->graphCount() > 0 ? Window.Plot->graph(0)->data()->size() : 0);

    // The bounds of 32 channels, filled straight into the store (reading them is measured
    // above): each draw of the whole record and of the newest 10 s.
    for (const size_t Bound : {size_t{1'000'000}, TWaveStore::MostLimit}) {
        Feed.SetFormat(TWaveFormat::Float);
        Feed.SetFormat(TWaveFormat::Text); // the store is emptied, names too
        Feed.Store().SetLimit(Bound);
        const double Before = RssMiB();
        std::vector<double> Values(32);
        for (size_t Index = 0; Index < Bound; ++Index) {
            for (size_t Channel = 0; Channel < 32; ++Channel)
                Values[Channel] = std::sin(static_cast<double>(Index) * 1e-4 + Channel);
            Feed.Store().Add(static_cast<int64_t>(Index) * 1'000'000, Values.data(), 32);
        }
        const std::string Key = "bound_" + std::to_string(Bound / 1'000'000) + "m_32_";
        std::printf("%sstore_mib %.1f\n", Key.c_str(), RssMiB() - Before);
        std::printf("%sestimate_mib %.1f\n", Key.c_str(),
                    static_cast<double>(TWaveStore::BytesFor(Bound, 32)) / (1 << 20));
        for (const int Span : {static_cast<int>(Window.cbbSpan->count()) - 1, 3}) { // all, 10 s
            Window.cbbSpan->setCurrentIndex(Span);
            double Worst = 0;
            double Sum = 0;
            const uint64_t ReadsBefore = Feed.Store().Reads();
            for (int Draw = 0; Draw < 10; ++Draw) {
                Feed.Store().Touch();
                const double Start = ThreadCpuMs();
                Window.Draw();
                Window.Plot->repaint();
                const double Ms = ThreadCpuMs() - Start;
                Sum += Ms;
                Worst = std::max(Worst, Ms);
            }
            const char* Shown = Span == 3 ? "10s" : "all";
            std::printf("%sdraw_%s_cpu_ms %.2f\n", Key.c_str(), Shown, Sum / 10);
            std::printf("%sdraw_%s_worst_cpu_ms %.2f\n", Key.c_str(), Shown, Worst);
            std::printf("%sdraw_%s_reads_per_channel %.0f\n", Key.c_str(), Shown,
                        static_cast<double>(Feed.Store().Reads() - ReadsBefore) / 10 / 32);
        }
    }
    return 0;
}
