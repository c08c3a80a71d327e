#include "ReadIntervalUnit.h"

#include "CommUnit.h"
#include "ModbusCheckUnit.h"
#include "TrafficTapUnit.h"

namespace {
// A transfer's protocol waits for each answer.
constexpr uint32_t TransferReadIntervalMs = 1;
// Below this Modbus gap, 2 ms of quiet would leave too little of it for the record.
constexpr uint32_t TwoMsFromGapUs = 3'000;
} // namespace

uint32_t ReadIntervalMs(const TReadIntervalNeeds& Needs) {
    if (Needs.Transfer)
        return TransferReadIntervalMs;
    if (Needs.Rules && Needs.ModbusFraming)
        return ModbusFrameGapUs(Needs.BaudRate, Needs.BitsPerCharacter) >= TwoMsFromGapUs ? 2 : 1;
    return UsualReadIntervalMs;
}

uint32_t ReadIntervalMs(TReadIntervalNeeds Needs, const TComm& Port) {
    Needs.BaudRate = Port.BaudRate();
    Needs.BitsPerCharacter = BitsPerCharacter(&Port);
    return ReadIntervalMs(Needs);
}
