#pragma once
// The console's settings, in a section of their own of Config.ini ([Terminal]). A file without
// the section gets none unless the console was opened.

#include "TermDecoderUnit.h"
#include "TermEmulatorUnit.h"

#include <QByteArray>
#include <QList>

#include <string>
#include <vector>

enum class TTermScheme : uint8_t { Desktop, Light, Dark };

struct TTermSettings {
    static constexpr int MostHistory = 100;
    static constexpr int LeastFontSize = 6;
    static constexpr int MostFontSize = 48;
    bool Present = false; // the file had the section
    bool Open = false;    // the window was open at exit
    QByteArray Geometry;
    TTermEncoding Encoding = TTermEncoding::Gbk;
    bool BackspaceSendsCtrlH = false; // DEL (0x7F) otherwise
    bool LocalEcho = false;
    bool LineMode = false;
    bool Timestamps = false;
    int Scrollback = TTermEmulator::DefaultScrollback;
    int FontSize = 11;
    TTermScheme Scheme = TTermScheme::Desktop;
    std::string LogFile;              // the last file logged to (UTF-8)
    std::vector<std::string> History; // the line box's last lines sent, oldest first (UTF-8)
};

TTermSettings LoadTermSettings(const std::string& IniFileName);
// Raises Exception "Unable to write to <path>" as the other sections' saving does.
void SaveTermSettings(const std::string& IniFileName, const TTermSettings& Settings);
