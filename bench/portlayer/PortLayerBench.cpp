// What the port layer adds per received block (the fan-out with its own copy of the block) and
// per port lookup.

#include "CommManagerUnit.h"
#include "MeterUnit.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

class TCountingObserver : public IMeterObserver {
public:
    void DataNotify(QObject*, uint16_t Length, const TBytes& Data, const std::string&) override {
        Bytes += Length;
        benchmark::DoNotOptimize(Data.data());
    }
    uint64_t Bytes = 0;
};

// Arguments: block length, number of observers.
void BM_MeterFanOut(benchmark::State& State) {
    const TBytes Block(static_cast<size_t>(State.range(0)), 0x5A);
    std::vector<TCountingObserver> Observers(static_cast<size_t>(State.range(1)));
    TMeter Meter;
    for (TCountingObserver& Observer : Observers) {
        Meter.AddObserver(&Observer);
    }
    for (auto _ : State) {
        Meter.ReceiveData(Block.data(), static_cast<uint16_t>(Block.size()));
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * State.range(0));
}
BENCHMARK(BM_MeterFanOut)->Args({16, 1})->Args({2048, 1})->Args({2048, 4});

// Argument: number of port names already known; the lookup hits the last one.
void BM_GetCommKnownName(benchmark::State& State) {
    TCommManager Manager;
    const int Count = static_cast<int>(State.range(0));
    for (int Index = 1; Index <= Count; ++Index) {
        Manager.GetComm(TComSetRecord{"COM" + std::to_string(Index), 9600, 0, 3, 0});
    }
    const TComSetRecord Last{"com" + std::to_string(Count), 9600, 0, 3, 0};
    for (auto _ : State) {
        benchmark::DoNotOptimize(Manager.GetComm(Last));
    }
}
BENCHMARK(BM_GetCommKnownName)->Arg(1)->Arg(16);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication Application(argc, argv); // port objects want an application object
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
