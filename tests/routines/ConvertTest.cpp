/*
 * Checks the conversions between bytes and text: BytesToHex, BytesToText and HexToBytes.
 * HexToBytes splits its text into tokens at blanks and control characters, honouring double
 * quotes, and reads each token as a hex number of up to 32 bits, of which the low byte is kept. A
 * token that is not such a number raises EConvertError, whose message shows the token after
 * splitting with a $ in front. Text is in GBK, so a two-byte character must not be cut apart by
 * the splitter.
 */
#include "CodePageUnit.h"
#include "ConvertUnit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes int so that a list can mix hex and decimal values without narrowing errors; the cast keeps
// the low eight bits.
TBytes B(std::initializer_list<int> Values) {
    TBytes Data;
    for (int V : Values)
        Data.push_back(static_cast<uint8_t>(V));
    return Data;
}

// The spaced form puts a blank after the last byte too, so three bytes give nine characters,
// against six in the packed form.
TEST(BytesToHexTest, FormsWithAndWithoutSpace) {
    struct Case {
        TBytes Data;
        const char* Spaced;
        const char* Packed;
    } Cases[] = {
        {{}, "", ""},
        {B({0x01, 0x0A, 0xFF}), "01 0A FF ", "010AFF"},
        {B({0x00, 0x7F, 0x80, 0xFF}), "00 7F 80 FF ", "007F80FF"},
        {B({5, 10, 255}), "05 0A FF ", "050AFF"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Packed);
        EXPECT_EQ(BytesToHex(C.Data, true), C.Spaced);
        EXPECT_EQ(BytesToHex(C.Data, false), C.Packed);
    }
}

TEST(BytesToHexTest, EveryByteValueRoundTripsThroughHexToBytes) {
    TBytes All;
    for (int V = 0; V < 256; ++V)
        All.push_back(static_cast<uint8_t>(V));
    // Only the spaced form can be read back: the packed one would be a single token and give one
    // byte or an error.
    EXPECT_EQ(HexToBytes(BytesToHex(All, true)), All);
    EXPECT_EQ(BytesToHex(All, false).size(), 512u);
}

TEST(BytesToTextTest, KeepsEveryByteIncludingZero) {
    EXPECT_EQ(BytesToText({}), "");
    EXPECT_EQ(BytesToText(B({0x41, 0x42, 0x0D})), "AB\r");
    std::string Text = BytesToText(B({0x00, 0x7F, 0x80, 0xFF}));
    ASSERT_EQ(Text.size(), 4u);
    // The length is spelled out because the first byte is zero, at which a plain literal would end
    // as an empty string.
    EXPECT_EQ(Text, std::string("\x00\x7F\x80\xFF", 4));
}

struct HexCase {
    const char* Name;
    std::string Text;
    TBytes Expected;
};

TEST(HexToBytesTest, ValidTexts) {
    // A token gives one byte however long it is: 0a0b is the number 0A0B, whose low byte is 0B.
    // The limit is on the value, not on the digits, so eleven digits with leading zeros pass. A
    // closing quote ends its token even with no separator after it.
    const HexCase Cases[] = {
        {"empty", "", {}},
        {"only separators", " \t\r\n \x01\x1F ", {}},
        {"blanks around two tokens", "  01   02  ", B({0x01, 0x02})},
        {"mixed separators", "01 02\r\n03\t04", B({1, 2, 3, 4})},
        {"lower case and one digit", "a   B", B({0x0A, 0x0B})},
        {"one long token", "0a0b", B({0x0B})},
        {"low byte of 100", "100", B({0x00})},
        {"low byte of 1FF", "1FF", B({0xFF})},
        {"largest value", "FFFFFFFF", B({0xFF})},
        {"leading zeros", "00000000012", B({0x12})},
        {"nine digits with a zero first", "000000012", B({0x12})},
        {"quoted then plain", "\"0A\" 0B", B({0x0A, 0x0B})},
        {"quote closes and next token starts", "\"0A\"0B", B({0x0A, 0x0B})},
        {"unclosed quote runs to the end", "01 \"ff", B({0x01, 0xFF})},
    };
    for (const HexCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(HexToBytes(C.Text), C.Expected);
    }
}

struct BadCase {
    const char* Name;
    std::string Text;
    std::string Message;
};

TEST(HexToBytesTest, InvalidTokensNameTheTokenAsSplit) {
    // A quote has meaning only at the start of a token; further in, it is an ordinary character
    // and stays in the message. Inside quotes, CR and LF turn into one blank each, hence the two
    // blanks in '$0A  0B'. The value 100000000 is the first that needs a 33rd bit.
    const BadCase Cases[] = {
        {"hex prefix", "0x12", "'$0x12' is not a valid integer value"},
        {"sign", "01 -1", "'$-1' is not a valid integer value"},
        {"plus sign", "+1", "'$+1' is not a valid integer value"},
        {"dollar prefix", "$12", "'$$12' is not a valid integer value"},
        {"x prefix", "x12", "'$x12' is not a valid integer value"},
        {"suffix", "12h", "'$12h' is not a valid integer value"},
        {"above 32 bits", "100000000", "'$100000000' is not a valid integer value"},
        {"empty quoted token", "01 \"\" 02", "'$' is not a valid integer value"},
        {"blank inside quotes", "\"0A 0B\"", "'$0A 0B' is not a valid integer value"},
        {"line break inside quotes becomes blanks", "\"0A\r\n0B\"",
         "'$0A  0B' is not a valid integer value"},
        {"doubled quote stands for one", "\"0A\"\"0B\"", "'$0A\"0B' is not a valid integer value"},
        {"quote inside a plain token", "0A\"0B\"", "'$0A\"0B\"' is not a valid integer value"},
        {"unclosed quote keeps its blanks", "01 \"0c  ", "'$0c  ' is not a valid integer value"},
        {"first bad token wins", "01 zz yy", "'$zz' is not a valid integer value"},
        {"zero character ends a token", std::string("01\0zz", 5),
         "'$zz' is not a valid integer value"},
    };
    for (const BadCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        try {
            HexToBytes(C.Text);
            ADD_FAILURE() << "no error for " << C.Name;
        } catch (const EConvertError& E) {
            EXPECT_EQ(std::string(E.what()), C.Message);
        }
    }
}

TEST(HexToBytesTest, DoubleByteCharactersAreOneCharacter) {
    // The character stays whole in the token named by the message.
    const std::string Chinese = Utf8ToGbk("\xE4\xB8\xAD"); // "zhong"
    ASSERT_EQ(Chinese.size(), 2u);
    try {
        HexToBytes("01 " + Chinese + "02 03");
        FAIL() << "a Chinese character is not a hex digit";
    } catch (const EConvertError& E) {
        // The two bytes of the character and the 02 right after it form one token, as no separator
        // stands between them.
        EXPECT_EQ(std::string(E.what()), "'$" + Chinese + "02' is not a valid integer value");
    }
    // A full-width digit is not a digit either.
    EXPECT_THROW(HexToBytes(Utf8ToGbk("\xEF\xBC\x91")), EConvertError);
    // A lead byte with no proper trail byte does not swallow the separator after it.
    try {
        HexToBytes("\x81 02");
        FAIL();
    } catch (const EConvertError& E) {
        // A blank is 20, below the GBK trail bytes, which start at 40, so 81 stands alone as the
        // token.
        EXPECT_EQ(std::string(E.what()), "'$\x81' is not a valid integer value");
    }
}

} // namespace
