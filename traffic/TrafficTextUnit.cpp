/*
 * Turns a traffic row into UTF-8 text, either for display piece by piece or as one whole line.
 * LogLine and CsvLine build a row from the smaller functions for time, interval, direction, bytes
 * and note, so a change to one of those shows in both outputs. An event carries its text in the
 * same Bytes field that holds a frame's raw data, so the direction decides how that field is read.
 * No state is kept between calls.
 */
#include "TrafficTextUnit.h"

#include "CodePageUnit.h"
#include "ModbusCheckUnit.h"

#include <cstdio>
#include <ctime>

namespace {

const std::string Ellipsis = "…";
const std::string Dot = "·";
const std::string ContinuedMark = "续上行";

// Splits nanoseconds since the epoch into local calendar parts and milliseconds. The milliseconds
// are cut, not rounded, so 1,999,999,999 gives second 1 and 999 ms and never a carry into the next
// second.
bool LocalTime(int64_t RealNs, tm& Parts, int& Millis) {
    const time_t Seconds = static_cast<time_t>(RealNs / 1'000'000'000);
    Millis = static_cast<int>((RealNs / 1'000'000) % 1000);
    return localtime_r(&Seconds, &Parts) != nullptr;
}

bool IsGbkLead(uint8_t Byte) {
    return Byte >= 0x81 && Byte <= 0xFE;
}

bool IsGbkTrail(uint8_t Byte) {
    return Byte >= 0x40 && Byte <= 0xFE && Byte != 0x7F;
}

// Doubles each quote inside the field, so a"b becomes "a""b"; commas and line breaks then need no
// care of their own.
std::string Quoted(const std::string& Field) {
    std::string Out = "\"";
    for (const char C : Field) {
        if (C == '"')
            Out += '"';
        Out += C;
    }
    return Out + "\"";
}

} // namespace

std::string ClockText(int64_t RealNs) {
    tm Parts{};
    int Millis = 0;
    if (!LocalTime(RealNs, Parts, Millis))
        return {};
    char Text[16];
    std::snprintf(Text, sizeof Text, "%02d:%02d:%02d.%03d", Parts.tm_hour, Parts.tm_min,
                  Parts.tm_sec, Millis);
    return Text;
}

std::string DateTimeText(int64_t RealNs) {
    tm Parts{};
    int Millis = 0;
    if (!LocalTime(RealNs, Parts, Millis))
        return {};
    char Text[80];
    std::snprintf(Text, sizeof Text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", Parts.tm_year + 1900,
                  Parts.tm_mon + 1, Parts.tm_mday, Parts.tm_hour, Parts.tm_min, Parts.tm_sec,
                  Millis);
    return Text;
}

std::string IntervalText(int64_t Ns) {
    if (Ns < 0)
        return {};
    // Rounds to the nearest tenth of a millisecond in whole numbers: 2,960,000 ns gives 30 tenths,
    // written "3.0".
    const int64_t Tenths = (Ns + 50'000) / 100'000;
    return std::to_string(Tenths / 10) + "." + std::to_string(Tenths % 10);
}

std::string DirectionText(TTrafficDirection Direction) {
    switch (Direction) {
    case TTrafficDirection::Received:
        return "收";
    case TTrafficDirection::Sent:
        return "发";
    case TTrafficDirection::Event:
        break;
    }
    // Reached by events, and by a value outside the enumeration.
    return "—";
}

std::string HexText(std::string_view Bytes, size_t MostBytes) {
    static const char Digits[] = "0123456789ABCDEF";
    const size_t Count = std::min(Bytes.size(), MostBytes);
    // Written in place: a log line holds the hex of up to 64 KiB.
    std::string Text(Count == 0 ? 0 : Count * 3 - 1, ' ');
    char* Out = Text.data();
    // Each step skips the space already filled in after the two digits; three bytes take 8
    // characters, with none trailing.
    for (size_t Index = 0; Index < Count; ++Index, Out += 3) {
        const auto Byte = static_cast<uint8_t>(Bytes[Index]);
        Out[0] = Digits[Byte >> 4];
        Out[1] = Digits[Byte & 0x0F];
    }
    if (Count < Bytes.size())
        Text += (Count > 0 ? " " : "") + Ellipsis;
    return Text;
}

std::string CharText(std::string_view Bytes, size_t MostBytes) {
    const size_t Count = std::min(Bytes.size(), MostBytes);
    std::string Text;
    size_t Index = 0;
    while (Index < Count) {
        const auto Byte = static_cast<uint8_t>(Bytes[Index]);
        if (Byte >= 0x20 && Byte < 0x7F) {
            Text += static_cast<char>(Byte);
            ++Index;
            continue;
        }
        // The second byte must lie within Count too, so a pair split by the limit shows its lead
        // byte as a dot.
        if (IsGbkLead(Byte) && Index + 1 < Count &&
            IsGbkTrail(static_cast<uint8_t>(Bytes[Index + 1]))) {
            const std::string Character = GbkToUtf8(Bytes.substr(Index, 2));
            if (Character != "\xEF\xBF\xBD") { // U+FFFD: no character at this code
                Text += Character;
                Index += 2;
                continue;
            }
        }
        // Only one byte is passed over, so the byte after a failed lead is judged afresh: a lead
        // followed by 0x41 that form no character give "·A".
        Text += Dot;
        ++Index;
    }
    if (Count < Bytes.size())
        Text += Ellipsis;
    return Text;
}

std::string NoteText(const TTrafficFrame& Frame, bool Modbus) {
    if (Frame.Direction == TTrafficDirection::Event)
        return Frame.Bytes;
    std::string Note = Frame.Continued ? ContinuedMark : std::string();
    // A continued row starts in the middle of a frame, so it keeps its mark and is not checked as
    // Modbus.
    if (Modbus && !Frame.Continued) {
        Note = ModbusNote(Frame.Bytes);
    }
    return Note;
}

std::string LogLine(const TTrafficFrame& Frame, bool Modbus) {
    std::string Line = DateTimeText(Frame.StartRealNs) + " " + DirectionText(Frame.Direction);
    if (Frame.Direction == TTrafficDirection::Event)
        return Line + " " + Frame.Bytes;
    Line += ' ';
    Line += std::to_string(Frame.Bytes.size());
    Line += ' ';
    Line += HexText(Frame.Bytes);
    const std::string Note = NoteText(Frame, Modbus);
    if (!Note.empty())
        Line += " | " + Note;
    return Line;
}

std::string CsvHeading() {
    return "时间,间隔(ms),方向,长度,十六进制,字符,说明\r\n";
}

std::string CsvLine(const TTrafficFrame& Frame, bool Modbus) {
    const bool Event = Frame.Direction == TTrafficDirection::Event;
    std::string Line = Quoted(DateTimeText(Frame.StartRealNs)) + "," +
                       Quoted(IntervalText(Frame.GapBeforeNs)) + "," +
                       Quoted(DirectionText(Frame.Direction)) + ",";
    // An event leaves length, hex and characters as empty quoted fields, which keeps its note in
    // the seventh column under the heading.
    Line += Event ? "\"\",\"\",\"\","
                  : Quoted(std::to_string(Frame.Bytes.size())) + "," +
                        Quoted(HexText(Frame.Bytes)) + "," + Quoted(CharText(Frame.Bytes)) + ",";
    return Line + Quoted(NoteText(Frame, Modbus)) + "\r\n";
}
