// The stream's lines and the test picture, checked as a receiver sees them.

#include "ConvertUnit.h"
#include "DeviceSignalsUnit.h"
#include "PixelPlotUnit.h"

#include <gtest/gtest.h>

namespace {

// 虚拟设备 in code page 936.
const std::string ChineseInGbk = "\xD0\xE9\xC4\xE2\xC9\xE8\xB1\xB8";

TEST(StreamLine, CounterSecondsWithMillisecondsChineseCrLf) {
    using std::chrono::milliseconds;
    EXPECT_EQ(StreamLine(1, milliseconds(0)), "1 0.000 " + ChineseInGbk + "\r\n");
    EXPECT_EQ(StreamLine(42, milliseconds(12345678)), "42 12345.678 " + ChineseInGbk + "\r\n");
    EXPECT_EQ(StreamLine(7, milliseconds(5007)), "7 5.007 " + ChineseInGbk + "\r\n");
    EXPECT_EQ(StreamLine(18446744073709551615ull, std::chrono::nanoseconds(999999999)),
              "18446744073709551615 0.999 " + ChineseInGbk + "\r\n");
}

struct TRgb {
    uint8_t Red, Green, Blue;
    friend bool operator==(const TRgb&, const TRgb&) = default;
};

// The picture as the window's pixel plot paints it: received in hex view, spaces removed.
std::vector<TPlotPixel> Plotted(uint32_t Width, uint32_t Height) {
    std::string Text = BytesToHex(TestPicture(Width, Height), false);
    return DecodePixelText(Text, static_cast<int32_t>(Height), static_cast<int32_t>(Width));
}

TRgb At(const std::vector<TPlotPixel>& Pixels, uint32_t Width, uint32_t Column, uint32_t Row) {
    const TPlotPixel& Pixel = Pixels.at(Row * Width + Column);
    EXPECT_EQ(Pixel.Column, static_cast<int32_t>(Column));
    EXPECT_EQ(Pixel.Row, static_cast<int32_t>(Row));
    return {Pixel.Red, Pixel.Green, Pixel.Blue};
}

TEST(TestPicture, PlotsAsColourBarsOverAGreyRamp) {
    const uint32_t W = 16, H = 4;
    const std::vector<TPlotPixel> Pixels = Plotted(W, H);
    ASSERT_EQ(Pixels.size(), W * H);
    // Upper half: two columns per bar at this width.
    const TRgb Bars[] = {{248, 252, 248}, {248, 252, 0}, {0, 252, 248}, {0, 252, 0},
                         {248, 0, 248},   {248, 0, 0},   {0, 0, 248},   {0, 0, 0}};
    for (uint32_t Row = 0; Row < 2; ++Row)
        for (uint32_t Column = 0; Column < W; ++Column) {
            SCOPED_TRACE(testing::Message() << "bar pixel " << Column << "," << Row);
            EXPECT_EQ(At(Pixels, W, Column, Row), Bars[Column / 2]);
        }
    // Lower half: black at the left edge, white at the right, grey and brighter in between.
    for (uint32_t Row = 2; Row < H; ++Row) {
        EXPECT_EQ(At(Pixels, W, 0, Row), (TRgb{0, 0, 0}));
        EXPECT_EQ(At(Pixels, W, W - 1, Row), (TRgb{248, 252, 248}));
        for (uint32_t Column = 1; Column < W; ++Column) {
            const TRgb Left = At(Pixels, W, Column - 1, Row);
            const TRgb Here = At(Pixels, W, Column, Row);
            EXPECT_EQ(Here.Red, Here.Blue);
            EXPECT_GE(Here.Green, Left.Green);
            EXPECT_GE(Here.Red, Left.Red);
        }
    }
}

TEST(TestPicture, LowByteFirst) {
    const TBytes Picture = TestPicture(8, 1);
    ASSERT_EQ(Picture.size(), 16u);
    // Yellow, RGB565 FFE0, goes out as E0 FF; red F800 as 00 F8.
    EXPECT_EQ(Picture[2], 0xE0);
    EXPECT_EQ(Picture[3], 0xFF);
    EXPECT_EQ(Picture[10], 0x00);
    EXPECT_EQ(Picture[11], 0xF8);
}

TEST(TestPicture, EverySizeHasTwoBytesAPixel) {
    for (const auto& [W, H] : {std::pair{1u, 1u}, {1u, 7u}, {7u, 1u}, {3u, 5u}, {480u, 320u}}) {
        SCOPED_TRACE(testing::Message() << W << "x" << H);
        EXPECT_EQ(TestPicture(W, H).size(), size_t{W} * H * 2);
        EXPECT_EQ(Plotted(W, H).size(), size_t{W} * H);
    }
}

} // namespace
