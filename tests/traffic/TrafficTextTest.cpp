// The texts of a row: time, interval, hex, characters, note, and the row as a log or CSV line.

#include "CodePageUnit.h"
#include "TrafficTextUnit.h"

#include <gtest/gtest.h>

namespace {

// 2026-12-16 11:22:33.456 UTC (the tests run in UTC).
constexpr int64_t Noon = int64_t{1'797'420'153'456} * 1'000'000;

// Sets only the direction, bytes and start time, so GapBeforeNs stays -1 and Continued stays false
// unless a test changes them.
TTrafficFrame Frame(TTrafficDirection Direction, std::string Bytes) {
    TTrafficFrame Out;
    Out.Direction = Direction;
    Out.Bytes = std::move(Bytes);
    Out.StartRealNs = Noon;
    return Out;
}

TEST(TrafficText, TimesAndIntervals) {
    EXPECT_EQ(ClockText(Noon), "11:22:33.456");
    EXPECT_EQ(DateTimeText(Noon), "2026-12-16 11:22:33.456");
    EXPECT_EQ(DateTimeText(Noon + 999'999), "2026-12-16 11:22:33.456"); // cut, not rounded
    // A negative interval means there is no row before and gives an empty text. The others are
    // milliseconds rounded to one decimal, while clock times are cut: 1'750'000 ns is 1.75 ms and
    // shows as 1.8.
    EXPECT_EQ(IntervalText(-1), "");
    EXPECT_EQ(IntervalText(0), "0.0");
    EXPECT_EQ(IntervalText(1'750'000), "1.8");
    EXPECT_EQ(IntervalText(int64_t{1'250'440'000}), "1250.4");
}

TEST(TrafficText, HexAndCharactersShowTheStartOfALongRow) {
    // The second argument bounds the bytes shown, and the ellipsis stands for those left out, here
    // 1 of 4. The string needs its explicit length, since a literal alone would end at the zero
    // byte.
    EXPECT_EQ(HexText(std::string("\x01\xAB\x00\xff", 4), 3), "01 AB 00 …");
    EXPECT_EQ(HexText(std::string("\x01\xAB", 2)), "01 AB");
    EXPECT_EQ(HexText(""), "");
    EXPECT_EQ(CharText("abcdef", 3), "abc…");
}

struct TCharCase {
    const char* Name;
    std::string Bytes;
    std::string Shown;
};

class CharColumn : public testing::TestWithParam<TCharCase> {};

TEST_P(CharColumn, ShowsCodePage936TextWithDotsForTheRest) {
    EXPECT_EQ(CharText(GetParam().Bytes), GetParam().Shown);
}

// A byte that gives no character becomes one dot and reading goes on at the very next byte: C4
// before a space gives a dot, and the space is still shown. The lambda makes Name part of the
// test's name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Bytes, CharColumn,
    testing::Values(TCharCase{"Ascii", "Hi 1~", "Hi 1~"},
                    TCharCase{"ControlBytes", std::string("a\r\n\0\x7F", 5), "a····"},
                    TCharCase{"Chinese", Utf8ToGbk("收到"), "收到"},
                    TCharCase{"LeadByteAtTheEnd", "a\xC4", "a·"},
                    TCharCase{"LeadByteBeforeABadTrail", "\xC4\x20x", "· x"},
                    TCharCase{"BytesThatAreNoLead", "\x80\xFF", "··"}),
    [](const testing::TestParamInfo<TCharCase>& Info) { return std::string(Info.param.Name); });

TEST(TrafficText, LogLinesAsTheExampleShows) {
    const TTrafficFrame Answer =
        Frame(TTrafficDirection::Received, std::string("\x01\x03\x02\x00\x00\xB8\x44", 7));
    // The length is the count of the bytes shown (7 here).
    EXPECT_EQ(LogLine(Answer, true),
              "2026-12-16 11:22:33.456 收 7 01 03 02 00 00 B8 44 | 地址 01 功能 03 CRC正确");
    EXPECT_EQ(LogLine(Answer, false), "2026-12-16 11:22:33.456 收 7 01 03 02 00 00 B8 44");
    EXPECT_EQ(LogLine(Frame(TTrafficDirection::Sent, "AT"), false),
              "2026-12-16 11:22:33.456 发 2 41 54");
    EXPECT_EQ(LogLine(Frame(TTrafficDirection::Event, "串口已断开"), true),
              "2026-12-16 11:22:33.456 — 串口已断开");
    TTrafficFrame Continued = Frame(TTrafficDirection::Received, "x");
    Continued.Continued = true;
    EXPECT_EQ(LogLine(Continued, true), "2026-12-16 11:22:33.456 收 1 78 | 续上行");
}

TEST(TrafficText, CsvQuotesEveryField) {
    TTrafficFrame Row = Frame(TTrafficDirection::Received, "a\"b");
    Row.GapBeforeNs = 3'000'000;
    EXPECT_EQ(CsvLine(Row, false),
              "\"2026-12-16 11:22:33.456\",\"3.0\",\"收\",\"3\",\"61 22 62\",\"a\"\"b\",\"\"\r\n");
    // An event leaves length, hex and characters empty; its text goes into the last field, where
    // the quotes keep the comma from splitting it.
    EXPECT_EQ(CsvLine(Frame(TTrafficDirection::Event, "a,b"), false),
              "\"2026-12-16 11:22:33.456\",\"\",\"—\",\"\",\"\",\"\",\"a,b\"\r\n");
}

} // namespace
