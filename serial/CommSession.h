#pragma once
// Whether a terminal is the controlling terminal of a running session: a shell's terminal, a
// login console. Such a tty is no serial port, and opening it in raw mode would take the keys
// typed into it from its shell; OpenPort refuses it. A process has the tty as its controlling
// terminal when the tty_nr field of its /proc/PID/stat is the tty's device number (what ps shows
// as TTY). Processes that /proc hides (mounted with hidepid) are not seen.

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// The controlling terminal that one /proc/PID/stat line names; nullopt for none (tty_nr 0) and
// for a line that cannot be read.
std::optional<dev_t> ControllingTerminalOf(std::string_view StatLine);

// Whether some process under ProcRoot has Device as its controlling terminal.
bool IsSessionTerminal(dev_t Device, const std::string& ProcRoot = "/proc");

// /dev/tty (5:0, the opener's controlling terminal), /dev/console (5:1) and /dev/tty0 (4:0, the
// virtual console in front) stand for another terminal: no process has them as its own.
bool IsStandInTerminal(dev_t Device);
// The terminal that an open tty is, as the kernel names it (TIOCGDEV): for a stand-in the one it
// leads to. nullopt where the kernel does not say (no tty, an old kernel).
std::optional<dev_t> NamedTerminal(int Fd);
// The terminal behind a node with device number Node, given what the kernel Named for it: a
// stand-in whose terminal is not named is nullopt, since it may be anyone's.
std::optional<dev_t> TerminalBehind(dev_t Node, std::optional<dev_t> Named);
