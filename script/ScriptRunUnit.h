#pragma once
// Scripts as files, and a script run with no window: no display, no session bus, no settings
// file; print goes to standard output and errors to standard error.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// A script file's text as UTF-8: a valid UTF-8 file as it is, any other read as code page 936,
// as the send box loads files. Raises Exception with the reason when it cannot be read.
std::string ScriptFileText(const std::string& Path);

struct TScriptRunOptions {
    std::string FileName; // as given (local 8-bit)
    std::vector<std::string> Args;
    // --port and --baud: the port opened before the script starts, and open()'s default.
    std::optional<std::string> PortName;
    std::optional<int32_t> BaudRate;
};

// Runs the script in a QCoreApplication's event loop until it ends; the script's exit status:
// exit(n), 0 at its end, 1 on an error. The port manager is made here unless one exists.
int RunScriptWithoutWindow(const TScriptRunOptions& Options, std::FILE* Out, std::FILE* Err);
