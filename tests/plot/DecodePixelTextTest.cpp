// The decoding of pixel text: four characters a pixel, low pair first, RGB565 widened by shifts.

#include "PixelPlotUnit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Stands outside the unnamed namespace because GoogleTest finds it by argument-dependent lookup,
// in the namespace of TPlotPixel. The int casts make the channels print as numbers even if their
// type is a character type.
void PrintTo(const TPlotPixel& Pixel, std::ostream* Out) {
    *Out << "(" << Pixel.Column << "," << Pixel.Row << ") rgb(" << int(Pixel.Red) << ","
         << int(Pixel.Green) << "," << int(Pixel.Blue) << ")";
}

namespace {

struct TDecodeCase {
    const char* Name;
    std::string Text;
    // Height stands before Width, as in the call under test, while a TPlotPixel starts with its
    // column and then its row.
    int32_t Height;
    int32_t Width;
    std::vector<TPlotPixel> Expected;
};

// Text 00F8 read low pair first is F800 hex: the red bits are 31, and 31 shifted left by 3 is 248,
// not 255.
const TPlotPixel Red00{0, 0, 248, 0, 0};

// In 00F8E0F the second pixel has low pair E0 and a lone F as its high part, so 0FE0 hex: red 1
// becomes 8, green 63 becomes 252, blue stays 0. In the line-break row CR LF is an invalid low
// pair, so E000 hex gives red 28, widened to 224.
const TDecodeCase DecodeCases[] = {
    {"2x2 picture: red, green, blue, near white",
     "00F8E0071F00FFFF",
     2,
     2,
     {Red00, {1, 0, 0, 252, 0}, {0, 1, 0, 0, 248}, {1, 1, 248, 252, 248}}},
    {"3x2 picture: position runs on across rows and stops with the text",
     "00F8E0071F00FFFF",
     2,
     3,
     {Red00, {1, 0, 0, 252, 0}, {2, 0, 0, 0, 248}, {0, 1, 248, 252, 248}}},
    {"1234 is v = 3412 hex", "1234", 1, 1, {{0, 0, 48, 128, 144}}},
    {"six characters give a last pixel from its low pair",
     "00F8E0",
     320,
     480,
     {Red00, {1, 0, 0, 28, 0}}},
    {"five characters give only the first pixel", "00F8E", 320, 480, {Red00}},
    {"a single last character is read alone", "00F8E0F", 320, 480, {Red00, {1, 0, 8, 252, 0}}},
    {"two characters alone make one pixel", "0F", 320, 480, {{0, 0, 0, 0, 120}}},
    {"one character alone makes none", "F", 320, 480, {}},
    {"an invalid low pair counts 0", "ZZ07", 320, 480, {{0, 0, 0, 224, 0}}},
    {"a pair with one bad character counts 0", "0G1F", 1, 1, {{0, 0, 24, 224, 0}}},
    {"lower-case digits", "00f8e007", 1, 2, {Red00, {1, 0, 0, 252, 0}}},
    {"line breaks count as characters",
     "00F8\r\nE007",
     1,
     3,
     {Red00, {1, 0, 224, 0, 0}, {2, 0, 0, 0, 56}}},
    {"the picture ends before the text", "00F8E0071F00", 1, 2, {Red00, {1, 0, 0, 252, 0}}},
    {"empty text", "", 320, 480, {}},
    {"zero height", "00F8E007", 0, 480, {}},
    {"zero width", "00F8E007", 320, 0, {}},
    {"negative height", "00F8E007", -1, 480, {}},
    {"negative width", "00F8E007", 320, -480, {}},
    {"both negative", "00F8E007", -2, -2, {}},
    // 65536 x 65536 wraps to 0 in 32 bits, and is far too many pixels to set aside up front.
    {"huge picture, short text", "00F8E007", 65536, 65536, {Red00, {1, 0, 0, 252, 0}}},
    {"largest sizes", "FFFF", INT32_MAX, INT32_MAX, {{0, 0, 248, 252, 248}}},
};

TEST(DecodePixelText, PaintsTheDocumentedPixels) {
    for (const TDecodeCase& Case : DecodeCases) {
        SCOPED_TRACE(Case.Name);
        // Vector equality covers count and order too, so a surplus pixel fails the row; EXPECT
        // lets the remaining rows run.
        EXPECT_EQ(DecodePixelText(Case.Text, Case.Height, Case.Width), Case.Expected);
    }
}

} // namespace
