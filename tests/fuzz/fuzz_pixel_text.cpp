// The pixel decoding, for any text and any height and width (the first eight bytes of the input,
// two 32-bit integers; the rest is the text). Checked against a plain reading of the rules:
// - nothing for a height or width of 0 or below;
// - as many pixels as the picture holds or the text reaches (4 characters a pixel, and a last
//   pixel from 2 or 3 characters), whichever is fewer;
// - pixel k at column k mod W, row k div W, coloured from the 16-bit value of its two pairs
//   (low pair first), a pair being one or two hex digits or else 0.
#include "PixelPlotUnit.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

unsigned PairValue(const std::string& Text, size_t Pos) {
    if (Pos >= Text.size())
        return 0;
    const std::string Pair = Text.substr(Pos, 2);
    for (char C : Pair)
        if (!std::isxdigit(static_cast<unsigned char>(C)))
            return 0;
    return static_cast<unsigned>(std::strtoul(Pair.c_str(), nullptr, 16));
}

int64_t ExpectedCount(const std::string& Text, int32_t Height, int32_t Width) {
    if (Height <= 0 || Width <= 0 || Text.size() < 2)
        return 0;
    const int64_t InText = static_cast<int64_t>((Text.size() + 2) / 4);
    return std::min<int64_t>(InText, int64_t{Height} * Width);
}

TPlotPixel ExpectedPixel(const std::string& Text, int64_t Index, int32_t Width) {
    const size_t Pos = static_cast<size_t>(Index) * 4;
    const unsigned Value = PairValue(Text, Pos + 2) * 256 + PairValue(Text, Pos);
    return TPlotPixel{static_cast<int32_t>(Index % Width), static_cast<int32_t>(Index / Width),
                      static_cast<uint8_t>((Value >> 11) << 3),
                      static_cast<uint8_t>(((Value >> 5) & 0x3F) << 2),
                      static_cast<uint8_t>((Value & 0x1F) << 3)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 8)
        return 0;
    int32_t Height = 0;
    int32_t Width = 0;
    std::memcpy(&Height, Data, 4);
    std::memcpy(&Width, Data + 4, 4);
    const std::string Text(reinterpret_cast<const char*>(Data + 8), Size - 8);

    const std::vector<TPlotPixel> Pixels = DecodePixelText(Text, Height, Width);
    if (static_cast<int64_t>(Pixels.size()) != ExpectedCount(Text, Height, Width))
        abort();
    for (size_t Index = 0; Index < Pixels.size(); ++Index)
        if (!(Pixels[Index] == ExpectedPixel(Text, static_cast<int64_t>(Index), Width)))
            abort();
    return 0;
}
