#pragma once
// Where a port name points: a name with a "/" is a path used as given, "COMn" (n from 1, any
// letter case) is /dev/ttyS(n-1) so that the Windows-style default names the first serial port,
// and any other name is looked up under /dev/.

#include <string>

std::string CommPortPath(const std::string& Name);
