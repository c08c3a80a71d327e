// The plot's float reader (see fuzz_wave_parsers.h for what is checked).
#include "WaveParserUnit.h"
#include "fuzz_wave_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    return FuzzWholeAndInPieces<TFloatWaveParser>(Data, Size);
}
