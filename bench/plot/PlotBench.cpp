// The plot's readers on one core, and what the plot's feed adds to the traffic record's cost of
// receiving (the window closed).

#include "TrafficRecorderUnit.h"
#include "WaveFeedUnit.h"
#include "WaveParserUnit.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Lines of 8 values as a sensor prints them, about 1 MiB.
std::string TextLines() {
    std::string Text;
    char Line[160];
    for (int Index = 0; Text.size() < (1 << 20); ++Index) {
        const int Length = std::snprintf(
            Line, sizeof Line, "%d,%.3f,%.3f,%d,-%.2f,%.4f,%d,%.1f\r\n", Index, Index * 0.001,
            3.14159 * Index, Index % 1000, Index * 0.5, 1.0 / (Index + 1), -Index, Index * 2.5e-3);
        Text.append(Line, static_cast<size_t>(Length));
    }
    return Text;
}

void BM_TextLines8(benchmark::State& State) {
    const std::string Text = TextLines();
    TWaveStore Store(TWaveStore::MostLimit);
    TTextWaveParser Parser(Store);
    for (auto _ : State) {
        TMarkClock Clock(nullptr, 0, 1);
        for (size_t At = 0; At < Text.size(); At += 4096)
            Parser.Feed(std::string_view(Text).substr(At, 4096), Clock);
        if (Store.Size() > 900'000) {
            State.PauseTiming();
            Store.Clear();
            State.ResumeTiming();
        }
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}
BENCHMARK(BM_TextLines8)->Unit(benchmark::kMillisecond);

// Received blocks of 4 KiB through the traffic record, with the plot's feed (the window closed)
// or without it.
void ReceiveBlocks(benchmark::State& State, bool WithFeed) {
    const std::string Text = TextLines();
    TTrafficRecorder Recorder;
    std::unique_ptr<TWaveFeed> Feed;
    if (WithFeed)
        Feed = std::make_unique<TWaveFeed>(Recorder);
    int64_t Time = 0;
    for (auto _ : State) {
        for (size_t At = 0; At < Text.size(); At += 4096) {
            Time += 1'000'000;
            const TReadMark Mark{0, {Time, Time}, Time + 500'000};
            Recorder.Received(std::string_view(Text).substr(At, 4096), &Mark, 1);
        }
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

void BM_ReceiveWithoutPlot(benchmark::State& State) {
    ReceiveBlocks(State, false);
}
void BM_ReceiveWithPlot(benchmark::State& State) {
    ReceiveBlocks(State, true);
}
BENCHMARK(BM_ReceiveWithoutPlot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveWithPlot)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
