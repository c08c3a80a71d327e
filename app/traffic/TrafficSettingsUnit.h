#pragma once
// The traffic window's settings, in a section of their own of Config.ini ([Traffic]); the other
// sections keep their own rules. A file without the section gets none unless the window or the
// log was used.

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <string>

struct TTrafficSettings {
    bool Present = false; // the file had the section
    bool Open = false;    // the window was open at exit
    QByteArray Geometry;  // QWidget::saveGeometry
    uint32_t FrameGapMs = 20;
    bool Modbus = false;
    QList<int> ColumnWidths;
    int Filter = 0;
    int MostRows = 100'000;
    // The bytes the kept rows may hold (no control in the window; raised here for long streams).
    int MostBytes = 256 << 10;
    std::string LogFile; // the log being written at exit; empty for none
};

TTrafficSettings LoadTrafficSettings(const std::string& IniFileName);
// Raises Exception "Unable to write to <path>" as the other sections' saving does.
void SaveTrafficSettings(const std::string& IniFileName, const TTrafficSettings& Settings);
