/*
 * Binds a TIniFile to one section name, so that callers pass only keys. Each call goes on to FFile
 * with FSection added, and booleans travel through the integer calls as 1 or 0.
 */
#include "SettingsSectionUnit.h"

#include <utility>

TSettingsSection::TSettingsSection(const std::string& IniFileName, std::string Section)
    : FFile(IniFileName), FSection(std::move(Section)) {}

bool TSettingsSection::HasAny(std::initializer_list<const char*> Keys) const {
    // Serves as a default that no ordinary value equals: whatever else comes back, even an empty
    // string, means the key has an entry. An empty list of keys gives false.
    const std::string Missing = "\x01";
    for (const char* Key : Keys)
        if (FFile.ReadString(FSection, Key, Missing) != Missing)
            return true;
    return false;
}

std::string TSettingsSection::ReadString(const std::string& Key, const std::string& Default) const {
    return FFile.ReadString(FSection, Key, Default);
}

int32_t TSettingsSection::ReadInteger(const std::string& Key, int32_t Default) const {
    return FFile.ReadInteger(FSection, Key, Default);
}

bool TSettingsSection::ReadBool(const std::string& Key, bool Default) const {
    return ReadInteger(Key, Default ? 1 : 0) != 0;
}

void TSettingsSection::WriteString(const std::string& Key, const std::string& Value) {
    FFile.WriteString(FSection, Key, Value);
}

void TSettingsSection::WriteInteger(const std::string& Key, int32_t Value) {
    FFile.WriteInteger(FSection, Key, Value);
}

void TSettingsSection::WriteBool(const std::string& Key, bool Value) {
    WriteInteger(Key, Value ? 1 : 0);
}
