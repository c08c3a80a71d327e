/*
 * Moves the plot's settings between the ini file and TWaveSettings. Loading brings each number
 * into its valid range or falls back to a default, so a missing or damaged entry does not spoil
 * the others. Saving writes the same keys in the form that loading expects, so a key or number
 * changed on one side must change on the other.
 */
#include "WaveSettingsUnit.h"

#include "IniFileUnit.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

const std::string Section = "Plot";

// The whole text must be one finite number within the store's range: "12abc" and "1e999" both give
// Default.
double ReadDouble(const TIniFile& Ini, const char* Key, double Default) {
    const std::string Text = Ini.ReadString(Section, Key, "");
    double Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size() ||
        !std::isfinite(Value) || std::fabs(Value) > TWaveStore::MostMagnitude)
        return Default;
    return Value;
}

// to_chars writes the shortest text that reads back as the same double, whatever the locale; 32
// characters are enough for it.
std::string WriteDouble(double Value) {
    char Text[32];
    const auto End = std::to_chars(Text, Text + sizeof Text, Value).ptr;
    return std::string(Text, End);
}

} // namespace

TWaveSettings LoadWaveSettings(const std::string& IniFileName) {
    const TIniFile Ini(IniFileName);
    TWaveSettings Settings;
    // A default that saving never writes as Format, so getting it back means the key is absent.
    const std::string Missing = "\x01";
    Settings.Present = Ini.ReadString(Section, "Format", Missing) != Missing;
    Settings.Open = Ini.ReadInteger(Section, "Open", 0) != 0;
    Settings.Geometry =
        QByteArray::fromBase64(QByteArray::fromStdString(Ini.ReadString(Section, "Geometry", "")));
    // Clamping comes before the cast so that the result is a named format: 7 becomes 2, Modbus.
    // The file keeps the enumerator's number, so reordering TWaveFormat would change the meaning
    // of saved files.
    Settings.Format =
        static_cast<TWaveFormat>(std::clamp(Ini.ReadInteger(Section, "Format", 0), 0, 2));
    Settings.Signed = Ini.ReadInteger(Section, "Signed", 0) != 0;
    Settings.Axis =
        Ini.ReadInteger(Section, "Axis", 0) == 1 ? TWaveAxis::Number : TWaveAxis::Seconds;
    // The lower bound 0 is WholeRecord, so a negative span also shows the whole record.
    Settings.SpanSeconds = std::clamp(Ini.ReadInteger(Section, "Span", 10), 0, 3600);
    Settings.AutoY = Ini.ReadInteger(Section, "AutoY", 1) != 0;
    Settings.YMin = ReadDouble(Ini, "YMin", 0);
    Settings.YMax = ReadDouble(Ini, "YMax", 100);
    // Both limits are replaced together: YMin=200 without a YMax meets the default 100 and gives 0
    // to 100.
    if (!(Settings.YMin < Settings.YMax)) {
        Settings.YMin = 0;
        Settings.YMax = 100;
    }
    Settings.MostSets = std::clamp<int32_t>(
        Ini.ReadInteger(Section, "MostSets", static_cast<int32_t>(TWaveStore::DefaultLimit)),
        static_cast<int32_t>(TWaveStore::LeastLimit), static_cast<int32_t>(TWaveStore::MostLimit));
    return Settings;
}

void SaveWaveSettings(const std::string& IniFileName, const TWaveSettings& Settings) {
    TIniFile Ini(IniFileName);
    Ini.WriteInteger(Section, "Open", Settings.Open ? 1 : 0);
    Ini.WriteString(Section, "Geometry", Settings.Geometry.toBase64().toStdString());
    Ini.WriteInteger(Section, "Format", static_cast<int32_t>(Settings.Format));
    Ini.WriteInteger(Section, "Signed", Settings.Signed ? 1 : 0);
    Ini.WriteInteger(Section, "Axis", Settings.Axis == TWaveAxis::Number ? 1 : 0);
    Ini.WriteInteger(Section, "Span", Settings.SpanSeconds);
    Ini.WriteInteger(Section, "AutoY", Settings.AutoY ? 1 : 0);
    Ini.WriteString(Section, "YMin", WriteDouble(Settings.YMin));
    Ini.WriteString(Section, "YMax", WriteDouble(Settings.YMax));
    Ini.WriteInteger(Section, "MostSets", Settings.MostSets);
}
