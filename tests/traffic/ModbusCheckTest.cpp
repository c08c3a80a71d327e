// The Modbus RTU notes of frames: right and wrong CRCs (with the bytes the frame should end
// with), exception answers, frames too short to check.

#include "ConvertUnit.h"
#include "ModbusCheckUnit.h"
#include "SysUtilsUnit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds the string from the iterators of the decoded bytes, not from a C string, so the 00 bytes
// found in most of these frames don't cut it short.
std::string Bytes(const char* Hex) {
    const TBytes Data = HexToBytes(Hex);
    return std::string(Data.begin(), Data.end());
}

struct TNoteCase {
    // Used as the last part of the test's name, so it must be unique in its table and keep to
    // letters, digits and underscores, as GoogleTest requires.
    const char* Name;
    const char* Frame;
    const char* Note;
    TModbusVerdict Verdict;
};

class ModbusNotes : public testing::TestWithParam<TNoteCase> {};

// The note and the verdict come from separate calls on the same frame; checking both per row keeps
// the text shown and the value code can branch on in agreement.
TEST_P(ModbusNotes, ReadTheFrame) {
    const std::string Frame = Bytes(GetParam().Frame);
    EXPECT_EQ(ModbusNote(Frame), GetParam().Note);
    EXPECT_EQ(ModbusVerdict(Frame), GetParam().Verdict);
}

// Four bytes are the least that can be checked: address, function and two of CRC. One to three
// bytes are too short, while no bytes at all have a verdict of their own and an empty note.
INSTANTIATE_TEST_SUITE_P(
    Frames, ModbusNotes,
    testing::Values(
        TNoteCase{"ReadRequest", "01 03 00 00 00 02 C4 0B", "地址 01 功能 03 CRC正确",
                  TModbusVerdict::CrcRight},
        TNoteCase{"ReadAnswer", "01 03 04 00 00 00 00 FA 33", "地址 01 功能 03 CRC正确",
                  TModbusVerdict::CrcRight},
        TNoteCase{"LogExample", "01 03 02 00 00 B8 44", "地址 01 功能 03 CRC正确",
                  TModbusVerdict::CrcRight},
        TNoteCase{"WrongCrcNamesTheRightOneInWireOrder", "01 03 00 00 00 02 0B C4",
                  "地址 01 功能 03 CRC错误，应为 C4 0B", TModbusVerdict::CrcWrong},
        TNoteCase{"ExceptionAnswer", "01 83 02 C0 F1", "地址 01 功能 83 异常 02 CRC正确",
                  TModbusVerdict::CrcRight},
        TNoteCase{"ExceptionWithWrongCrc", "11 86 03 00 00",
                  "地址 11 功能 86 异常 03 CRC错误，应为 03 A4", TModbusVerdict::CrcWrong},
        // An exception answer holds its code: four bytes with the exception bit are no
        // exception, whatever their CRC says.
        TNoteCase{"FourBytesWithTheExceptionBitAreNoException", "01 83 41 81",
                  "地址 01 功能 83 CRC正确", TModbusVerdict::CrcRight},
        TNoteCase{"FourBytesWithTheExceptionBitAndWrongCrc", "01 83 02 C0",
                  "地址 01 功能 83 CRC错误，应为 41 81", TModbusVerdict::CrcWrong},
        TNoteCase{"FourBytesAreChecked", "01 02 03 04", "地址 01 功能 02 CRC错误，应为 81 E1",
                  TModbusVerdict::CrcWrong},
        TNoteCase{"ThreeBytesAreTooShort", "01 03 00", "帧过短", TModbusVerdict::TooShort},
        TNoteCase{"OneByteIsTooShort", "FF", "帧过短", TModbusVerdict::TooShort},
        TNoteCase{"Empty", "", "", TModbusVerdict::Empty}),
    [](const testing::TestParamInfo<TNoteCase>& Info) { return std::string(Info.param.Name); });

struct TMergedCase {
    const char* Name;
    const char* Frame;
    // Length of the first frame, which is also the offset where the next one starts; 0 means no
    // cut, also when the bytes are exactly one whole frame.
    size_t FirstEnd;
};

class ModbusMerged : public testing::TestWithParam<TMergedCase> {};

TEST_P(ModbusMerged, EndOfTheFirstFrame) {
    EXPECT_EQ(ModbusFirstFrameEnd(Bytes(GetParam().Frame)), GetParam().FirstEnd);
}

// An answer's length follows from its byte count: 3 + 4 data + 2 CRC gives 9. A write request has
// its count in the seventh byte: 7 + 4 + 2 gives 13. What follows the cut need not be a whole
// frame, as the lone FF shows. In AnswerStillComing the count 20 hex asks for 37 bytes and only 13
// are there, so nothing is cut.
INSTANTIATE_TEST_SUITE_P(
    Frames, ModbusMerged,
    testing::Values(
        TMergedCase{"AnswerByItsByteCount", "01 03 04 00 00 00 00 FA 33 01 03 02 00 00 B8 44", 9},
        TMergedCase{"ReadRequestOfEightBytes", "01 03 00 00 00 02 C4 0B 01 03 04 00 00 00 00 FA 33",
                    8},
        TMergedCase{"WriteSingleRegister", "01 06 00 01 12 34 D5 7D 01 83 02 C0 F1", 8},
        TMergedCase{"WriteMultipleAnswer", "01 10 00 01 00 02 10 08 01 06", 8},
        TMergedCase{"WriteMultipleRequestByItsByteCount",
                    "01 10 00 01 00 02 04 00 0A 01 02 92 30 01 10 00 01 00 02 10 08", 13},
        TMergedCase{"WriteCoilsRequest", "01 0F 00 13 00 0A 02 CD 01 72 CB FF", 11},
        TMergedCase{"ExceptionOfFiveBytes", "01 83 02 C0 F1 01 03 02 00 00 B8 44", 5},
        TMergedCase{"OtherFunctionAtTheShortestRightPrefix",
                    "01 11 05 AA BB 32 2E 11 2B 0E 01 B0 B0", 7},
        TMergedCase{"OneFrameIsNotCut", "01 03 04 00 00 00 00 FA 33", 0},
        TMergedCase{"OneFrameOfAnotherFunctionIsNotCut", "11 2B 0E 01 B0 B0", 0},
        TMergedCase{"AnswerStillComing", "01 03 20 00 01 02 03 04 05 06 07 08 09", 0},
        TMergedCase{"NoRightCrcAnywhere", "12 34 56 78 9A BC DE", 0},
        TMergedCase{"FourBytesAreNoMerge", "01 83 41 81", 0}),
    [](const testing::TestParamInfo<TMergedCase>& Info) { return std::string(Info.param.Name); });

// The gap is 3.5 characters in microseconds, rounded up: 38.5 bits at 9600 baud last 4010.4,
// giving 4011.
TEST(ModbusGap, ThreeAndAHalfCharactersUpTo19200Baud) {
    EXPECT_EQ(ModbusFrameGapUs(9600, 11), 4011u); // 8E1: 11 bits a character
    EXPECT_EQ(ModbusFrameGapUs(19200, 10), 1823u);
    // Just past 19200 baud the fixed 1750 applies; the 3.5 characters would still give 1823 here,
    // so this pins the boundary.
    EXPECT_EQ(ModbusFrameGapUs(19201, 10), 1750u);
    EXPECT_EQ(ModbusFrameGapUs(1200, 10), 29167u);
}

} // namespace
