// The Modbus RTU slave: one frame in, at most one frame out.

#include "ModbusSlaveUnit.h"

#include "SysMethodUnit.h"

namespace {

constexpr uint8_t ReadHoldingRegisters = 0x03;
constexpr uint8_t WriteSingleRegister = 0x06;
constexpr uint8_t WriteMultipleRegisters = 0x10;
// Function codes with the high bit set are exception answers, never requests.
constexpr uint8_t ExceptionFlag = 0x80;
constexpr uint8_t BroadcastAddress = 0;

constexpr uint8_t IllegalFunction = 0x01;
constexpr uint8_t IllegalDataAddress = 0x02;
constexpr uint8_t IllegalDataValue = 0x03;

constexpr uint16_t MaxReadCount = 125;
constexpr uint16_t MaxWriteCount = 123;
// Address, function, start, count, byte count; then the values and the CRC.
constexpr size_t WriteMultipleHeader = 7;
constexpr size_t CrcLength = 2;

uint16_t Word(const TBytes& Frame, size_t At) {
    return static_cast<uint16_t>(Frame[At] << 8 | Frame[At + 1]);
}

void AppendWord(TBytes& Frame, uint16_t Value) {
    Frame.push_back(static_cast<uint8_t>(Value >> 8));
    Frame.push_back(static_cast<uint8_t>(Value & 0xFF));
}

bool CrcChecks(const TBytes& Frame) {
    // The CRC over a frame together with its own CRC is zero.
    const TBytes Crc = TSysMethod::CalcCRC16(Frame, 0, static_cast<int32_t>(Frame.size()) - 1);
    return Crc[0] == 0 && Crc[1] == 0;
}

TBytes ExceptionAnswer(uint8_t Address, uint8_t Function, uint8_t Code) {
    TBytes Answer{Address, static_cast<uint8_t>(Function | 0x80), Code};
    AppendModbusCrc(Answer);
    return Answer;
}

// Request: address, 03, start, count, CRC (8 bytes).
TBytes ReadRegisters(const TBytes& Frame, const TModbusRegisters& Registers) {
    const uint8_t Address = Frame[0];
    if (Frame.size() != 8)
        return ExceptionAnswer(Address, ReadHoldingRegisters, IllegalDataValue);
    const uint16_t Start = Word(Frame, 2);
    const uint16_t Count = Word(Frame, 4);
    if (Count == 0 || Count > MaxReadCount)
        return ExceptionAnswer(Address, ReadHoldingRegisters, IllegalDataValue);
    if (Start >= ModbusRegisterCount || Count > ModbusRegisterCount - Start)
        return ExceptionAnswer(Address, ReadHoldingRegisters, IllegalDataAddress);
    TBytes Answer{Address, ReadHoldingRegisters, static_cast<uint8_t>(Count * 2)};
    for (uint16_t Register = Start; Register < Start + Count; ++Register)
        AppendWord(Answer, Registers[Register]);
    AppendModbusCrc(Answer);
    return Answer;
}

// Request: address, 06, register, value, CRC (8 bytes). The answer repeats the request.
std::optional<TBytes> WriteRegister(const TBytes& Frame, TModbusRegisters& Registers) {
    const uint8_t Address = Frame[0];
    if (Frame.size() != 8)
        return ExceptionAnswer(Address, WriteSingleRegister, IllegalDataValue);
    const uint16_t Register = Word(Frame, 2);
    if (Register >= ModbusRegisterCount)
        return ExceptionAnswer(Address, WriteSingleRegister, IllegalDataAddress);
    Registers[Register] = Word(Frame, 4);
    return Frame;
}

// Request: address, 10, start, count, byte count (2 x count), the values, CRC. The answer
// repeats the start and the count.
TBytes WriteRegisters(const TBytes& Frame, TModbusRegisters& Registers) {
    const uint8_t Address = Frame[0];
    if (Frame.size() < WriteMultipleHeader + CrcLength)
        return ExceptionAnswer(Address, WriteMultipleRegisters, IllegalDataValue);
    const uint16_t Start = Word(Frame, 2);
    const uint16_t Count = Word(Frame, 4);
    const uint8_t ByteCount = Frame[6];
    if (Count == 0 || Count > MaxWriteCount || ByteCount != Count * 2 ||
        Frame.size() != WriteMultipleHeader + ByteCount + CrcLength)
        return ExceptionAnswer(Address, WriteMultipleRegisters, IllegalDataValue);
    if (Start >= ModbusRegisterCount || Count > ModbusRegisterCount - Start)
        return ExceptionAnswer(Address, WriteMultipleRegisters, IllegalDataAddress);
    for (uint16_t Index = 0; Index < Count; ++Index)
        Registers[Start + Index] = Word(Frame, WriteMultipleHeader + 2 * size_t{Index});
    TBytes Answer(Frame.begin(), Frame.begin() + 6);
    AppendModbusCrc(Answer);
    return Answer;
}

} // namespace

void AppendModbusCrc(TBytes& Frame) {
    const TBytes Crc = TSysMethod::CalcCRC16(Frame, 0, static_cast<int32_t>(Frame.size()) - 1);
    Frame.push_back(Crc[1]);
    Frame.push_back(Crc[0]);
}

std::optional<TBytes> ModbusAnswer(const TBytes& Frame, uint8_t Address,
                                   TModbusRegisters& Registers) {
    if (Frame.size() < 4 || Frame.size() > ModbusMaxFrame || !CrcChecks(Frame))
        return std::nullopt;
    const uint8_t To = Frame[0];
    const uint8_t Function = Frame[1];
    if (Function & ExceptionFlag)
        return std::nullopt; // another slave's exception answer on the line
    if (To == BroadcastAddress) {
        // Broadcasts are carried out where they can be, never answered.
        if (Function == WriteSingleRegister)
            (void)WriteRegister(Frame, Registers);
        if (Function == WriteMultipleRegisters)
            (void)WriteRegisters(Frame, Registers);
        return std::nullopt;
    }
    if (To != Address)
        return std::nullopt;
    switch (Function) {
    case ReadHoldingRegisters:
        return ReadRegisters(Frame, Registers);
    case WriteSingleRegister:
        return WriteRegister(Frame, Registers);
    case WriteMultipleRegisters:
        return WriteRegisters(Frame, Registers);
    default:
        return ExceptionAnswer(Address, Function, IllegalFunction);
    }
}

std::chrono::microseconds FrameSilence(uint32_t BaudRate, uint32_t BitsPerCharacter) {
    constexpr std::chrono::microseconds FastLineSilence{1750};
    if (BaudRate == 0 || BaudRate > 19200)
        return FastLineSilence;
    // 3.5 characters = 7 half characters, rounded up to whole microseconds.
    const uint64_t HalfBitsTimesMillion = uint64_t{7} * BitsPerCharacter * 1000000;
    const uint64_t Divisor = uint64_t{2} * BaudRate;
    return std::chrono::microseconds((HalfBitsTimesMillion + Divisor - 1) / Divisor);
}
