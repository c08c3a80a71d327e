#include "ModbusCheckUnit.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr size_t LeastFrame = 4;     // address, function and the two CRC bytes
constexpr size_t ExceptionFrame = 5; // address, function, exception code and the CRC
constexpr uint8_t ExceptionFlag = 0x80;

std::string Hex2(uint8_t Byte) {
    char Text[3];
    std::snprintf(Text, sizeof Text, "%02X", Byte);
    return Text;
}

uint8_t At(std::string_view Frame, size_t Index) {
    return static_cast<uint8_t>(Frame[Index]);
}

// CRC-16/MODBUS a byte at a time: a filter over a million kept rows checks every one of them.
constexpr std::array<uint16_t, 256> CrcTable = [] {
    std::array<uint16_t, 256> Table{};
    for (uint32_t Byte = 0; Byte < 256; ++Byte) {
        uint16_t Crc = static_cast<uint16_t>(Byte);
        for (int Bit = 0; Bit < 8; ++Bit)
            Crc = (Crc & 1) != 0 ? static_cast<uint16_t>((Crc >> 1) ^ 0xA001)
                                 : static_cast<uint16_t>(Crc >> 1);
        Table[Byte] = Crc;
    }
    return Table;
}();

} // namespace

uint16_t ModbusCrc(std::string_view Data) {
    uint16_t Crc = 0xFFFF;
    for (const char C : Data)
        Crc = static_cast<uint16_t>((Crc >> 8) ^ CrcTable[(Crc ^ static_cast<uint8_t>(C)) & 0xFF]);
    return Crc;
}

TModbusVerdict ModbusVerdict(std::string_view Frame) {
    if (Frame.empty())
        return TModbusVerdict::Empty;
    if (Frame.size() < LeastFrame)
        return TModbusVerdict::TooShort;
    const uint16_t Crc = ModbusCrc(Frame.substr(0, Frame.size() - 2));
    const bool Right =
        At(Frame, Frame.size() - 2) == (Crc & 0xFF) && At(Frame, Frame.size() - 1) == (Crc >> 8);
    return Right ? TModbusVerdict::CrcRight : TModbusVerdict::CrcWrong;
}

std::string ModbusNote(std::string_view Frame) {
    const TModbusVerdict Verdict = ModbusVerdict(Frame);
    if (Verdict == TModbusVerdict::Empty)
        return {};
    if (Verdict == TModbusVerdict::TooShort)
        return "帧过短";
    std::string Note = "地址 " + Hex2(At(Frame, 0)) + " 功能 " + Hex2(At(Frame, 1));
    if ((At(Frame, 1) & ExceptionFlag) != 0 && Frame.size() >= ExceptionFrame)
        Note += " 异常 " + Hex2(At(Frame, 2));
    if (Verdict == TModbusVerdict::CrcRight)
        return Note + " CRC正确";
    const uint16_t Crc = ModbusCrc(Frame.substr(0, Frame.size() - 2));
    return Note + " CRC错误，应为 " + Hex2(Crc & 0xFF) + " " + Hex2(Crc >> 8);
}

namespace {

bool CrcRightAt(std::string_view Frame, size_t Length) {
    if (Length < LeastFrame || Length > Frame.size())
        return false;
    return ModbusVerdict(Frame.substr(0, Length)) == TModbusVerdict::CrcRight;
}

// The lengths a frame may have by its function, as an answer or a request: none for a function
// whose layout is not known here.
std::vector<size_t> LengthsByFunction(std::string_view Frame) {
    if (Frame.size() < 3)
        return {};
    const uint8_t Function = At(Frame, 1);
    if ((Function & ExceptionFlag) != 0)
        return {ExceptionFrame};
    switch (Function) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04: // an answer counts its bytes; a request is 8 bytes
        return {size_t{5} + At(Frame, 2), 8};
    case 0x05:
    case 0x06:
        return {8};
    case 0x0F:
    case 0x10: // an answer is 8 bytes; a request counts its bytes
        if (Frame.size() < 7)
            return {8};
        return {8, size_t{9} + At(Frame, 6)};
    default:
        return {};
    }
}

// The shortest prefix with a right CRC, one byte short of the whole at most; 0 for none.
size_t ShortestRightPrefix(std::string_view Frame) {
    const size_t Least = (At(Frame, 1) & ExceptionFlag) != 0 ? ExceptionFrame : LeastFrame;
    const size_t Most = std::min(ModbusMostFrame, Frame.size() - 1);
    uint16_t Crc = ModbusCrc(Frame.substr(0, Least - 2));
    for (size_t Length = Least; Length <= Most; ++Length) {
        if (At(Frame, Length - 2) == (Crc & 0xFF) && At(Frame, Length - 1) == (Crc >> 8))
            return Length;
        Crc = static_cast<uint16_t>((Crc >> 8) ^ CrcTable[(Crc ^ At(Frame, Length - 2)) & 0xFF]);
    }
    return 0;
}

} // namespace

size_t ModbusFirstFrameEnd(std::string_view Frame) {
    if (Frame.size() <= LeastFrame || CrcRightAt(Frame, Frame.size()))
        return 0;
    bool Waiting = false; // the function's frame may still be coming
    for (const size_t Length : LengthsByFunction(Frame)) {
        if (Length < Frame.size() && CrcRightAt(Frame, Length))
            return Length;
        Waiting = Waiting || Length > Frame.size();
    }
    return Waiting ? 0 : ShortestRightPrefix(Frame);
}

uint32_t ModbusFrameGapUs(uint32_t BaudRate, uint32_t BitsPerCharacter) {
    constexpr uint32_t FastLineGapUs = 1750;
    if (BaudRate > 19200 || BaudRate == 0)
        return FastLineGapUs;
    // 3.5 characters, rounded up to the next microsecond.
    const uint64_t Numerator = uint64_t{7} * BitsPerCharacter * 1'000'000;
    const uint64_t Denominator = uint64_t{2} * BaudRate;
    return static_cast<uint32_t>((Numerator + Denominator - 1) / Denominator);
}
