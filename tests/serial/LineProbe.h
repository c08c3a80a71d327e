#pragma once
// Reads a tty's line settings back with TCGETS2, decoded independently of the port object's
// code, so the tests can see what really reached the device.

#include <cstdint>

struct TLineProbe {
    uint32_t BaudRate = 0;   // the output speed, BOTHER or not
    bool UsesBother = false; // the speed is carried as BOTHER
    int DataBits = 0;
    // Parity bits as they are: pseudo-terminals clear PARENB and force CS8 whatever is set,
    // but keep PARODD and CMSPAR.
    bool ParityEnabled = false;     // PARENB
    bool ParityOdd = false;         // PARODD
    bool StickParity = false;       // CMSPAR
    int StopBits = 0;               // 1 or 2
    bool HardwareHandshake = false; // CRTSCTS in c_cflag
    bool CtsFlagInIflag = false;    // the CRTSCTS bit misplaced in c_iflag
    bool XonXoffOut = false;
    bool XonXoffIn = false;
    bool ParityCheck = false;
    bool Raw = false; // no echo, no canonical input, no signals, no output processing
    uint8_t XonChar = 0;
    uint8_t XoffChar = 0;
};

bool ProbeLine(int Fd, TLineProbe& Probe);
// Sets the output and input speed behind the port object's back.
bool ForceBaudRate(int Fd, uint32_t Rate);
// Puts the tty into the cooked mode of a terminal (canonical input, echo, output processing).
bool MakeCooked(int Fd);
