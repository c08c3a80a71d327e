#pragma once
// Internals of TSysMethod that tests reach directly: the port scan over any sysfs-like tree and
// the tick count that Delay measures with.

#include <cstdint>
#include <string>
#include <vector>

namespace SysMethodDetail {

// Serial devices listed in ClassTtyDir (normally /sys/class/tty) that are bound to a driver, are
// not 8250-style ports without a UART, and have a node in DevDir; as DevDir/<name> paths in
// natural order (ttyS2 before ttyS10).
std::vector<std::string> ComPortNamesUnder(const std::string& ClassTtyDir,
                                           const std::string& DevDir);

// Milliseconds from the steady clock, cut to 32 bits like the system tick count, plus an offset.
uint32_t TickCount();
// Moves the tick count by Offset so that a test can put its 32-bit wrap inside a wait.
void SetTickOffset(uint32_t Offset);

// Orders names with their digit runs compared as numbers.
bool NaturalLess(const std::string& A, const std::string& B);

} // namespace SysMethodDetail
