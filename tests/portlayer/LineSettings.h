#pragma once
// Reads back the line settings of a terminal as the kernel holds them. Kept apart from every
// <termios.h> user: the termios2 interface comes from <asm/termbits.h>, which clashes with it.

#include <cstdint>

struct TLineSettings {
    uint32_t InputSpeed = 0;
    uint32_t OutputSpeed = 0;
    int DataBits = 0;
    bool TwoStopBits = false;
    bool ParityEnabled = false;
    bool OddParity = false;
    bool StickParity = false; // CMSPAR: mark or space
    bool ParityCheck = false; // INPCK
    bool XonXoffOut = false;  // IXON
    bool XonXoffIn = false;   // IXOFF
};

// False when the descriptor does not answer TCGETS2. On a pseudo-terminal master this reads
// the settings that the slave side was given.
bool ReadLineSettings(int Fd, TLineSettings& Settings);
