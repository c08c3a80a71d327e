// The plot's Modbus reader: the input is frames, each a length byte and that many bytes (sent
// by the program when the length's top bit is set). Checked: the kept values are registers
// (0..65535, or -32768..32767 when read as signed), a set per right answer at most, and the
// store within its bound (see fuzz_wave_parsers.h).
#include "WaveParserUnit.h"
#include "fuzz_wave_parsers.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1)
        return 0;
    TWaveStore Store;
    TModbusWaveParser Parser(Store);
    const bool Signed = Data[0] & 1;
    Parser.SetSigned(Signed);
    size_t At = 1;
    while (At < Size) {
        const size_t Length = std::min<size_t>(Data[At] & 0x7F, Size - At - 1);
        const std::string_view Frame(reinterpret_cast<const char*>(Data + At + 1), Length);
        if (Data[At] & 0x80)
            Parser.Request(Frame);
        else
            Parser.Answer(Frame, static_cast<int64_t>(At));
        At += 1 + Length;
    }
    CheckWaveStore(Store);
    for (size_t Channel = 0; Channel < Store.Channels(); ++Channel)
        for (size_t Index = 0; Index < Store.Size(); ++Index) {
            const double Value = Store.Value(Channel, Index);
            const double Least = Signed ? -32768 : 0;
            const double Most = Signed ? 32767 : 65535;
            if (!std::isnan(Value) && (Value < Least || Value > Most || Value != std::floor(Value)))
                abort();
        }
    return 0;
}
