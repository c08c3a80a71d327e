#pragma once
// The control lines and the line ending of character sends, in a section of their own of
// Config.ini ([Lines]). A file without the section gets one only once a value differs from its
// default, so that a window whose lines were never touched writes the file as before.

#include <cstdint>
#include <string>

struct TLinesSettings {
    bool Present = false; // the file had the section
    bool Dtr = true;      // a plain open raises both lines
    bool Rts = true;
    int Flow = 0; // "无", "RTS/CTS", "XON/XOFF"
    bool Rs485 = false;
    int NewLine = 0; // "无", "CR", "LF", "CR LF"

    bool Defaults() const;
};

TLinesSettings LoadLinesSettings(const std::string& IniFileName);
// Writes the section when the file had it or a value is not its default. Raises Exception
// "Unable to write to <path>" as the other sections' saving does.
void SaveLinesSettings(const std::string& IniFileName, const TLinesSettings& Settings);
