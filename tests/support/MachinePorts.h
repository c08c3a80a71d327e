#pragma once
// The machine's serial ports, as the test programs see them: each path of one (/dev/ttyS<n>,
// which "COM<n+1>" names, and /dev/ttyUSB<n>, /dev/ttyACM<n>, /dev/ttyAMA<n>) leads to a
// pseudo-terminal of its own, made the first time the path is looked at and kept until the
// program ends. No test opens a real port (here /dev/ttyS0 is the kernel's console; on a
// developer's desk a port may be a live line), and the code under test takes its usual way.
//
// A test program calls MapMachinePorts once in main, before any port is looked at.

#include <string>

class TPtyDevice;

void MapMachinePorts();

// Whether Path is the path of one of the machine's serial ports.
bool IsMachinePortPath(const std::string& Path);

// The pseudo-terminal that plays the machine's port at Path; made now if no look has made it.
TPtyDevice& MachinePort(const std::string& Path);
