#pragma once
// Where a port name points: a name with a "/" is a path used as given, "COMn" (n from 1, any
// letter case) is /dev/ttyS(n-1) so that the Windows-style default names the first serial port,
// and any other name is looked up under /dev/.

#include <functional>
#include <string>

std::string CommPortPath(const std::string& Name);

// Where the path of a name leads instead; CommPortPath passes every path through it. The test
// programs put the machine's serial ports onto pseudo-terminals this way, so that no test opens
// a real port while the code under test takes its usual way. Set it before any port is looked
// at or opened (it is read without a lock); an empty one, the default, changes nothing.
using TPortPathResolver = std::function<std::string(const std::string& Path)>;
void SetPortPathResolver(TPortPathResolver Resolver);
