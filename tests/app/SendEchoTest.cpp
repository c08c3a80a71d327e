// The echo of a hexadecimal send: pieces as typed, joined with commas.

#include "SendEchoUnit.h"

#include <gtest/gtest.h>

namespace {

// Checks SendEchoText with a table of typed texts and their expected echoes, and SplitSendPieces
// with one direct split. In the table a piece with a comma, a double quote or a tab in it is
// wrapped in double quotes with the inner ones doubled, much as in CSV. A lone double quote thus
// opens a stretch that runs to the end, is doubled to two and wrapped by two more: four
// characters.
struct TEchoCase {
    const char* What;
    std::string Text;
    std::string Echo;
};

const TEchoCase EchoCases[] = {
    {"plain pieces keep their case and width", "01 02 0a", "01,02,0a"},
    {"runs of separators count once, none at the ends", "  01   02  ", "01,02"},
    {"line breaks separate", "01\r\n02\n03\r04", "01,02,03,04"},
    {"a tab does not separate and is quoted", "01\t02", "\"01\t02\""},
    {"single quotes hold a blank and stay", "'a b' c", "\"'a b'\",c"},
    {"double quotes hold a blank, stay and are doubled", "\"a b\" c", "\"\"\"a b\"\"\",c"},
    {"a quote may open inside a piece", "a'b c'd e", "\"a'b c'd\",e"},
    {"the other quote does not close a stretch", "\"x 'y\" z", "\"\"\"x 'y\"\"\",z"},
    {"an unclosed quote runs to the end", "'a b\r\nc", "\"'a b\r\nc\""},
    {"a comma is quoted", "a,b", "\"a,b\""},
    {"a lone double quote", "\"", "\"\"\"\""},
    {"empty text", "", ""},
    {"only separators", " \r\n ", ""},
    {"GBK bytes pass unchanged and unquoted", "\xD6\xD0 \xCE\xC4", "\xD6\xD0,\xCE\xC4"},
    {"a control character is quoted", std::string("a\x01") + "b",
     "\"a\x01"
     "b\""},
    {"a zero byte is an ordinary character", std::string("a\0b", 3), std::string("a\0b", 3)},
};

TEST(SendEchoTest, SplitsAndJoinsAsTyped) {
    for (const TEchoCase& Case : EchoCases) {
        SCOPED_TRACE(Case.What);
        EXPECT_EQ(SendEchoText(Case.Text), Case.Echo);
    }
}

TEST(SendEchoTest, PiecesKeepTheirQuotes) {
    // Quotes group characters but stay part of the piece, so '' comes out as two quote characters
    // rather than as nothing.
    const std::vector<std::string> Pieces = SplitSendPieces("01 \"0A 0B\" '' x");
    EXPECT_EQ(Pieces, (std::vector<std::string>{"01", "\"0A 0B\"", "''", "x"}));
}

} // namespace
