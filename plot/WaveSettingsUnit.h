#pragma once
// The plot's settings, in a section of their own of Config.ini ([Plot]). A file without the
// section gets none unless the plot window was opened.

#include "WaveFeedUnit.h"
#include "WaveReduceUnit.h"

#include <QByteArray>

#include <string>

struct TWaveSettings {
    static constexpr int WholeRecord = 0; // SpanSeconds: the whole record is shown
    bool Present = false;                 // the file had the section
    bool Open = false;                    // the window was open at exit
    QByteArray Geometry;                  // QWidget::saveGeometry
    TWaveFormat Format = TWaveFormat::Text;
    bool Signed = false; // Modbus registers read as int16
    TWaveAxis Axis = TWaveAxis::Seconds;
    int SpanSeconds = 10; // 1..3600, or WholeRecord
    bool AutoY = true;
    double YMin = 0;
    double YMax = 100;
    int MostSets = static_cast<int>(TWaveStore::DefaultLimit);
};

TWaveSettings LoadWaveSettings(const std::string& IniFileName);
// Raises Exception "Unable to write to <path>" as the other sections' saving does.
void SaveWaveSettings(const std::string& IniFileName, const TWaveSettings& Settings);
