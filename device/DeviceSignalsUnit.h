#pragma once
// What the virtual device sends by itself: the stream's text lines and the test picture. Plain
// functions, tested on their own.

#include "SysUtilsUnit.h"

#include <chrono>
#include <cstdint>
#include <string>

// One line of the stream, in code page 936: the counter, the monotonic time in seconds with
// milliseconds, a few Chinese characters, CR LF. For example "7 12345.678 虚拟设备\r\n".
std::string StreamLine(uint64_t Counter, std::chrono::nanoseconds MonotonicTime);

// The RGB565 value of pixel (Column, Row) of the test picture. The upper half holds eight
// vertical colour bars (white, yellow, cyan, green, magenta, red, blue, black); the lower half
// a grey ramp from black at the left edge to white at the right edge.
uint16_t TestPixel(uint32_t Column, uint32_t Row, uint32_t Width, uint32_t Height);

// The whole picture row by row, each pixel low byte first.
TBytes TestPicture(uint32_t Width, uint32_t Height);
