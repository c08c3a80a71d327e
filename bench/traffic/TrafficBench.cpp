// The traffic record holding 1,000,000 frames of 16 bytes (1,200,000 recorded, so the ring has
// dropped the oldest): the resident size, and how long the table model takes to jump to a row,
// to change the filter, and to find bytes that no row holds (a search across every row).
// Prints "key value" lines for tools/bench.sh. Run with QT_QPA_PLATFORM=offscreen.

#include "TrafficModelUnit.h"
#include "TrafficRecorderUnit.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr size_t KeptRows = 1'000'000;
constexpr int RecordedRows = 1'200'000;

double ResidentMiB() {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line)) {
        if (Line.rfind("VmRSS:", 0) == 0)
            return std::stod(Line.substr(6)) / 1024;
    }
    return -1;
}

template <typename F> double Milliseconds(F&& Work) {
    const auto Start = std::chrono::steady_clock::now();
    Work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start)
        .count();
}

} // namespace

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    const double Before = ResidentMiB();
    TTrafficRecorder Recorder(KeptRows);
    TCommTime Time = TCommTime::Now();
    for (int Index = 0; Index < RecordedRows; ++Index) {
        std::string Bytes(16, static_cast<char>(Index));
        Bytes[0] = static_cast<char>(Index >> 8);
        const TReadMark Mark{0, Time, Time.MonoNs};
        if (Index % 2 != 0)
            Recorder.Sent(Bytes, Time);
        else
            Recorder.Received(Bytes, &Mark, 1);
        Time.MonoNs += 3'000'000; // 3 ms apart: every frame its own row
        Time.RealNs += 3'000'000;
    }
    Recorder.EndOpenFrame();
    TTrafficModel Model(Recorder);
    Model.Sync();
    std::printf("traffic_rows %zu\n", Recorder.Ring().Size());
    std::printf("traffic_rss_mib %.1f\n", ResidentMiB());
    std::printf("traffic_rss_before_mib %.1f\n", Before);
    QVariant Shown;
    std::printf("traffic_jump_ms %.3f\n", Milliseconds([&] {
                    Shown =
                        Model.data(Model.index(static_cast<int>(KeptRows) / 2, 4), Qt::DisplayRole);
                }));
    std::printf("traffic_filter_ms %.1f\n",
                Milliseconds([&] { Model.SetFilter(TTrafficFilter::CrcError); }));
    Model.SetFilter(TTrafficFilter::All);
    int Found = 0;
    std::printf("traffic_find_ms %.1f\n", Milliseconds([&] {
                    Model.SetFindText(QStringLiteral("AB CD EF 12 34"));
                    Found = Model.FindNext(-1, false);
                }));
    return Found == -1 && !Shown.toString().isEmpty() ? 0 : 1;
}
