/*
 * Checks TSysMethod's CalcCRC16 and CalcSum against fixed byte blocks. Both take a buffer and an
 * inclusive range of signed indexes. The CRC comes back as two bytes, high half first, and the sum
 * as the low eight bits of the total. The two part ways when a range leaves the buffer: the sum
 * gives 0 for the whole request, while the CRC covers the bytes that do exist.
 */
#include "SysMethodUnit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct WorkedValue {
    const char* Name;
    TBytes Data;
    uint16_t Register;
    uint8_t Sum;
};

// Register is the CRC as one 16-bit number, starting at FFFF. In the FF row the byte cancels the
// low half, leaving FF00, and eight shifts of zero bits give 00FF.
const WorkedValue WorkedValues[] = {
    {"none", {}, 0xFFFF, 0x00},
    {"one byte", {0x01}, 0x807E, 0x01},
    {"read one register", {0x01, 0x03, 0x00, 0x00, 0x00, 0x01}, 0x0A84, 0x05},
    {"read ten registers", {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, 0xCDC5, 0x0E},
    {"slave 11", {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}, 0x8776, 0x82},
    {"check string", {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39}, 0x4B37, 0xDD},
    {"FF", {0xFF}, 0x00FF, 0xFF},
    {"sum wraps to zero", {0x80, 0x80}, 0xD061, 0x00},
};

TEST(ChecksumTest, WorkedValuesOverTheWholeBuffer) {
    for (const WorkedValue& V : WorkedValues) {
        SCOPED_TRACE(V.Name);
        // The range is inclusive, so the empty row asks for 0..-1 and must give sum 0 and the
        // untouched FFFF.
        const int32_t Last = static_cast<int32_t>(V.Data.size()) - 1;
        const TBytes Crc = TSysMethod::CalcCRC16(V.Data, 0, Last);
        ASSERT_EQ(Crc.size(), 2u);
        EXPECT_EQ(Crc[0], V.Register >> 8) << "element 0 is the high half";
        EXPECT_EQ(Crc[1], V.Register & 0xFF) << "element 1 is the low half";
        EXPECT_EQ(TSysMethod::CalcSum(V.Data, 0, Last), V.Sum);
    }
}

TEST(ChecksumTest, SumWrapsModulo256) {
    EXPECT_EQ(TSysMethod::CalcSum({0xFF, 0x01}, 0, 1), 0x00);
    EXPECT_EQ(TSysMethod::CalcSum({0xFF, 0xFF, 0x03}, 0, 2), 0x01);
}

TEST(ChecksumTest, SubRangeCoversOnlyItsBytes) {
    const TBytes Frame = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(TSysMethod::CalcSum(Frame, 1, 1), 0x03);
    EXPECT_EQ(TSysMethod::CalcCRC16(Frame, 1, 1), (TBytes{0x41, 0xFF}));
    // The last two bytes alone are the frame 00 01.
    EXPECT_EQ(TSysMethod::CalcSum(Frame, 4, 5), 0x01);
    EXPECT_EQ(TSysMethod::CalcCRC16(Frame, 4, 5), TSysMethod::CalcCRC16({0x00, 0x01}, 0, 1));
}

// One index outside spoils the sum: 0..3 over these three bytes gives 0, not the 6 of the bytes
// present.
TEST(ChecksumTest, SumOfABadRangeIsZero) {
    const TBytes Data = {0x01, 0x02, 0x03};
    struct Range {
        int32_t First, Last;
    } Cases[] = {{0, 3}, {-1, 2}, {-1, -1}, {2, 1}, {0, -1}, {3, 3}, {INT32_MIN, INT32_MAX}};
    for (const Range& R : Cases) {
        SCOPED_TRACE(std::to_string(R.First) + ".." + std::to_string(R.Last));
        EXPECT_EQ(TSysMethod::CalcSum(Data, R.First, R.Last), 0);
    }
}

TEST(ChecksumTest, CrcRangeOutsideTheBufferIsClipped) {
    const TBytes Data = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
    const TBytes Whole = {0x0A, 0x84};
    EXPECT_EQ(TSysMethod::CalcCRC16(Data, 0, 6), Whole);
    EXPECT_EQ(TSysMethod::CalcCRC16(Data, -5, 5), Whole);
    EXPECT_EQ(TSysMethod::CalcCRC16(Data, INT32_MIN, INT32_MAX), Whole);
    // With no byte left in the range, the starting FFFF is the result.
    EXPECT_EQ(TSysMethod::CalcCRC16(Data, 6, 10), (TBytes{0xFF, 0xFF}));
    EXPECT_EQ(TSysMethod::CalcCRC16({}, 0, 0), (TBytes{0xFF, 0xFF}));
    EXPECT_EQ(TSysMethod::CalcCRC16(Data, 3, 2), (TBytes{0xFF, 0xFF}));
}

} // namespace
