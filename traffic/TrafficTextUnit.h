#pragma once
// The texts of a traffic row: its time, interval, direction, bytes as hex and as characters,
// its note, and the row as one line of the log or of a CSV file. All UTF-8.

#include "FrameRingUnit.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// "HH:MM:SS.mmm", local time.
std::string ClockText(int64_t RealNs);
// "YYYY-MM-DD HH:MM:SS.mmm", local time.
std::string DateTimeText(int64_t RealNs);
// Milliseconds with one decimal ("3.0", "1250.4"); empty for no interval (a negative one).
std::string IntervalText(int64_t Ns);
// "收", "发", or "—" for an event.
std::string DirectionText(TTrafficDirection Direction);
// "01 03 0A", upper case; at most MostBytes bytes, then "…".
std::string HexText(std::string_view Bytes, size_t MostBytes = std::string_view::npos);
// The bytes as code page 936 text: control bytes and bytes that form no character as "·"; at
// most MostBytes bytes, then "…".
std::string CharText(std::string_view Bytes, size_t MostBytes = std::string_view::npos);
// "说明": an event's text; for a frame the mark of a continued row and, with Modbus, the check.
std::string NoteText(const TTrafficFrame& Frame, bool Modbus);
// "2026-12-16 11:22:33.456 收 8 01 03 02 00 00 B8 44 | 地址 01 功能 03 CRC正确", or for an event
// "2026-12-16 11:22:33.456 — <text>". No line end.
std::string LogLine(const TTrafficFrame& Frame, bool Modbus);
// The heading and one row of the CSV export (RFC 4180 quoting), with CR LF.
std::string CsvHeading();
std::string CsvLine(const TTrafficFrame& Frame, bool Modbus);
