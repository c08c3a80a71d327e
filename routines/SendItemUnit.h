#pragma once
// One prepared send of the send list: its data as typed, how the data is read, the checksum
// appended to it and the pause after it in a sequence. Text is code-page-936 bytes.

#include "SysUtilsUnit.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The checksum appended to an item's bytes.
enum class TSendCheck : uint8_t {
    None,  // "无"
    Sum,   // "校验和": the 8-bit sum, one byte
    Crc16, // "CRC16": CRC-16/MODBUS, low byte first
};

inline constexpr int32_t MaxSendDelay = 3600000; // milliseconds
inline constexpr size_t MaxSendItems = 1000;

struct TSendItem {
    bool Selected = true; // part of a sequence
    std::string Name;
    bool Hex = true; // Data is hex tokens as in the send box; otherwise characters with escapes
    std::string Data;
    TSendCheck Check = TSendCheck::None;
    int32_t Delay = 1000; // 0 to MaxSendDelay

    bool operator==(const TSendItem&) const = default;
};

// The caption of each checksum, as the list shows it and its file stores it (GBK).
std::string SendCheckCaption(TSendCheck Check);
// The checksum with that caption; false for any other text.
bool SendCheckFromCaption(const std::string& Caption, TSendCheck& Check);

// A backslash in character data that starts no escape, or a \x without two hex digits.
class EEscapeError : public Exception {
public:
    EEscapeError(const std::string& Message, std::string Escape)
        : Exception(Message), BadEscape(std::move(Escape)) {}
    std::string BadEscape; // the backslash and what follows it, as written
};

// The bytes of character data: the text's own bytes, with \r, \n, \t, \\ and \xNN (two hex
// digits, either case) read as the byte they stand for. A backslash that is the second byte of
// a double-byte character is that character's. Raises EEscapeError for any other backslash.
TBytes UnescapeText(const std::string& Text);

// Data with the checksum over all of its bytes appended.
TBytes AppendSendCheck(TBytes Data, TSendCheck Check);

// What the item sends, checksum included. Hex data raises the send box's conversion error
// (EConvertError); character data raises EEscapeError with a message that names the item by
// its number (from 1) and its name.
TBytes SendItemBytes(const TSendItem& Item, size_t Number);
