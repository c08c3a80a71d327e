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

// A Modbus RTU frame is at most this long.
constexpr size_t ModbusMostFrame = 256;
// Where the first of several Modbus RTU frames that one received frame holds ends (a late read
// brought them together): a frame whose own CRC is wrong but that begins with a complete frame
// with a right CRC is cut after it. The function tells the length where it can (answers to 01 to
// 04 by their byte count, 05, 06, 0F and 10, exceptions); other frames are cut at the shortest
// prefix with a right CRC. 0 for a frame that is one (its CRC is right), one whose first frame is
// not complete yet, or one that begins with no Modbus frame.
size_t ModbusFirstFrameEnd(std::string_view Frame);

// The quiet time that ends a Modbus RTU frame: 3.5 characters at the line's rate, 1750 µs above
// 19200 baud. BitsPerCharacter counts start, data, parity and stop bits.
uint32_t ModbusFrameGapUs(uint32_t BaudRate, uint32_t BitsPerCharacter);
