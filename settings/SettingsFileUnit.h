#pragma once
// The settings file as the program holds it while it runs: read once at the start, every
// section read from that copy in memory, and written back whole in one atomic replace. While
// the user's own file does not exist, a prepared file (a lab's Config.ini beside an installed
// program) is what every section reads; it is never written.
//
// Every section goes through it: TIniFile on the same file name finds it (Opened), so that a
// section written with TIniFile or TSettingsSection follows the same rules. A write outside a
// save goes to the file at once; during a save (BeginSave .. EndSave) the writes are kept and
// EndSave writes them all in one replace.

#include "IniFileUnit.h"

#include <cstdint>
#include <optional>
#include <string>

class TSettingsFile {
public:
    // Registers the file under FileName for TIniFile; reads nothing yet.
    TSettingsFile(std::string FileName, std::string PreparedFileName = {});
    ~TSettingsFile();
    TSettingsFile(const TSettingsFile&) = delete;
    TSettingsFile& operator=(const TSettingsFile&) = delete;

    // Reads the file, or the prepared one while it does not exist, and removes the temporary
    // files a cut-short save of it left. A file that exists but cannot be read reads as empty
    // and is never replaced.
    void Load();

    const std::string& FileName() const { return FFileName; }
    std::optional<std::string> FindValue(const std::string& Section, const std::string& Key) const;
    // Raises Exception "Unable to write to <file name>" when the file cannot be written (at once
    // outside a save); the file then keeps its earlier content.
    void SetValue(const std::string& Section, const std::string& Key, const std::string& Value);
    // TIniFile's reading and writing of text and integers, on this file.
    std::string ReadString(const std::string& Section, const std::string& Key,
                           const std::string& Default) const;
    int32_t ReadInteger(const std::string& Section, const std::string& Key, int32_t Default) const;
    void WriteInteger(const std::string& Section, const std::string& Key, int32_t Value);

    // Saves nest; the outermost EndSave writes, and raises Exception as SetValue does. A save
    // with nothing changed writes nothing.
    void BeginSave();
    void EndSave();

    // The file held under FileName, or nullptr.
    static TSettingsFile* Opened(const std::string& FileName);

private:
    void Write();
    const TIniDocument& ReadSource() const;

    std::string FFileName;
    std::string FPreparedFileName;
    TIniDocument FDocument;
    TIniDocument FPrepared;
    bool FUsePrepared = false; // the user's file did not exist, and nothing has been saved yet
    bool FUnreadable = false;  // the file exists but could not be read: it is never replaced
    int FSaveDepth = 0;
};
