/*
 * Reads and writes the traffic window's settings as keys of one ini section, passing them in a
 * TTrafficSettings. Loading clamps the numbers to the ranges of the recorder, the ring and the
 * filter, and takes a list of widths it cannot read for no list. Saving writes the struct as it
 * stands, so limits apply on the way in. The geometry is binary and travels as base64 text.
 */
#include "TrafficSettingsUnit.h"

#include "FrameRingUnit.h"
#include "SettingsSectionUnit.h"
#include "TrafficRecorderUnit.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>

namespace {

const char* const Section = "Traffic";

// Widths belong to columns by position, so one bad part empties the whole list: "96, 70" gives 96
// and 70, "96,x" gives nothing and the columns keep the widths they have.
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

std::string WriteWidths(const QList<int>& Widths) {
    QStringList Parts;
    for (const int Width : Widths)
        Parts << QString::number(Width);
    return Parts.join(u',').toStdString();
}

} // namespace

TTrafficSettings LoadTrafficSettings(const std::string& IniFileName) {
    const TSettingsSection Ini(IniFileName, Section);
    TTrafficSettings Settings;
    Settings.Present =
        Ini.HasAny({"Open", "FrameGap", "Modbus", "MostRows", "MostBytes", "LogFile"});
    Settings.Open = Ini.ReadBool("Open", false);
    Settings.Geometry =
        QByteArray::fromBase64(QByteArray::fromStdString(Ini.ReadString("Geometry", "")));
    // The clamp works on the signed number, before the cast: cast first, -5 would become
    // 4294967291 and end at the upper bound.
    Settings.FrameGapMs = static_cast<uint32_t>(
        std::clamp<int32_t>(Ini.ReadInteger("FrameGap", TTrafficRecorder::DefaultGapMs),
                            TTrafficRecorder::LeastGapMs, TTrafficRecorder::MostGapMs));
    Settings.Modbus = Ini.ReadBool("Modbus", false);
    Settings.ColumnWidths = ReadWidths(Ini.ReadString("Columns", ""));
    Settings.Filter = std::clamp<int32_t>(Ini.ReadInteger("Filter", 0), 0, 3);
    Settings.MostRows = std::clamp<int32_t>(
        Ini.ReadInteger("MostRows", static_cast<int32_t>(TFrameRing::DefaultLimit)),
        static_cast<int32_t>(TFrameRing::LeastLimit), static_cast<int32_t>(TFrameRing::MostLimit));
    // The upper bound is that of the int the setting is held in.
    Settings.MostBytes = std::clamp<int32_t>(
        Ini.ReadInteger("MostBytes", static_cast<int32_t>(TFrameRing::DefaultByteLimit)),
        static_cast<int32_t>(TFrameRing::LeastByteLimit), INT32_MAX);
    Settings.LogFile = Ini.ReadString("LogFile", "");
    return Settings;
}

void SaveTrafficSettings(const std::string& IniFileName, const TTrafficSettings& Settings) {
    TSettingsSection Ini(IniFileName, Section);
    Ini.WriteBool("Open", Settings.Open);
    Ini.WriteString("Geometry", Settings.Geometry.toBase64().toStdString());
    Ini.WriteInteger("FrameGap", static_cast<int32_t>(Settings.FrameGapMs));
    Ini.WriteBool("Modbus", Settings.Modbus);
    Ini.WriteString("Columns", WriteWidths(Settings.ColumnWidths));
    Ini.WriteInteger("Filter", Settings.Filter);
    Ini.WriteInteger("MostRows", Settings.MostRows);
    Ini.WriteInteger("MostBytes", Settings.MostBytes);
    Ini.WriteString("LogFile", Settings.LogFile);
}
