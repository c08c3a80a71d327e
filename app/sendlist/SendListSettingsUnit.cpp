#include "SendListSettingsUnit.h"

#include "SendListUnit.h"
#include "SettingsSectionUnit.h"

#include <algorithm>

namespace {

const char* const Section = "SendList";

} // namespace

TSendListSettings LoadSendListSettings(const std::string& IniFileName) {
    const TSettingsSection Ini(IniFileName, Section);
    TSendListSettings Settings;
    Settings.Present = Ini.HasAny({"Geometry", "Loop", "Rounds", "WaitAnswer"});
    Settings.Geometry =
        QByteArray::fromBase64(QByteArray::fromStdString(Ini.ReadString("Geometry", "")));
    Settings.Loop = Ini.ReadBool("Loop", false);
    Settings.Rounds =
        std::clamp<int32_t>(Ini.ReadInteger("Rounds", 0), 0, TfrmSendList::MostRounds);
    Settings.WaitAnswer = Ini.ReadBool("WaitAnswer", false);
    return Settings;
}

void SaveSendListSettings(const std::string& IniFileName, const TSendListSettings& Settings) {
    TSettingsSection Ini(IniFileName, Section);
    Ini.WriteString("Geometry", Settings.Geometry.toBase64().toStdString());
    Ini.WriteBool("Loop", Settings.Loop);
    Ini.WriteInteger("Rounds", Settings.Rounds);
    Ini.WriteBool("WaitAnswer", Settings.WaitAnswer);
}
