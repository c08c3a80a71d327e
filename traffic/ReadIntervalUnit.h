#pragma once
// How long the line must stay quiet before the port's read thread hands over what it has read.
// The usual 15 ms joins a burst into few blocks; what listens for single frames needs less.

#include <cstdint>

class TComm;

struct TReadIntervalNeeds {
    bool Transfer = false;      // a file transfer holds the port: each answer at once
    bool Rules = false;         // reply rules are ticked
    bool ModbusFraming = false; // the traffic record cuts Modbus RTU frames
    uint32_t BaudRate = 9600;
    uint32_t BitsPerCharacter = 10;
};

inline constexpr uint32_t UsualReadIntervalMs = 15;

// The read interval in milliseconds for these needs. Rules that answer Modbus RTU frames get one
// well under the Modbus gap at the line's rate, so the record sees the frame end in time.
uint32_t ReadIntervalMs(const TReadIntervalNeeds& Needs);
// The same for a port: its rate and character shape.
uint32_t ReadIntervalMs(TReadIntervalNeeds Needs, const TComm& Port);
