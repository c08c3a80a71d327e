#pragma once
// What may stand where the device is to make its link. A device killed with SIGKILL leaves its
// link behind; by then its pseudo-terminal has gone, or its number belongs to another terminal.
// Such a link is replaced. Anything a person or a running program may still want is not.

#include <string>
#include <sys/types.h>

// Why the path LinkPath, which exists, must not be replaced by a link to OwnPort; empty when it
// may be. It may be when it is a symbolic link that leads nowhere, to OwnPort itself (the
// killed device's number went to this one), or to a pseudo-terminal that no program holds.
// A regular file, a folder, a link to anything else or to a pseudo-terminal in use stays.
std::string LinkInTheWay(const std::string& LinkPath, const std::string& OwnPort);

// True when a process has the terminal Device open, or has it as its controlling terminal, as
// far as /proc lets this process see (every process of the same user, all of them for root).
bool TerminalHeld(dev_t Device);
