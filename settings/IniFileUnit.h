#pragma once
// A small INI file accessor with the reading rules of the classic profile functions: sections
// and keys found without regard to case, blanks around keys and values dropped, a value in
// matching double or single quotes loses them. Every write goes to the file at once, and lines
// it does not change stay byte for byte.
//
// While the program's settings store holds a file (TSettingsFile, SettingsFileUnit.h), a
// TIniFile on that file name reads and writes through it instead: the file is read once, a
// prepared file stands in while the user's own does not exist, and a save writes every section
// in one replace.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(std::string FileName) : FFileName(std::move(FileName)) {}

    const std::string& FileName() const { return FFileName; }

    // The entry's text (at most 2047 bytes), or Default when the entry is missing.
    std::string ReadString(const std::string& Section, const std::string& Key,
                           const std::string& Default) const;
    // Decimal, or hex after "$" or "0x"; blanks before and a sign allowed. Anything else,
    // an empty value or a missing entry gives Default.
    int32_t ReadInteger(const std::string& Section, const std::string& Key, int32_t Default) const;

    // Raise Exception "Unable to write to <file name>" when the file cannot be written; the
    // file then keeps its earlier content.
    void WriteString(const std::string& Section, const std::string& Key, const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Key, int32_t Value);

private:
    std::string FFileName;
};

// The text of an INI file held in memory: read once and indexed, so that finding an entry does
// not read the text again, and written as a whole. Its reading rules are FindValue's, and its
// text after any number of SetValue calls is what the same calls of IniDetail::SetValue, one
// after the other, would have made of the text.
class TIniDocument {
public:
    explicit TIniDocument(std::string Content = {});

    std::optional<std::string> FindValue(const std::string& Section, const std::string& Key) const;
    void SetValue(const std::string& Section, const std::string& Key, const std::string& Value);
    // The text with every value set so far, in one pass over the text it was made from.
    std::string Text() const;
    bool Changed() const { return !FChanges.empty(); }

private:
    struct TChangedSection {
        std::string Name;                                         // as first written
        std::vector<std::pair<std::string, std::string>> Entries; // key as first written, value
        std::unordered_map<std::string, size_t> EntryAt;          // by lower-case key
    };
    // The lines of the first section of a name, after its header; its entries by lower-case
    // key once it has been read.
    struct TSectionBody {
        size_t Begin = 0;
        size_t End = 0;
        bool Indexed = false;
        std::unordered_map<std::string, std::string> Entries;
    };
    std::string FContent;
    mutable std::unordered_map<std::string, TSectionBody> FSections; // by lower-case name
    std::vector<TChangedSection> FChanges;
    std::unordered_map<std::string, size_t> FChangeAt; // by lower-case section
};

// The pieces of TIniFile, reachable by tests.
namespace IniDetail {

constexpr size_t MaxTextLength = 2047;

// Blanks and tabs, which the reading rules drop around keys and values.
bool IsBlank(char C);
std::string_view Trim(std::string_view Text);

// The raw value of Key in the first Section of Content, after the reading rules (blanks,
// quotes, length); nullopt when missing.
std::optional<std::string> FindValue(const std::string& Content, const std::string& Section,
                                     const std::string& Key);
// Content with Key of Section set to Value: the entry's line replaced, or a new line at the end
// of the section, or a new section at the end of the text.
std::string SetValue(const std::string& Content, const std::string& Section, const std::string& Key,
                     const std::string& Value);
bool ReadIniInteger(const std::string& Text, int32_t& Value);
// The integer of an entry's text (ReadIniInteger), or Default when it is missing or no integer.
int32_t IntegerOr(const std::optional<std::string>& Text, int32_t Default);

// Reads a whole file; false when it cannot be read, with errno set.
bool ReadFile(const std::string& Path, std::string& Content);
// Puts Content in Path through a temporary file and a rename, so a failure leaves the old
// file whole. Returns 0 or the errno of the failure.
int ReplaceFile(const std::string& Path, const std::string& Content);
// Rewrites an existing file over its own bytes, for a directory that takes no new files.
// On failure it puts the old bytes back as far as it can. Returns 0 or an errno.
int RewriteInPlace(const std::string& Path, const std::string& OldContent,
                   const std::string& Content);

// ReplaceFile's temporary files for Path (its name, a dot and six characters, beside the file a
// link leads to) that a save cut short left: the effective user's, not changed for StaleAfter
// seconds (a save of another copy of the program may be under way). Returns how many went.
int RemoveStaleTemporaries(const std::string& Path, int StaleAfter = 60);

} // namespace IniDetail
