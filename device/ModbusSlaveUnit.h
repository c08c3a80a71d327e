#pragma once
// The Modbus RTU slave of the virtual device: what it answers to one complete frame, and how
// long a silence ends a frame. Plain functions, no port, so that they can be tested as tables.

#include "SysUtilsUnit.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

constexpr size_t ModbusRegisterCount = 16;
using TModbusRegisters = std::array<uint16_t, ModbusRegisterCount>;

// The longest frame a Modbus serial line carries (address, PDU, CRC).
constexpr size_t ModbusMaxFrame = 256;

// Frame: address, function, data, CRC-16/MODBUS low byte first. Function 03 reads holding
// registers 0 to 15, 06 writes one and 16 (10 hex) writes several. The answer carries its own
// CRC. No answer (nullopt) to a frame that is too short or too long, has a bad CRC, is for
// another address, or has a function code of 80 hex or above (an exception answer, not a
// request); a broadcast (address 0) write is carried out without an answer. An unknown function
// gets exception 01, a register outside 0 to 15 exception 02, a malformed request (wrong length,
// count 0 or above 125 for a read or 123 for a write, a byte count other than twice the count)
// exception 03.
std::optional<TBytes> ModbusAnswer(const TBytes& Frame, uint8_t Address,
                                   TModbusRegisters& Registers);

// Appends the CRC-16/MODBUS of Frame, low byte first.
void AppendModbusCrc(TBytes& Frame);

// The silence that ends a frame: 3.5 character times at BaudRate, a character being
// BitsPerCharacter bits (start, data, parity, stop). Above 19200 baud, and for an unknown rate
// (0), the fixed 1750 microseconds that Modbus prescribes for fast lines.
std::chrono::microseconds FrameSilence(uint32_t BaudRate, uint32_t BitsPerCharacter);
