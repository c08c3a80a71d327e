/*
 * Keeps the window's settings as text and whole numbers in one ini section, with the geometry as
 * Base64 and the ticks as 0 or 1, and brings a value read back into the window's range.
 */
#include "SendListSettingsUnit.h"

#include "IniFileUnit.h"
#include "SendListUnit.h"

#include <algorithm>

namespace {

const std::string Section = "SendList";

} // namespace

TSendListSettings LoadSendListSettings(const std::string& IniFileName) {
    const TIniFile Ini(IniFileName);
    TSendListSettings Settings;
    // Serves as the default that stands for an absent key: one key that reads as anything else is
    // enough to set Present.
    const std::string Missing = "\x01";
    for (const char* Key : {"Geometry", "Loop", "Rounds", "WaitAnswer"})
        Settings.Present = Settings.Present || Ini.ReadString(Section, Key, Missing) != Missing;
    Settings.Geometry =
        QByteArray::fromBase64(QByteArray::fromStdString(Ini.ReadString(Section, "Geometry", "")));
    Settings.Loop = Ini.ReadInteger(Section, "Loop", 0) != 0;
    // A Rounds of -5 in the file becomes 0, and one above MostRounds becomes MostRounds.
    Settings.Rounds =
        std::clamp<int32_t>(Ini.ReadInteger(Section, "Rounds", 0), 0, TfrmSendList::MostRounds);
    Settings.WaitAnswer = Ini.ReadInteger(Section, "WaitAnswer", 0) != 0;
    return Settings;
}

void SaveSendListSettings(const std::string& IniFileName, const TSendListSettings& Settings) {
    TIniFile Ini(IniFileName);
    Ini.WriteString(Section, "Geometry", Settings.Geometry.toBase64().toStdString());
    Ini.WriteInteger(Section, "Loop", Settings.Loop ? 1 : 0);
    Ini.WriteInteger(Section, "Rounds", Settings.Rounds);
    Ini.WriteInteger(Section, "WaitAnswer", Settings.WaitAnswer ? 1 : 0);
}
