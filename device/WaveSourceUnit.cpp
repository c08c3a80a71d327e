/*
 * Computes test curves as pure functions of channel and time, and encodes them in three forms: a
 * text line, a binary float frame and Modbus registers. Each encoder loops over the channels and
 * takes its numbers from WaveValue, so the three forms agree for the same time. No state is kept
 * between calls; the caller chooses the time.
 */
#include "WaveSourceUnit.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace {

const char* const Names[] = {"sine", "square", "ramp", "noise"};

// A hash of the channel and the time's step of 1 ms, as a number from -1 to 1.
double Noise(uint32_t Channel, double Seconds) {
    // The products wrap modulo 2^64, which unsigned arithmetic allows.
    uint64_t Bits = static_cast<uint64_t>(std::llround(Seconds * 1000)) * 0x9E3779B97F4A7C15ULL +
                    Channel * 0xBF58476D1CE4E5B9ULL;
    Bits ^= Bits >> 31;
    Bits *= 0x94D049BB133111EBULL;
    Bits ^= Bits >> 29;
    // The top 53 bits fit a double exactly; dividing by 2^52 gives 0 to just under 2, so the
    // result can be -1 but never 1.
    return static_cast<double>(Bits >> 11) / static_cast<double>(1ULL << 52) - 1.0;
}

} // namespace

double WaveValue(uint32_t Channel, double Seconds) {
    // Channel / 4 is an integer division: channel 6 gets 2 * (1 + 1) = 4 s, so at 5 s its phase is
    // 0.25 and its ramp 25.
    const double Period = 2.0 * (1 + Channel / 4);
    const double Phase = std::fmod(Seconds, Period) / Period; // 0..1
    switch (Channel % 4) {
    case 0:
        return 100 * std::sin(2 * std::numbers::pi * Phase);
    case 1:
        return Phase < 0.5 ? 100 : -100;
    case 2:
        return 100 * Phase;
    default:
        return 10 * Noise(Channel, Seconds);
    }
}

std::string WaveTextLine(uint32_t Channels, double Seconds) {
    std::string Line;
    char Field[48];
    for (uint32_t Channel = 0; Channel < Channels; ++Channel) {
        const uint32_t Round = Channel / 4 + 1;
        const int Length =
            Round == 1 ? std::snprintf(Field, sizeof Field, "%s%s:%.2f", Channel ? "," : "",
                                       Names[Channel % 4], WaveValue(Channel, Seconds))
                       : std::snprintf(Field, sizeof Field, ",%s%u:%.2f", Names[Channel % 4], Round,
                                       WaveValue(Channel, Seconds));
        Line.append(Field, static_cast<size_t>(Length));
    }
    return Line + "\r\n";
}

TBytes WaveFloatFrame(uint32_t Channels, double Seconds) {
    TBytes Frame;
    for (uint32_t Channel = 0; Channel < Channels; ++Channel) {
        const float Value = static_cast<float>(WaveValue(Channel, Seconds));
        uint32_t Bits = 0;
        std::memcpy(&Bits, &Value, 4);
        for (int Shift = 0; Shift < 32; Shift += 8)
            Frame.push_back(static_cast<uint8_t>(Bits >> Shift));
    }
    // Read as a little-endian float32 this is infinity, which no curve value can equal.
    for (const uint8_t Byte : {0x00, 0x00, 0x80, 0x7F})
        Frame.push_back(Byte);
    return Frame;
}

// Registers past Channels keep their contents. A square's -100 becomes -1000, stored as 64536.
void WaveRegisters(TModbusRegisters& Registers, uint32_t Channels, double Seconds) {
    for (uint32_t Channel = 0; Channel < Channels && Channel < Registers.size(); ++Channel)
        Registers[Channel] = static_cast<uint16_t>(
            static_cast<int16_t>(std::lround(WaveValue(Channel, Seconds) * 10)));
}
