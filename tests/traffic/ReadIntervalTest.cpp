// The port's read interval for what listens to the line: a transfer, reply rules on Modbus RTU
// frames (well under the Modbus gap at the line's rate), else the usual.

#include "ReadIntervalUnit.h"

#include "CommUnit.h"
#include "ModbusCheckUnit.h"

#include <gtest/gtest.h>

namespace {

struct TIntervalCase {
    const char* Name;
    TReadIntervalNeeds Needs;
    uint32_t Expected;
};

TEST(ReadInterval, FollowsTheTransferTheRulesAndTheModbusFraming) {
    const TIntervalCase Cases[] = {
        {"nothing", {false, false, false, 9600, 10}, UsualReadIntervalMs},
        {"rules, no Modbus framing", {false, true, false, 9600, 10}, UsualReadIntervalMs},
        {"Modbus framing, no rules", {false, false, true, 9600, 10}, UsualReadIntervalMs},
        {"rules on Modbus at 9600", {false, true, true, 9600, 10}, 2},
        {"rules on Modbus at 1200", {false, true, true, 1200, 11}, 2},
        {"rules on Modbus at 19200 (gap 1.8 ms)", {false, true, true, 19200, 10}, 1},
        {"rules on Modbus at 115200 (gap 1.75 ms)", {false, true, true, 115200, 10}, 1},
        {"transfer", {true, false, false, 9600, 10}, 1},
        {"transfer over rules on Modbus", {true, true, true, 9600, 10}, 1},
    };
    for (const TIntervalCase& Case : Cases) {
        const uint32_t Interval = ReadIntervalMs(Case.Needs);
        EXPECT_EQ(Interval, Case.Expected) << Case.Name;
        // Rules on Modbus frames: the read ends before the record's gap does.
        if (Case.Needs.Rules && Case.Needs.ModbusFraming) {
            EXPECT_LT(Interval * 1000,
                      ModbusFrameGapUs(Case.Needs.BaudRate, Case.Needs.BitsPerCharacter))
                << Case.Name;
        }
    }
}

TEST(ReadInterval, TakesThePortsRateAndCharacterShape) {
    TComm Port;
    TReadIntervalNeeds Needs;
    Needs.Rules = true;
    Needs.ModbusFraming = true;
    Needs.BaudRate = 9600; // the port's own replaces it
    Port.SetBaudRate(115200);
    EXPECT_EQ(ReadIntervalMs(Needs, Port), 1U);
    Port.SetBaudRate(9600);
    EXPECT_EQ(ReadIntervalMs(Needs, Port), 2U);
}

} // namespace
