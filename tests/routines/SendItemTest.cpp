// What a send-list item sends: its data read as hex or as characters with escapes, and the
// checksum appended.

#include "CodePageUnit.h"
#include "ConvertUnit.h"
#include "SendItemUnit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Bytes from 80 up may be negative as char; the conversion to uint8_t wraps them back, so FF stays
// FF.
TBytes Bytes(const std::string& Text) {
    return TBytes(Text.begin(), Text.end());
}

TSendItem Item(bool Hex, const std::string& Data, TSendCheck Check = TSendCheck::None,
               const std::string& Name = {}) {
    TSendItem Result;
    Result.Hex = Hex;
    Result.Data = Data;
    Result.Check = Check;
    Result.Name = Name;
    return Result;
}

// Each row goes through the whole path: the data is read as hex or unescaped, then the checksum is
// worked out over the resulting bytes and appended. So AT\r\n has its CRC taken over the four
// bytes 41 54 0D 0A, not over the six characters typed.
TEST(SendItemTest, BytesForEachEscapeAndChecksum) {
    struct TCase {
        const char* What;
        bool Hex;
        std::string Data; // GBK
        TSendCheck Check;
        std::string Bytes;
    };
    // Expected texts that hold a zero byte carry their length, as a plain literal would stop
    // there. The CRC goes out low byte first, the reverse of what CalcCRC16 returns: 0A 84 becomes
    // 84 0A. With no data the checksum is still sent: 00 for the sum, FF FF for the CRC. In 81 5C
    // n the 5C is the second half of a GBK character; taken as a backslash, it would turn the n
    // into a line feed.
    const TCase Cases[] = {
        {"hex as the send box reads it", true, "01 03 00 00 00 01", TSendCheck::None,
         std::string("\x01\x03\x00\x00\x00\x01", 6)},
        {"hex with the 8-bit sum", true, "01 03 00 00 00 01", TSendCheck::Sum,
         std::string("\x01\x03\x00\x00\x00\x01\x05", 7)},
        {"hex with CRC16, low byte first", true, "01 03 00 00 00 01", TSendCheck::Crc16,
         std::string("\x01\x03\x00\x00\x00\x01\x84\x0A", 8)},
        {"hex over lines, quoted", true, "\"ff\"\r\n7", TSendCheck::None, "\xFF\x07"},
        {"no data, sum", true, "", TSendCheck::Sum, std::string(1, '\0')},
        {"no data, CRC16", false, "", TSendCheck::Crc16, "\xFF\xFF"},
        {"plain characters", false, "AB", TSendCheck::None, "AB"},
        {"characters with the sum", false, "AB", TSendCheck::Sum, "AB\x83"},
        {"characters with CRC16", false, "AB", TSendCheck::Crc16, "AB\xB1\xD1"},
        {"\\r and \\n", false, "AT\\r\\n", TSendCheck::None, "AT\r\n"},
        {"escapes count in the CRC", false, "AT\\r\\n", TSendCheck::Crc16, "AT\r\n\xD1\x5F"},
        {"\\t", false, "a\\tb", TSendCheck::None, "a\tb"},
        {"\\\\ is one backslash", false, "C:\\\\dir", TSendCheck::None, "C:\\dir"},
        {"\\\\ then a letter stays two characters", false, "\\\\r", TSendCheck::None, "\\r"},
        {"\\xNN in either case", false, "\\x01\\xfF\\xA0", TSendCheck::None, "\x01\xFF\xA0"},
        {"\\x00 is a zero byte", false, "a\\x00b", TSendCheck::None, std::string("a\0b", 3)},
        {"\\x takes two digits only", false, "\\x414", TSendCheck::None, "A4"},
        {"Chinese as code page 936", false, Utf8ToGbk("中文"), TSendCheck::None,
         "\xD6\xD0\xCE\xC4"},
        {"a trail byte 5C is no backslash", false, "\x81\x5Cn", TSendCheck::None, "\x81\x5Cn"},
        {"sum wraps", false, "\\x80\\x80", TSendCheck::Sum, std::string("\x80\x80\x00", 3)},
        {"blanks at the ends are sent", false, " A ", TSendCheck::None, " A "},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        EXPECT_EQ(SendItemBytes(Item(Case.Hex, Case.Data, Case.Check), 1), Bytes(Case.Bytes));
    }
}

TEST(SendItemTest, BadEscapesRaiseAndNameTheEscape) {
    struct TCase {
        std::string Data;
        std::string Escape;
    };
    // BadEscape holds the escape as far as it was read. After \x that is up to two more
    // characters, even when the first is already wrong, as in \xg1. An upper-case \X is unknown in
    // itself, so the digits after it are left out. A GBK character after the backslash is reported
    // with both its bytes, and valid escapes before the bad one, as in ok\r\e, are not mentioned.
    const TCase Cases[] = {
        {"\\", "\\"},
        {"AT\\", "\\"},
        {"\\q", "\\q"},
        {"\\x", "\\x"},
        {"\\x4", "\\x4"},
        {"\\x4g", "\\x4g"},
        {"\\xg1", "\\xg1"},
        {"\\X41", "\\X"},
        {"\\0", "\\0"},
        {"ok\\r\\e", "\\e"},
        {Utf8ToGbk("\\中"), Utf8ToGbk("\\中")},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Data);
        try {
            UnescapeText(Case.Data);
            ADD_FAILURE() << "no error";
        } catch (const EEscapeError& Error) {
            EXPECT_EQ(Error.BadEscape, Case.Escape);
            // UnescapeText knows nothing of the item, so its message holds just the fixed text and
            // the escape.
            EXPECT_EQ(std::string(Error.what()), Utf8ToGbk("无效的转义 ") + Case.Escape);
        }
    }
}

TEST(SendItemTest, AnEscapeErrorNamesTheItem) {
    // Gives the error's message in UTF-8, to compare with the literals here, or "no error" when
    // nothing is raised, so that a missing exception shows up as a mismatch.
    const auto MessageOf = [](const TSendItem& Bad, size_t Number) {
        try {
            SendItemBytes(Bad, Number);
        } catch (const EEscapeError& Error) {
            return GbkToUtf8(Error.what());
        }
        return std::string("no error");
    };
    // SendItemBytes puts the item's number in front of the message, and its name in quotes when it
    // has one; without a name the quotes go as well.
    EXPECT_EQ(MessageOf(Item(false, "AT\\q", TSendCheck::Crc16, Utf8ToGbk("读温度")), 3),
              "第3条“读温度”：无效的转义 \\q");
    EXPECT_EQ(MessageOf(Item(false, "\\x1", TSendCheck::None), 12), "第12条：无效的转义 \\x1");
}

TEST(SendItemTest, BadHexRaisesTheSendBoxError) {
    const std::string Data = "01 zz 02";
    std::string Expected;
    try {
        HexToBytes(Data);
    } catch (const EConvertError& Error) {
        Expected = Error.what();
    }
    // Makes sure that HexToBytes did raise, as Expected would otherwise still be empty.
    ASSERT_EQ(Expected, "'$zz' is not a valid integer value");
    try {
        SendItemBytes(Item(true, Data, TSendCheck::Crc16, "x"), 2);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& Error) {
        // Unlike an escape error, a hex error passes through unchanged: neither the number 2 nor
        // the name x appears in it.
        EXPECT_EQ(std::string(Error.what()), Expected);
    }
    // In hex data a backslash is just a bad token.
    EXPECT_THROW(SendItemBytes(Item(true, "\\x41"), 1), EConvertError);
}

// The caption is the text form of the checksum kind, so each kind must come back from its own
// caption.
TEST(SendItemTest, CheckCaptionsReadBack) {
    for (TSendCheck Check : {TSendCheck::None, TSendCheck::Sum, TSendCheck::Crc16}) {
        TSendCheck Read = TSendCheck::None;
        ASSERT_TRUE(SendCheckFromCaption(SendCheckCaption(Check), Read));
        EXPECT_EQ(Read, Check);
    }
    EXPECT_EQ(GbkToUtf8(SendCheckCaption(TSendCheck::Sum)), "校验和");
    // Text that is no caption is refused by the return value; the match minds case, and empty text
    // does not count as None.
    TSendCheck Read = TSendCheck::Sum;
    EXPECT_FALSE(SendCheckFromCaption("crc16", Read));
    EXPECT_FALSE(SendCheckFromCaption("", Read));
}

} // namespace
