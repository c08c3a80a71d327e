#pragma once
// The ttys that the kernel's console writes to (/sys/class/tty/console/active: "ttyS0" on
// servers and virtual machines, "tty0 ttyS0" with a screen too). A raw open of such a port at
// another speed garbles the machine's console, and what is sent there reaches it: the window
// marks these ports and opens one only on a click.

#include <string>
#include <vector>

// The names the console lists, in its order; none when sysfs has no console entry.
std::vector<std::string> ConsoleTtys(const std::string& SysRoot = "/sys");
// Whether Path (a node, or a link to one) leads to one of the console's ttys: by the node's
// device number through <root>/dev/char, else by the name of the node it leads to.
bool IsConsolePort(const std::string& Path, const std::string& SysRoot = "/sys");
