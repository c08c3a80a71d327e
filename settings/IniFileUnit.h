#pragma once
// A small INI file accessor with the reading rules of the classic profile functions: sections
// and keys found without regard to case, blanks around keys and values dropped, a value in
// matching double or single quotes loses them. Every write goes to the file at once, and lines
// it does not change stay byte for byte.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Reads a whole file; false when it cannot be read, with errno set.
bool ReadFile(const std::string& Path, std::string& Content);
// Puts Content in Path through a temporary file and a rename, so a failure leaves the old
// file whole. Returns 0 or the errno of the failure.
int ReplaceFile(const std::string& Path, const std::string& Content);
// Rewrites an existing file over its own bytes, for a directory that takes no new files.
// On failure it puts the old bytes back as far as it can. Returns 0 or an errno.
int RewriteInPlace(const std::string& Path, const std::string& OldContent,
                   const std::string& Content);

} // namespace IniDetail
