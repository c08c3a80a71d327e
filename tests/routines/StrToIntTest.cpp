/*
 * Runs tables of texts through both integer readers: TryStrToInt answers with a bool and an out
 * parameter, StrToInt returns the value or throws EConvertError. One table pins the accepted
 * forms, the other the refused ones with the exact error wording, so the two readers can't drift
 * apart.
 */
#include "SysUtilsUnit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct GoodCase {
    const char* Text;
    int32_t Value;
};

TEST(StrToIntTest, ReadsWholeIntegers) {
    // Hex digits fill the 32 bits as they are, so $FFFFFFFF is -1 and -$FFFFFFFF negates that to
    // 1. Leading zeros don't count towards the width: $000000000FF is still 255.
    const GoodCase Cases[] = {
        {"0", 0},
        {"9600", 9600},
        {"  115200", 115200},
        {"\t42", 42},
        {"+7", 7},
        {"-7", -7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$2580", 9600},
        {"x2580", 9600},
        {"X2580", 9600},
        {"0x2580", 9600},
        {"0X2580", 9600},
        {" -$10", -16},
        {"-0x10", -16},
        {"$7FFFFFFF", 2147483647},
        {"$80000000", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"$000000000FF", 255},
        {"-$FFFFFFFF", 1},
        {"$ff", 255},
    };
    for (const GoodCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        // 12345 is in no row, so a reader that returns true without storing anything fails the
        // value check.
        int32_t Value = 12345;
        EXPECT_TRUE(TryStrToInt(C.Text, Value));
        EXPECT_EQ(Value, C.Value);
        EXPECT_EQ(StrToInt(C.Text), C.Value);
    }
}

TEST(StrToIntTest, RejectsAnythingElseWithTheWholeText) {
    const char* Cases[] = {
        "",    " ",   "+",    "-",          "$",           "0x",          "x",          "12 ",
        "1 2", "12a", "a12",  "2147483648", "-2147483649", "99999999999", "$100000000", "--1",
        "+-1", "$-1", "0x-1", "1.5",        "1e3",         "12h",         "0b101",      "\xA3\xB1",
    };
    for (const char* Text : Cases) {
        SCOPED_TRACE(Text);
        int32_t Value = 12345;
        EXPECT_FALSE(TryStrToInt(Text, Value));
        EXPECT_EQ(Value, 12345) << "a failed read leaves the value alone";
        try {
            StrToInt(Text);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& E) {
            EXPECT_EQ(std::string(E.what()),
                      "'" + std::string(Text) + "' is not a valid integer value");
        }
    }
}

} // namespace
