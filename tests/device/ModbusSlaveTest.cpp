// The Modbus slave's answers, as one table of frames, and the silence that ends a frame.

#include "ConvertUnit.h"
#include "ModbusSlaveUnit.h"
#include "SysMethodUnit.h"

#include <gtest/gtest.h>

namespace {

// Hands complete request frames to ModbusAnswer and checks both what it returns and what it leaves
// in the registers, then checks the pause FrameSilence computes for a line speed. Frames are
// written as hex text; this helper turns them into bytes, and WithCrc adds the checksum where a
// row does not spell it out. ModbusAnswer changes the register array it is given, so every row
// starts from a new one. Silence is an empty optional, which is distinct from an exception answer,
// a real frame whose function code has 80 hex added.
TBytes Bytes(const std::string& Hex) {
    return HexToBytes(Hex);
}

// The frame with its CRC appended, low byte first (computed by the project's CalcCRC16).
TBytes WithCrc(const std::string& Hex) {
    TBytes Frame = Bytes(Hex);
    // The last argument is the index of the final byte, not a length, hence the minus one.
    const TBytes Crc = TSysMethod::CalcCRC16(Frame, 0, static_cast<int32_t>(Frame.size()) - 1);
    // CalcCRC16 returns the high byte first, while the frame carries the low byte first, so the
    // two are swapped. For 01 03 00 00 00 01 the result is 0A 84 and the frame ends in 84 0A.
    Frame.push_back(Crc[1]);
    Frame.push_back(Crc[0]);
    return Frame;
}

struct TFrameCase {
    const char* What;
    TBytes Frame;
    // Empty when the slave must stay silent; an exception still counts as an answer.
    std::optional<TBytes> Answer;
    // Registers 3 and 5 after the frame; before it they hold 0x0102 and 0xBEEF.
    uint16_t Register3After = 0x0102;
    // Rows are filled by position, so one that changes only register 5 has to repeat 0x0102 for
    // register 3 first. Rows that give neither value demand that both registers stay as they were.
    uint16_t Register5After = 0xBEEF;
};

// Several rows fix the order of the checks. The write of 124 registers carries no data and must
// fail on its count, with exception 03. A read at 15 for 2 registers has a valid count but would
// end at 17, past the sixteen registers, so it gets 02. The write at 65535 guards the range sum:
// in sixteen bits, 65535 + 1 would wrap to 0 and look valid.
const TFrameCase FrameCases[] = {
    {"read one register: the worked frame", Bytes("01 03 00 00 00 01 84 0A"),
     Bytes("01 03 02 00 00 B8 44")},
    {"read three registers", WithCrc("01 03 00 03 00 03"), WithCrc("01 03 06 01 02 00 00 BE EF")},
    {"read all sixteen", WithCrc("01 03 00 00 00 10"),
     WithCrc("01 03 20 00 00 00 00 00 00 01 02 00 00 BE EF 00 00 00 00 00 00 00 00 00 00 00 00 "
             "00 00 00 00 00 00 00 00")},
    {"write a register: the answer repeats the request", WithCrc("01 06 00 03 12 34"),
     WithCrc("01 06 00 03 12 34"), 0x1234},
    {"write the last register", WithCrc("01 06 00 0F FF FF"), WithCrc("01 06 00 0F FF FF")},
    {"bad CRC: no answer", Bytes("01 03 00 00 00 01 84 0B"), std::nullopt},
    {"bad CRC on a write: no answer and nothing written", Bytes("01 06 00 03 12 34 00 00"),
     std::nullopt},
    {"another address: no answer", WithCrc("02 03 00 00 00 01"), std::nullopt},
    {"another address's write: nothing written", WithCrc("02 06 00 03 12 34"), std::nullopt},
    {"broadcast write: carried out, no answer", WithCrc("00 06 00 05 00 07"), std::nullopt, 0x0102,
     0x0007},
    {"broadcast read: no answer", WithCrc("00 03 00 00 00 01"), std::nullopt},
    {"unknown function: exception 01", WithCrc("01 04 00 00 00 01"), WithCrc("01 84 01")},
    {"unknown function 05: exception 01", WithCrc("01 05 00 00 FF 00"), WithCrc("01 85 01")},
    {"write two registers: the answer repeats start and count",
     WithCrc("01 10 00 03 00 03 06 11 11 22 22 33 33"), WithCrc("01 10 00 03 00 03"), 0x1111,
     0x3333},
    {"write one register with function 16", WithCrc("01 10 00 05 00 01 02 AB CD"),
     WithCrc("01 10 00 05 00 01"), 0x0102, 0xABCD},
    {"write all sixteen with function 16",
     WithCrc("01 10 00 00 00 10 20 00 00 00 00 00 00 00 03 00 00 00 05 00 00 00 00 00 00 00 00 "
             "00 00 00 00 00 00 00 00 00 00 00 00"),
     WithCrc("01 10 00 00 00 10"), 0x0003, 0x0005},
    {"broadcast write of several: carried out, no answer", WithCrc("00 10 00 03 00 01 02 00 09"),
     std::nullopt, 0x0009},
    {"write of several past register 15: exception 02, nothing written",
     WithCrc("01 10 00 0F 00 02 04 00 01 00 02"), WithCrc("01 90 02")},
    {"write of several starting at 16: exception 02", WithCrc("01 10 00 10 00 01 02 00 01"),
     WithCrc("01 90 02")},
    {"write of no register: exception 03", WithCrc("01 10 00 00 00 00 00"), WithCrc("01 90 03")},
    {"write of 124 registers: exception 03, before the address check",
     WithCrc("01 10 00 00 00 7C F8"), WithCrc("01 90 03")},
    {"byte count not twice the count: exception 03", WithCrc("01 10 00 03 00 02 02 00 01"),
     WithCrc("01 90 03")},
    {"fewer values than the byte count: exception 03", WithCrc("01 10 00 03 00 02 04 00 01"),
     WithCrc("01 90 03")},
    {"more values than the byte count: exception 03", WithCrc("01 10 00 03 00 01 02 00 01 00 02"),
     WithCrc("01 90 03")},
    {"write of several cut before its byte count: exception 03", WithCrc("01 10 00 03 00 01"),
     WithCrc("01 90 03")},
    {"an exception answer on the line is no request", WithCrc("01 83 02"), std::nullopt},
    {"function 80 hex: no answer", WithCrc("01 80 00 00 00 01"), std::nullopt},
    {"function FF hex: no answer", WithCrc("01 FF 00 00 00 01"), std::nullopt},
    {"exception code 90 hex to a broadcast: nothing written", WithCrc("00 90 00 03 00 01 02 00 09"),
     std::nullopt},
    {"read starting outside 0..15: exception 02", WithCrc("01 03 00 10 00 01"),
     WithCrc("01 83 02")},
    {"read running past register 15: exception 02", WithCrc("01 03 00 0F 00 02"),
     WithCrc("01 83 02")},
    {"write outside 0..15: exception 02", WithCrc("01 06 00 10 00 01"), WithCrc("01 86 02")},
    {"write at register 65535: exception 02", WithCrc("01 06 FF FF 00 01"), WithCrc("01 86 02")},
    {"read of no register: exception 03", WithCrc("01 03 00 00 00 00"), WithCrc("01 83 03")},
    {"read of 126 registers: exception 03", WithCrc("01 03 00 00 00 7E"), WithCrc("01 83 03")},
    {"read request too long: exception 03", WithCrc("01 03 00 00 00 01 00"), WithCrc("01 83 03")},
    {"write request too short: exception 03", WithCrc("01 06 00 03 12"), WithCrc("01 86 03")},
    {"three bytes are no frame", Bytes("01 03 00"), std::nullopt},
    {"nothing", TBytes{}, std::nullopt},
};

TEST(ModbusSlave, AnswersEveryFrame) {
    for (const TFrameCase& Case : FrameCases) {
        SCOPED_TRACE(Case.What);
        // The braces zero all registers, which is why register 4 reads back as 00 00 between the
        // two set below.
        TModbusRegisters Registers{};
        Registers[3] = 0x0102;
        Registers[5] = 0xBEEF;
        const std::optional<TBytes> Answer = ModbusAnswer(Case.Frame, 1, Registers);
        // Has to be an ASSERT: with an answer where none was expected, the comparison below would
        // dereference an empty optional.
        ASSERT_EQ(Answer.has_value(), Case.Answer.has_value());
        if (Answer) {
            // Compared as hex text so that a failure prints readable frames.
            EXPECT_EQ(BytesToHex(*Answer, true), BytesToHex(*Case.Answer, true));
            // A CRC taken over a frame together with its own CRC, low byte first, comes out as
            // zero. This checks the answer without relying on the expected bytes in the table.
            const TBytes Crc =
                TSysMethod::CalcCRC16(*Answer, 0, static_cast<int32_t>(Answer->size()) - 1);
            EXPECT_EQ(Crc, (TBytes{0, 0})) << "the answer's CRC does not check";
        }
        // Checked for unanswered frames too: a broadcast write shows its effect only here, and a
        // refused write must show none.
        EXPECT_EQ(Registers[3], Case.Register3After);
        EXPECT_EQ(Registers[5], Case.Register5After);
    }
}

// The slave has address 17, which is 11 hex in the frame. The first request is valid but meant for
// address 1.
TEST(ModbusSlave, AnswersOnlyItsOwnAddress) {
    TModbusRegisters Registers{};
    EXPECT_FALSE(ModbusAnswer(Bytes("01 03 00 00 00 01 84 0A"), 17, Registers));
    const std::optional<TBytes> Answer = ModbusAnswer(WithCrc("11 03 00 00 00 01"), 17, Registers);
    ASSERT_TRUE(Answer);
    EXPECT_EQ(*Answer, WithCrc("11 03 02 00 00"));
}

TEST(ModbusSlave, FrameOfTheLongestLengthIsCheckedLongerIsIgnored) {
    TModbusRegisters Registers{};
    // Function 04 is not supported, so exception 01 proves that the frame got past the length and
    // CRC checks. Two bytes are left for the CRC, which brings the frame to exactly
    // ModbusMaxFrame.
    TBytes Longest = Bytes("01 04");
    Longest.resize(ModbusMaxFrame - 2, 0);
    AppendModbusCrc(Longest);
    ASSERT_EQ(Longest.size(), ModbusMaxFrame);
    // An empty optional never equals a frame, so silence fails here without a separate check.
    EXPECT_EQ(ModbusAnswer(Longest, 1, Registers), WithCrc("01 84 01"));
    TBytes TooLong = Bytes("01 04");
    // One byte more than before. The CRC is still right, so length is the only reason left for
    // silence.
    TooLong.resize(ModbusMaxFrame - 1, 0);
    AppendModbusCrc(TooLong);
    EXPECT_FALSE(ModbusAnswer(TooLong, 1, Registers));
}

struct TSilenceCase {
    uint32_t BaudRate;
    // Counts start, parity and stop bits as well: 8N1 is 1 + 8 + 1 = 10, and 8E1 is 11.
    uint32_t BitsPerCharacter;
    long long Microseconds;
};

// For 19200 baud and 11 bits, 3.5 x 11 / 19200 s is 2005.2 microseconds and has to become 2006, so
// rounding to nearest is not enough. One baud more drops straight to 1750. Rate 0 must take the
// fixed value too, as it cannot be divided by.
TEST(ModbusSlave, FrameEndsAfterThreeAndAHalfCharacterTimes) {
    const TSilenceCase Cases[] = {
        {9600, 10, 3646},   // 8N1: 3.5 x 10 / 9600 s, rounded up
        {9600, 11, 4011},   // 8E1 or 8N2
        {19200, 11, 2006},  // the fastest rate that still counts characters
        {1200, 10, 29167},  //
        {60, 10, 583334},   // a rate only BOTHER can set
        {19201, 11, 1750},  // above 19200: the fixed 1.75 ms
        {115200, 10, 1750}, //
        {0, 10, 1750},      // rate unknown
    };
    for (const TSilenceCase& Case : Cases) {
        SCOPED_TRACE(testing::Message()
                     << Case.BaudRate << " baud, " << Case.BitsPerCharacter << " bits");
        EXPECT_EQ(FrameSilence(Case.BaudRate, Case.BitsPerCharacter).count(), Case.Microseconds);
    }
}

} // namespace
