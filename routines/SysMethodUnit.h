#pragma once
// Static utility routines: port list, waiting, files, text and checksums.

#include "SysUtilsUnit.h"

#include <cstdint>
#include <string>
#include <vector>

class TSysMethod {
public:
    TSysMethod() = delete;

    // The machine's serial devices as /dev paths, in a stable order; empty when there are none.
    static std::vector<std::string> GetComPortNames();
    // Waits Milliseconds while handling pending events; returns at once for 0 or after
    // Terminate().
    static void Delay(uint32_t Milliseconds);
    // Asks the application to end its event loop and remembers that it was asked.
    static void Terminate();
    static bool Terminated();
    // Appends Text to FileName, creating the file when it is missing. Raises EInOutError.
    static void AppendToFile(const std::string& Text, const std::string& FileName);
    // Removes every occurrence of Sub from S, searching again from the start after each removal.
    static std::string DeleteAllOf(std::string S, const std::string& Sub);

    // CRC-16/MODBUS over Data[First..Last]: element 0 the high half, element 1 the low half.
    static TBytes CalcCRC16(const TBytes& Data, int32_t First, int32_t Last);
    // 8-bit sum over Data[First..Last]; 0 for an empty or out-of-range range.
    static uint8_t CalcSum(const TBytes& Data, int32_t First, int32_t Last);
};
