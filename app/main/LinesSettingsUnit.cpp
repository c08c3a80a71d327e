/*
 * Loads and saves the [Lines] section through TSettingsSection. Loading gives a number outside its
 * list the same default that Defaults() tests for, and Present carries from the load to the save
 * whether the file held one of the five keys.
 */
#include "LinesSettingsUnit.h"

#include "SettingsSectionUnit.h"

#include <algorithm>

namespace {

const char* const Section = "Lines";
constexpr int LastFlow = 2;
constexpr int LastNewLine = 3;

} // namespace

bool TLinesSettings::Defaults() const {
    return Dtr && Rts && Flow == 0 && !Rs485 && NewLine == 0;
}

TLinesSettings LoadLinesSettings(const std::string& IniFileName) {
    const TSettingsSection Ini(IniFileName, Section);
    TLinesSettings Settings;
    Settings.Present = Ini.HasAny({"DTR", "RTS", "Flow", "RS485", "NewLine"});
    Settings.Dtr = Ini.ReadBool("DTR", true);
    Settings.Rts = Ini.ReadBool("RTS", true);
    // A value out of its list reads as the default, as a box takes only its list's entries.
    const int32_t Flow = Ini.ReadInteger("Flow", 0);
    Settings.Flow = Flow >= 0 && Flow <= LastFlow ? Flow : 0;
    Settings.Rs485 = Ini.ReadBool("RS485", false);
    const int32_t NewLine = Ini.ReadInteger("NewLine", 0);
    Settings.NewLine = NewLine >= 0 && NewLine <= LastNewLine ? NewLine : 0;
    return Settings;
}

void SaveLinesSettings(const std::string& IniFileName, const TLinesSettings& Settings) {
    // Both conditions are needed: once the file has the section, values set back to their defaults
    // must still be written, or the old ones would come back at the next load.
    if (!Settings.Present && Settings.Defaults())
        return;
    TSettingsSection Ini(IniFileName, Section);
    Ini.WriteBool("DTR", Settings.Dtr);
    Ini.WriteBool("RTS", Settings.Rts);
    Ini.WriteInteger("Flow", Settings.Flow);
    Ini.WriteBool("RS485", Settings.Rs485);
    Ini.WriteInteger("NewLine", Settings.NewLine);
}
