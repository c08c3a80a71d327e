/*
 * Holds an INI file as a document in memory, answers reads from it and writes it back whole. Until
 * Load has run, reads find nothing from disk. Load also picks the document that ReadSource hands
 * to FindValue, and so to the typed reads. Writes change FDocument alone, which Write puts on
 * disk, called by SetValue or by the outermost EndSave.
 */
#include "SettingsFileUnit.h"

#include "SysUtilsUnit.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

namespace {

// The files held, by name; the one made last is the one a TIniFile on the name uses.
std::mutex OpenedLock;
std::map<std::string, std::vector<TSettingsFile*>> OpenedFiles;

} // namespace

TSettingsFile::TSettingsFile(std::string FileName, std::string PreparedFileName)
    : FFileName(std::move(FileName)), FPreparedFileName(std::move(PreparedFileName)) {
    std::lock_guard Lock(OpenedLock);
    OpenedFiles[FFileName].push_back(this);
}

TSettingsFile::~TSettingsFile() {
    std::lock_guard Lock(OpenedLock);
    auto At = OpenedFiles.find(FFileName);
    if (At == OpenedFiles.end())
        return;
    // Erasing by pointer lets files on one name be destroyed in any order. An emptied list goes
    // with its name, so Opened can call back() on whatever list it finds.
    std::erase(At->second, this);
    if (At->second.empty())
        OpenedFiles.erase(At);
}

TSettingsFile* TSettingsFile::Opened(const std::string& FileName) {
    std::lock_guard Lock(OpenedLock);
    auto At = OpenedFiles.find(FileName);
    return At == OpenedFiles.end() ? nullptr : At->second.back();
}

std::string TSettingsFile::ReadString(const std::string& Section, const std::string& Key,
                                      const std::string& Default) const {
    return FindValue(Section, Key).value_or(Default);
}

int32_t TSettingsFile::ReadInteger(const std::string& Section, const std::string& Key,
                                   int32_t Default) const {
    return IniDetail::IntegerOr(FindValue(Section, Key), Default);
}

void TSettingsFile::WriteInteger(const std::string& Section, const std::string& Key,
                                 int32_t Value) {
    SetValue(Section, Key, std::to_string(Value));
}

void TSettingsFile::Load() {
    IniDetail::RemoveStaleTemporaries(FFileName);
    std::string Content;
    const bool Read = IniDetail::ReadFile(FFileName, Content);
    // errno is tested before another call can change it. A file that fails with EACCES, say, is
    // not missing: it sets FUnreadable and the prepared file stays unused.
    const bool Missing = !Read && errno == ENOENT;
    FUnreadable = !Read && !Missing;
    FDocument = TIniDocument(Read ? std::move(Content) : std::string());
    FUsePrepared = Missing && !FPreparedFileName.empty();
    std::string Prepared;
    FPrepared = TIniDocument(
        FUsePrepared && IniDetail::ReadFile(FPreparedFileName, Prepared) ? Prepared : "");
}

// The prepared file stands in only until the first save has made the user's own.
const TIniDocument& TSettingsFile::ReadSource() const {
    return FUsePrepared ? FPrepared : FDocument;
}

std::optional<std::string> TSettingsFile::FindValue(const std::string& Section,
                                                    const std::string& Key) const {
    return ReadSource().FindValue(Section, Key);
}

void TSettingsFile::SetValue(const std::string& Section, const std::string& Key,
                             const std::string& Value) {
    if (FSaveDepth > 0) {
        FDocument.SetValue(Section, Key, Value);
        return;
    }
    // If the write fails, this copy is put back, so that reads do not show a value the file never
    // received.
    const TIniDocument Before = FDocument;
    FDocument.SetValue(Section, Key, Value);
    try {
        Write();
    } catch (...) {
        FDocument = Before;
        throw;
    }
}

void TSettingsFile::BeginSave() {
    ++FSaveDepth;
}

void TSettingsFile::EndSave() {
    // With two saves open, the first EndSave goes from 2 to 1 and returns; the second reaches 0
    // and writes. Without a BeginSave the count stays at 0.
    if (FSaveDepth == 0 || --FSaveDepth > 0)
        return;
    Write();
}

void TSettingsFile::Write() {
    if (!FDocument.Changed())
        return;
    // Only a missing file starts from nothing; one that could not be read must not be replaced.
    std::string Text = FDocument.Text();
    if (FUnreadable || IniDetail::ReplaceFile(FFileName, Text) != 0)
        throw Exception("Unable to write to " + FFileName);
    // Reached only after the replace succeeded, so a failed write leaves the prepared file in use.
    FDocument = TIniDocument(std::move(Text));
    FUsePrepared = false;
}
