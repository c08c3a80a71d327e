/*
 * Loads the traffic window's settings from one section of an ini file and writes them back.
 * Loading brings numbers into their allowed ranges, so a file edited by hand can't pass on an
 * extreme value; saving writes the values as given. Column widths travel as a comma-separated list
 * and the geometry as Base64 text.
 */
#include "TrafficSettingsUnit.h"

#include "FrameRingUnit.h"
#include "IniFileUnit.h"
#include "TrafficRecorderUnit.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>

namespace {

const std::string Section = "Traffic";

// All or nothing: "80, 120,,60" gives 80, 120 and 60, but one part that is no number or out of
// range, as in "80,x", gives an empty list, since the widths after it would fall on the wrong
// columns.
QList<int> ReadWidths(const std::string& Text) {
    QList<int> Widths;
    for (const QString& Part : QString::fromStdString(Text).split(u',', Qt::SkipEmptyParts)) {
        bool Ok = false;
        const int Width = Part.trimmed().toInt(&Ok);
        if (!Ok || Width < 0 || Width > 10'000)
            return {};
        Widths << Width;
    }
    return Widths;
}

// An empty list becomes an empty text, which ReadWidths turns back into an empty list.
std::string WriteWidths(const QList<int>& Widths) {
    QStringList Parts;
    for (const int Width : Widths)
        Parts << QString::number(Width);
    return Parts.join(u',').toStdString();
}

} // namespace

TTrafficSettings LoadTrafficSettings(const std::string& IniFileName) {
    const TIniFile Ini(IniFileName);
    TTrafficSettings Settings;
    // A default that no real setting is expected to hold, so a key that is there but empty still
    // counts as present.
    const std::string Missing = "\x01";
    for (const char* Key : {"Open", "FrameGap", "Modbus", "MostRows", "MostBytes", "LogFile"})
        Settings.Present = Settings.Present || Ini.ReadString(Section, Key, Missing) != Missing;
    Settings.Open = Ini.ReadInteger(Section, "Open", 0) != 0;
    Settings.Geometry =
        QByteArray::fromBase64(QByteArray::fromStdString(Ini.ReadString(Section, "Geometry", "")));
    // Limited while still signed: a negative number cast first would become a huge gap.
    Settings.FrameGapMs = static_cast<uint32_t>(
        std::clamp<int32_t>(Ini.ReadInteger(Section, "FrameGap", TTrafficRecorder::DefaultGapMs),
                            TTrafficRecorder::LeastGapMs, TTrafficRecorder::MostGapMs));
    Settings.Modbus = Ini.ReadInteger(Section, "Modbus", 0) != 0;
    Settings.ColumnWidths = ReadWidths(Ini.ReadString(Section, "Columns", ""));
    // 0 to 3 are the values of TTrafficFilter, All to CrcError; a filter added there needs a
    // higher limit here.
    Settings.Filter = std::clamp<int32_t>(Ini.ReadInteger(Section, "Filter", 0), 0, 3);
    Settings.MostRows = std::clamp<int32_t>(
        Ini.ReadInteger(Section, "MostRows", static_cast<int32_t>(TFrameRing::DefaultLimit)),
        static_cast<int32_t>(TFrameRing::LeastLimit), static_cast<int32_t>(TFrameRing::MostLimit));
    // The setting is read as a 32-bit integer, hence the upper limit.
    Settings.MostBytes = std::clamp<int32_t>(
        Ini.ReadInteger(Section, "MostBytes", static_cast<int32_t>(TFrameRing::DefaultByteLimit)),
        static_cast<int32_t>(TFrameRing::LeastByteLimit), INT32_MAX);
    Settings.LogFile = Ini.ReadString(Section, "LogFile", "");
    return Settings;
}

// Present is not written: it follows from the keys, which exist once this has run.
void SaveTrafficSettings(const std::string& IniFileName, const TTrafficSettings& Settings) {
    TIniFile Ini(IniFileName);
    Ini.WriteInteger(Section, "Open", Settings.Open ? 1 : 0);
    Ini.WriteString(Section, "Geometry", Settings.Geometry.toBase64().toStdString());
    Ini.WriteInteger(Section, "FrameGap", static_cast<int32_t>(Settings.FrameGapMs));
    Ini.WriteInteger(Section, "Modbus", Settings.Modbus ? 1 : 0);
    Ini.WriteString(Section, "Columns", WriteWidths(Settings.ColumnWidths));
    Ini.WriteInteger(Section, "Filter", Settings.Filter);
    Ini.WriteInteger(Section, "MostRows", Settings.MostRows);
    Ini.WriteInteger(Section, "MostBytes", Settings.MostBytes);
    Ini.WriteString(Section, "LogFile", Settings.LogFile);
}
