// The two ways a hex pattern's tokens are read: as the send box reads hex (the scripts), and one
// byte of one or two digits per token (the reply rules), where a bad token is named.

#include "HexPatternUnit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct TPatternCase {
    std::string Text;
    std::vector<int> SendBox; // empty with SendBoxFails
    bool SendBoxFails;
    std::vector<int> Bytes;              // empty with a BadToken
    std::optional<std::string> BadToken; // what EHexPatternError names; none when read
};

TEST(HexPattern, ReadsTokensTheSendBoxWayOrOneByteEach) {
    const std::string WithNul("01\0\x30\x32", 5); // 01, NUL, 02
    const auto Read = std::nullopt;
    const TPatternCase Cases[] = {
        {"01 ?? ff\r\n0a", {1, AnyByte, 255, 10}, false, {1, AnyByte, 255, 10}, Read},
        {"\t1 c\t", {1, 12}, false, {1, 12}, Read},
        {"", {}, false, {}, Read},
        {"010", {0x10}, false, {}, "010"}, // the send box keeps a value's low byte
        {"01 \v 02", {1, 2}, false, {}, "\v"},
        {WithNul, {1, 2}, false, {}, WithNul},
        {"01 ?x", {}, true, {}, "?x"},
        {"01 ? 03", {}, true, {}, "?"},
        {"zz", {}, true, {}, "zz"},
    };
    for (const TPatternCase& Case : Cases) {
        if (Case.SendBoxFails)
            EXPECT_THROW(HexPattern(Case.Text), EConvertError) << Case.Text;
        else
            EXPECT_EQ(HexPattern(Case.Text), Case.SendBox) << Case.Text;
        if (!Case.BadToken) {
            EXPECT_EQ(HexPattern(Case.Text, THexTokens::Bytes), Case.Bytes) << Case.Text;
            continue;
        }
        try {
            HexPattern(Case.Text, THexTokens::Bytes);
            ADD_FAILURE() << Case.Text << " was read";
        } catch (const EHexPatternError& Bad) {
            EXPECT_EQ(Bad.Token(), *Case.BadToken) << Case.Text;
        }
    }
}

} // namespace
