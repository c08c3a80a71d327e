#pragma once
// What a program has set on the port: its baud rate and the bits of one character. Read with
// termios2 (TCGETS2), so that any rate a program sets with BOTHER reads back exactly. Kept in a
// file of its own: the kernel's <asm/termbits.h> and glibc's <termios.h> cannot be included
// together.

#include <cstdint>

struct TLineShape {
    uint32_t BaudRate = 0;         // 0 when the port reports none
    uint32_t BitsPerCharacter = 0; // start bit, data bits, parity bit, stop bits
};

// False when Fd is no tty that answers TCGETS2.
bool ReadLineShape(int Fd, TLineShape& Shape);
