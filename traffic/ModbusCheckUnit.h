#pragma once
// The Modbus RTU reading of a frame: address, function, exception code and the CRC-16/MODBUS
// it ends with.

#include <cstdint>
#include <string>
#include <string_view>

enum class TModbusVerdict : uint8_t { CrcRight, CrcWrong, TooShort, Empty };

TModbusVerdict ModbusVerdict(std::string_view Frame);
// "地址 01 功能 03 CRC正确", "地址 01 功能 83 异常 02 CRC正确", "地址 01 功能 03 CRC错误，应为 LL
// HH", "帧过短"; empty for an empty frame. UTF-8.
std::string ModbusNote(std::string_view Frame);
// CRC-16/MODBUS of Data: the low byte goes first on the wire.
uint16_t ModbusCrc(std::string_view Data);

// The quiet time that ends a Modbus RTU frame: 3.5 characters at the line's rate, 1750 µs above
// 19200 baud. BitsPerCharacter counts start, data, parity and stop bits.
uint32_t ModbusFrameGapUs(uint32_t BaudRate, uint32_t BitsPerCharacter);
