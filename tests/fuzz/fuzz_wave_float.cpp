// The plot's float reader (see fuzz_wave_parsers.h for what is checked).
#include "WaveParserUnit.h"
#include "fuzz_wave_parsers.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1)
        return 0;
    const size_t Step = Data[0] % 16 + 1;
    const std::string_view Input(reinterpret_cast<const char*>(Data + 1), Size - 1);

    TWaveStore Whole;
    TFloatWaveParser WholeParser(Whole);
    TMarkClock Clock(nullptr, 0, 1);
    WholeParser.Feed(Input, Clock);
    CheckWaveStore(Whole);

    TWaveStore Cut;
    TFloatWaveParser CutParser(Cut);
    for (size_t At = 0; At < Input.size(); At += Step) {
        TMarkClock Piece(nullptr, 0, 1);
        CutParser.Feed(Input.substr(At, Step), Piece);
    }
    SameWaveStores(Whole, Cut);
    return 0;
}
