#pragma once
// The curves of --mode wave: channel c is a sine, a square, a ramp or noise (c mod 4), with a
// period of 2 s for the first four channels, 4 s for the next four, and so on. Plain functions
// of the channel and the time, so that they can be tested as tables.

#include "ModbusSlaveUnit.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The channels a Modbus slave of the device can show: its holding registers.
constexpr uint32_t ModbusWaveChannels = ModbusRegisterCount;

// Channel's value at Seconds: sine and square -100..100, ramp 0..100, noise -10..10 (the same
// for the same channel and time).
double WaveValue(uint32_t Channel, double Seconds);
// "sine:12.34,square:100,ramp:5.5,noise:-3.2\r\n", channels after the fourth with their number
// ("sine2").
std::string WaveTextLine(uint32_t Channels, double Seconds);
// Float32 values little-endian, then the tail 00 00 80 7F.
TBytes WaveFloatFrame(uint32_t Channels, double Seconds);
// The first Channels registers: each value x10, rounded, as a signed 16-bit number.
void WaveRegisters(TModbusRegisters& Registers, uint32_t Channels, double Seconds);
