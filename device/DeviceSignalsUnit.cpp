// The stream's lines and the test picture.

#include "DeviceSignalsUnit.h"

#include "CodePageUnit.h"

#include <cstdio>

namespace {

// Computes the stream's text line and the test picture from the arguments alone. TestPicture asks
// TestPixel for each pixel, which picks a colour bar or mixes a grey. Rgb565 packs both and masks
// nothing, so red and blue must stay within 31 and green within 63.
constexpr uint16_t Rgb565(uint32_t Red5, uint32_t Green6, uint32_t Blue5) {
    return static_cast<uint16_t>(Red5 << 11 | Green6 << 5 | Blue5);
}

// White, yellow, cyan, green, magenta, red, blue, black: the usual order of colour bars.
constexpr uint16_t Bars[] = {Rgb565(31, 63, 31), Rgb565(31, 63, 0), Rgb565(0, 63, 31),
                             Rgb565(0, 63, 0),   Rgb565(31, 0, 31), Rgb565(31, 0, 0),
                             Rgb565(0, 0, 31),   Rgb565(0, 0, 0)};
constexpr uint32_t BarCount = sizeof(Bars) / sizeof(Bars[0]);

} // namespace

std::string StreamLine(uint64_t Counter, std::chrono::nanoseconds MonotonicTime) {
    const auto Milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(MonotonicTime).count();
    char Numbers[64];
    // The padding keeps the fraction right: 5007 ms prints as 5.007.
    std::snprintf(
        Numbers, sizeof Numbers, "%llu %lld.%03lld ", static_cast<unsigned long long>(Counter),
        static_cast<long long>(Milliseconds / 1000), static_cast<long long>(Milliseconds % 1000));
    static const std::string Text = Utf8ToGbk("虚拟设备");
    return Numbers + Text + "\r\n";
}

uint16_t TestPixel(uint32_t Column, uint32_t Row, uint32_t Width, uint32_t Height) {
    // An odd height gives the bars the extra row: of 5 rows, 0 to 2.
    const bool UpperHalf = Row < (Height + 1) / 2;
    if (UpperHalf)
        return Bars[uint64_t{Column} * BarCount / Width];
    // A width of 1 would otherwise divide by zero below.
    const uint32_t Last = Width > 1 ? Width - 1 : 1;
    // Column equal to Last gives 31, 63, 31, full white.
    return Rgb565(Column * 31 / Last, Column * 63 / Last, Column * 31 / Last);
}

TBytes TestPicture(uint32_t Width, uint32_t Height) {
    TBytes Picture;
    Picture.reserve(size_t{Width} * Height * 2);
    for (uint32_t Row = 0; Row < Height; ++Row)
        for (uint32_t Column = 0; Column < Width; ++Column) {
            const uint16_t Pixel = TestPixel(Column, Row, Width, Height);
            Picture.push_back(static_cast<uint8_t>(Pixel & 0xFF));
            Picture.push_back(static_cast<uint8_t>(Pixel >> 8));
        }
    return Picture;
}
