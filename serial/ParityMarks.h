#pragma once
// Takes out the marks that PARMRK puts into the input while the parity check is on:
//   0xFF 0xFF      one data byte 0xFF;
//   0xFF 0x00 X    byte X, received with a parity or framing error (a break reads as X = 0).
// The byte in error is kept as it came. A mark cut off at the end of one read is held back and
// completed by the next read, through the state.

#include <cstddef>
#include <cstdint>

struct TMarkState {
    uint8_t Held = 0; // bytes of an unfinished mark seen so far: 0, 1 (0xFF) or 2 (0xFF 0x00)
};

struct TUnmarked {
    size_t Count = 0;  // data bytes, now at the front of the buffer
    size_t Errors = 0; // of them, bytes received with an error
};

// Pure: rewrites Data[0, Count) in place.
TUnmarked RemoveParityMarks(TMarkState& State, uint8_t* Data, size_t Count);
