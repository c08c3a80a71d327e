// The curves of --mode wave, in each of their formats.

#include "WaveSourceUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

// Checks the wave generator at moments where each curve's value is known, then checks that the
// text, float and register formats carry those same values.
TEST(WaveSource, CurvesHaveTheirShapes) {
    const struct {
        uint32_t Channel;
        double Seconds;
        double Value;
    } Cases[] = {
        {0, 0.5, 100}, {0, 1.5, -100}, {1, 0.1, 100}, {1, 1.1, -100},
        {2, 0.0, 0},   {2, 1.0, 50},   {4, 1.0, 100}, {6, 2.0, 50},
    };
    for (const auto& Case : Cases)
        EXPECT_NEAR(WaveValue(Case.Channel, Case.Seconds), Case.Value, 1e-9)
            << Case.Channel << " at " << Case.Seconds;
    for (double Seconds = 0; Seconds < 3; Seconds += 0.013) {
        EXPECT_LE(std::fabs(WaveValue(3, Seconds)), 10.0);
        // The noise has no fixed expected value, but the same moment must give the same value
        // again.
        EXPECT_EQ(WaveValue(3, Seconds), WaveValue(3, Seconds));
    }
}

TEST(WaveSource, FormatsCarryTheValues) {
    EXPECT_EQ(
        WaveTextLine(5, 0.5), "sine:100.00,square:100.00,ramp:25.00,noise:" + [] {
            // The expected noise text is therefore computed with WaveValue itself.
            char Text[16];
            std::snprintf(Text, sizeof Text, "%.2f", WaveValue(3, 0.5));
            return std::string(Text);
        }() + ",sine2:70.71\r\n");
    const TBytes Frame = WaveFloatFrame(2, 0.5);
    // Two channels of 4 bytes each plus the 4-byte tail make 12.
    ASSERT_EQ(Frame.size(), 12u);
    float First = 0;
    std::memcpy(&First, Frame.data(), 4);
    EXPECT_FLOAT_EQ(First, 100.0f);
    EXPECT_EQ(TBytes(Frame.end() - 4, Frame.end()), (TBytes{0x00, 0x00, 0x80, 0x7F}));
    TModbusRegisters Registers{};
    WaveRegisters(Registers, 2, 1.5);
    // Registers hold tenths as signed 16-bit values: -100.0 becomes -1000.
    EXPECT_EQ(static_cast<int16_t>(Registers[0]), -1000);
    EXPECT_EQ(static_cast<int16_t>(Registers[1]), -1000);
    // Only two channels were requested, so the third register stays zero.
    EXPECT_EQ(Registers[2], 0);
}
