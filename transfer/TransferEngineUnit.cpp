/*
 * Holds what the protocol engines share: an output buffer that drivers drain with TakeOutput, the
 * step into a final state, and the handling of a cancel. Fail and Succeed both clear the deadline,
 * so a finished engine asks for no further Poll. Feed is the gate for the line's bytes: they reach
 * Input only until the engine has finished.
 */
#include "TransferEngineUnit.h"

#include <algorithm>

std::vector<uint8_t> TTransferEngine::TakeOutput() {
    std::vector<uint8_t> Out;
    Out.swap(FOutput);
    return Out;
}

std::vector<std::string> TTransferEngine::TakeTrace() {
    std::vector<std::string> Out;
    Out.swap(FTrace);
    return Out;
}

std::vector<uint8_t> TTransferEngine::CancelSequence() {
    std::vector<uint8_t> Sequence(16, TransferBytes::BS);
    std::fill_n(Sequence.begin(), 8, TransferBytes::CAN);
    return Sequence;
}

void TTransferEngine::Cancel(TMs /*Now*/) {
    if (Finished())
        return;
    FOutput.clear();
    auto Sequence = CancelSequence();
    Emit(Sequence.data(), Sequence.size());
    Fail(TTransferFailure::Cancelled);
}

void TTransferEngine::Feed(const uint8_t* Data, size_t Length, TMs Now) {
    if (!Finished()) {
        Input(Data, Length, Now);
        return;
    }
    // At most ten repeats go out, one per call that holds a byte other than CAN or BS. A plain
    // echo of the cancel gets no answer, or two cancelling sides would keep each other going.
    if (FFailure != TTransferFailure::Cancelled || FCancelRepeats >= 10)
        return;
    for (size_t I = 0; I < Length; ++I)
        if (Data[I] != TransferBytes::CAN && Data[I] != TransferBytes::BS) {
            ++FCancelRepeats;
            auto Sequence = CancelSequence();
            Emit(Sequence.data(), Sequence.size());
            return;
        }
}

void TTransferEngine::Abort(TTransferFailure Why, TMs Now) {
    if (Finished())
        return;
    // The base Cancel records Cancelled, so Why must be written after it.
    Cancel(Now);
    FFailure = Why;
}

void TTransferEngine::Decide(TSinkDecision /*Decision*/, TMs /*Now*/) {}

void TTransferEngine::Emit(const uint8_t* Data, size_t Length) {
    FOutput.insert(FOutput.end(), Data, Data + Length);
}

void TTransferEngine::Fail(TTransferFailure Why, std::string Detail) {
    FState = TTransferState::Failed;
    FFailure = Why;
    FDetail = std::move(Detail);
    FDeadline = -1;
}

void TTransferEngine::Succeed() {
    FState = TTransferState::Succeeded;
    FDeadline = -1;
}

void TTransferEngine::Note(std::string Line) {
    if (Trace)
        FTrace.push_back(std::move(Line));
}

uint16_t Crc16Xmodem(const uint8_t* Data, size_t Length, uint16_t Crc) {
    for (size_t I = 0; I < Length; ++I) {
        // The data byte enters at the top of the register. From Crc 0, the byte 0x01 gives 0x0100;
        // seven shifts make it 0x8000, and the eighth drops the top bit and leaves 0x1021.
        Crc ^= static_cast<uint16_t>(Data[I]) << 8;
        for (int Bit = 0; Bit < 8; ++Bit)
            Crc = (Crc & 0x8000) ? static_cast<uint16_t>((Crc << 1) ^ 0x1021)
                                 : static_cast<uint16_t>(Crc << 1);
    }
    return Crc;
}

uint8_t XmodemChecksum(const uint8_t* Data, size_t Length) {
    uint8_t Sum = 0;
    for (size_t I = 0; I < Length; ++I)
        Sum = static_cast<uint8_t>(Sum + Data[I]);
    return Sum;
}
