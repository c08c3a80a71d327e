/*
 * Loads the [Lines] settings from an ini file into a TLinesSettings, forcing the two list indexes
 * into range, and saves them back. The Present flag set by the load must reach the save, where it
 * decides with Defaults() whether the file is touched.
 */
#include "LinesSettingsUnit.h"

#include "IniFileUnit.h"

#include <algorithm>

namespace {

const std::string Section = "Lines";
constexpr int LastFlow = 2;
constexpr int LastNewLine = 3;

} // namespace

bool TLinesSettings::Defaults() const {
    return Dtr && Rts && Flow == 0 && !Rs485 && NewLine == 0;
}

TLinesSettings LoadLinesSettings(const std::string& IniFileName) {
    const TIniFile Ini(IniFileName);
    TLinesSettings Settings;
    // As the default, this marks a missing key; one key found out of the five sets Present.
    const std::string Missing = "\x01";
    for (const char* Key : {"DTR", "RTS", "Flow", "RS485", "NewLine"})
        Settings.Present = Settings.Present || Ini.ReadString(Section, Key, Missing) != Missing;
    Settings.Dtr = Ini.ReadInteger(Section, "DTR", 1) != 0;
    Settings.Rts = Ini.ReadInteger(Section, "RTS", 1) != 0;
    // A value out of its list reads as the default, as a box takes only its list's entries.
    const int32_t Flow = Ini.ReadInteger(Section, "Flow", 0);
    Settings.Flow = Flow >= 0 && Flow <= LastFlow ? Flow : 0;
    Settings.Rs485 = Ini.ReadInteger(Section, "RS485", 0) != 0;
    const int32_t NewLine = Ini.ReadInteger(Section, "NewLine", 0);
    Settings.NewLine = NewLine >= 0 && NewLine <= LastNewLine ? NewLine : 0;
    return Settings;
}

void SaveLinesSettings(const std::string& IniFileName, const TLinesSettings& Settings) {
    // A section the file already had is rewritten even when everything is back at its default, or
    // an old DTR=0 would be loaded again next time.
    if (!Settings.Present && Settings.Defaults())
        return;
    TIniFile Ini(IniFileName);
    Ini.WriteInteger(Section, "DTR", Settings.Dtr ? 1 : 0);
    Ini.WriteInteger(Section, "RTS", Settings.Rts ? 1 : 0);
    Ini.WriteInteger(Section, "Flow", Settings.Flow);
    Ini.WriteInteger(Section, "RS485", Settings.Rs485 ? 1 : 0);
    Ini.WriteInteger(Section, "NewLine", Settings.NewLine);
}
