// Speed of the conversions on the receive and send paths, and of the routines the plot and the
// check commands run over a whole text.
#include "ConvertUnit.h"
#include "SysMethodUnit.h"

#include <benchmark/benchmark.h>

namespace {

TBytes Block(size_t Size) {
    TBytes Data(Size);
    for (size_t I = 0; I < Size; ++I)
        Data[I] = static_cast<uint8_t>(I * 37);
    return Data;
}

// One received block of up to 2048 bytes shown as hex.
void BM_BytesToHex(benchmark::State& State) {
    const TBytes Data = Block(static_cast<size_t>(State.range(0)));
    for (auto _ : State)
        benchmark::DoNotOptimize(BytesToHex(Data, true));
    State.SetBytesProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_BytesToHex)->Arg(2048)->Arg(65536);

void BM_HexToBytes(benchmark::State& State) {
    const std::string Text = BytesToHex(Block(static_cast<size_t>(State.range(0))), true);
    for (auto _ : State)
        benchmark::DoNotOptimize(HexToBytes(Text));
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Text.size()));
}
BENCHMARK(BM_HexToBytes)->RangeMultiplier(4)->Range(2048, 65536);

void BM_CalcCRC16(benchmark::State& State) {
    const TBytes Data = Block(static_cast<size_t>(State.range(0)));
    const int32_t Last = static_cast<int32_t>(Data.size()) - 1;
    for (auto _ : State)
        benchmark::DoNotOptimize(TSysMethod::CalcCRC16(Data, 0, Last));
    State.SetBytesProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_CalcCRC16)->Arg(65536);

// The plot strips the blanks from a whole capture file.
void BM_DeleteAllOfBlanks(benchmark::State& State) {
    const std::string Text = BytesToHex(Block(static_cast<size_t>(State.range(0))), true);
    for (auto _ : State)
        benchmark::DoNotOptimize(TSysMethod::DeleteAllOf(Text, " "));
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Text.size()));
}
BENCHMARK(BM_DeleteAllOfBlanks)->Arg(4096)->Arg(1 << 20);

} // namespace
