#include "ParityMarks.h"

namespace {

constexpr uint8_t MarkByte = 0xFF;

} // namespace

TUnmarked RemoveParityMarks(TMarkState& State, uint8_t* Data, size_t Count) {
    TUnmarked Result;
    auto Deliver = [&](uint8_t Byte) { Data[Result.Count++] = Byte; };
    for (size_t Index = 0; Index < Count; ++Index) {
        const uint8_t Byte = Data[Index];
        switch (State.Held) {
        case 0:
            if (Byte == MarkByte) {
                State.Held = 1;
            } else {
                Deliver(Byte);
            }
            break;
        case 1:
            if (Byte == 0x00) {
                State.Held = 2;
                break;
            }
            State.Held = 0;
            if (Byte == MarkByte) {
                Deliver(MarkByte); // an escaped 0xFF
                break;
            }
            // No mark the tty makes (only data received before the check was switched on):
            // both bytes are data. A 0xFF held from the previous read has no room in front of
            // this one and is dropped.
            if (Result.Count < Index) {
                Deliver(MarkByte);
            }
            Deliver(Byte);
            break;
        default:
            State.Held = 0;
            Deliver(Byte);
            ++Result.Errors;
            break;
        }
    }
    return Result;
}
