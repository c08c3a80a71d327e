#pragma once
// One section of Config.ini, as every feature keeps its settings: read with the file's one rule
// (the copy read at the start, or the prepared file while the user's own does not exist; see
// SettingsFileUnit.h) and written into the exit's one save. A feature writes its section only
// once it was used, so HasAny tells a section that was never written from one with defaults.

#include "IniFileUnit.h"

#include <cstdint>
#include <initializer_list>
#include <string>

class TSettingsSection {
public:
    TSettingsSection(const std::string& IniFileName, std::string Section);

    // Whether any of Keys has an entry in the section.
    bool HasAny(std::initializer_list<const char*> Keys) const;

    std::string ReadString(const std::string& Key, const std::string& Default) const;
    int32_t ReadInteger(const std::string& Key, int32_t Default) const;
    // An integer that is not 0 is true.
    bool ReadBool(const std::string& Key, bool Default) const;

    // Raise Exception "Unable to write to <file name>" as TIniFile does.
    void WriteString(const std::string& Key, const std::string& Value);
    void WriteInteger(const std::string& Key, int32_t Value);
    void WriteBool(const std::string& Key, bool Value); // 1 or 0

private:
    TIniFile FFile;
    std::string FSection;
};
