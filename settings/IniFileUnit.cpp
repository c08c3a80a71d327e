/*
 * Finds and changes entries in INI text while leaving the other lines alone, and reads and
 * replaces the files that hold it. SplitLines and Parse give the view of lines, sections and
 * entries that FindValue and SetValue share with TIniDocument, which keeps its text unchanged,
 * collects writes beside it and merges them in Text. Only the first section of a name and the
 * first entry of a key in it count, and names match without regard to ASCII case. TIniFile turns
 * to an opened TSettingsFile when there is one; otherwise it reads the file at each call and
 * writes it back whole through ReplaceFile.
 */
#include "IniFileUnit.h"

#include "SettingsFileUnit.h"
#include "SysUtilsUnit.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace IniDetail {

bool IsBlank(char C) {
    return C == ' ' || C == '\t';
}

std::string_view Trim(std::string_view Text) {
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

namespace {

// Folds A to Z only; other bytes must be equal. Lower has to fold the same letters, or
// TIniDocument, which looks names up in lower case, would find other entries than FindValue.
bool SameName(std::string_view A, std::string_view B) {
    if (A.size() != B.size())
        return false;
    for (size_t I = 0; I < A.size(); ++I) {
        char X = A[I], Y = B[I];
        if (X >= 'A' && X <= 'Z')
            X = static_cast<char>(X - 'A' + 'a');
        if (Y >= 'A' && Y <= 'Z')
            Y = static_cast<char>(Y - 'A' + 'a');
        if (X != Y)
            return false;
    }
    return true;
}

std::string Lower(std::string_view Name) {
    std::string Result(Name);
    for (char& C : Result)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Result;
}

bool IsQuote(char C) {
    return C == '"' || C == '\'';
}

// One line of the file: its text and the line ending after it ("", "\n" or "\r\n").
struct Line {
    // Offset into the text that was split; a Line means nothing with another text. The three
    // numbers added up give the start of the next line.
    size_t Start;
    size_t TextLength;
    size_t EndLength;
};

enum class LineKind { Other, Section, Entry };

struct ParsedLine {
    LineKind Kind = LineKind::Other;
    std::string_view Name;  // section name or key, trimmed
    std::string_view Value; // entry value, raw
};

const std::string_view Bom = "\xEF\xBB\xBF";

// A byte order mark counts only at the file's start (FileStart); anywhere else it belongs to its
// line, as the writer sees it.
std::vector<Line> SplitLines(std::string_view Content, bool FileStart = true) {
    std::vector<Line> Lines;
    // The mark is left outside the first line, so that Parse sees a "[" at its front; code that
    // rebuilds the text must copy the bytes before that line.
    size_t Start = FileStart && Content.substr(0, Bom.size()) == Bom ? Bom.size() : 0;
    while (Start < Content.size()) {
        size_t Feed = Content.find('\n', Start);
        if (Feed == std::string_view::npos) {
            Lines.push_back({Start, Content.size() - Start, 0});
            break;
        }
        // For "a\r\nb" the lines are {0, 1, 2} and {3, 1, 0}. The test Feed > Start keeps the look
        // back inside the line, and off the front of a text that begins with a line feed.
        size_t TextEnd = (Feed > Start && Content[Feed - 1] == '\r') ? Feed - 1 : Feed;
        Lines.push_back({Start, TextEnd - Start, Feed + 1 - TextEnd});
        Start = Feed + 1;
    }
    return Lines;
}

ParsedLine Parse(std::string_view Content, const Line& L) {
    std::string_view Text = Trim(Content.substr(L.Start, L.TextLength));
    ParsedLine Result;
    if (!Text.empty() && Text.front() == '[') {
        // Without a "]" the line is no header and goes on to the test for "=", so "[a=1" is an
        // entry named "[a". Text after the "]" is ignored.
        size_t Close = Text.find(']');
        if (Close != std::string_view::npos) {
            Result.Kind = LineKind::Section;
            Result.Name = Trim(Text.substr(1, Close - 1));
            return Result;
        }
    }
    // The first "=" divides: "a = b=c" gives the name "a" and the value " b=c", whose blank
    // Unquote removes later. A line such as ";a=1" also counts as an entry, with the name ";a".
    size_t Equals = Text.find('=');
    if (Equals != std::string_view::npos) {
        Result.Kind = LineKind::Entry;
        Result.Name = Trim(Text.substr(0, Equals));
        Result.Value = Text.substr(Equals + 1);
    }
    return Result;
}

// Where a section's lines are: its header and the lines up to the next header.
struct SectionSpan {
    bool Found = false;
    size_t Header = 0;
    size_t End = 0; // one past its last line
};

// The span ends at the next header whatever its name, even the same one. Without a match Found is
// false and Header must not be used.
SectionSpan FindSection(std::string_view Content, const std::vector<Line>& Lines,
                        std::string_view Section) {
    SectionSpan Span;
    for (size_t I = 0; I < Lines.size(); ++I) {
        ParsedLine P = Parse(Content, Lines[I]);
        if (P.Kind != LineKind::Section)
            continue;
        if (Span.Found) {
            Span.End = I;
            return Span;
        }
        if (SameName(P.Name, Section)) {
            Span.Found = true;
            Span.Header = I;
        }
    }
    Span.End = Lines.size();
    return Span;
}

std::string Unquote(std::string_view Value) {
    Value = Trim(Value);
    // Only one pair is taken off, so quotes or blanks within it survive; the size test keeps a
    // lone quote from being its own pair. The length limit applies after that.
    if (Value.size() >= 2 && IsQuote(Value.front()) && Value.back() == Value.front())
        Value = Value.substr(1, Value.size() - 2);
    return std::string(Value.substr(0, MaxTextLength));
}

// A value that reading would change (blanks at its ends, matching quotes around it) is
// written in double quotes so that it reads back as it was. A line break would end the
// entry and start lines of its own, so it is written as a blank.
std::string QuoteForWriting(std::string Value) {
    for (char& C : Value)
        if (C == '\r' || C == '\n')
            C = ' ';
    // Looked at after the line breaks became blanks, since a value ending in one now ends in a
    // blank: "a\n" is written as "a " with the quotes. A value 'a' that has its own quotes becomes
    // "'a'", from which Unquote takes the outer pair.
    bool Changes = !Value.empty() && (IsBlank(Value.front()) || IsBlank(Value.back()));
    Changes =
        Changes || (Value.size() >= 2 && IsQuote(Value.front()) && Value.back() == Value.front());
    return Changes ? "\"" + Value + "\"" : Value;
}

// The first line feed decides for all added lines; a text without one gets "\n".
std::string LineEndingOf(std::string_view Content) {
    size_t Feed = Content.find('\n');
    if (Feed != std::string_view::npos && Feed > 0 && Content[Feed - 1] == '\r')
        return "\r\n";
    return "\n";
}

// Returns 0 or the errno. A partial write goes on behind the bytes written. The offset is passed
// with each write, so RewriteInPlace can start again from 0 on the same descriptor; old bytes
// beyond the new ones are not cut off here.
int WriteAll(int Fd, std::string_view Bytes, off_t Offset) {
    while (!Bytes.empty()) {
        ssize_t Written = ::pwrite(Fd, Bytes.data(), Bytes.size(), Offset);
        if (Written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        Bytes.remove_prefix(static_cast<size_t>(Written));
        Offset += Written;
    }
    return 0;
}

int CloseChecked(int Fd, int Error) {
    // The descriptor is closed even after an error, and the earlier error is the one returned. A
    // failed close counts, as some file systems report a failed write only then.
    int CloseResult = ::close(Fd);
    if (Error == 0 && CloseResult != 0)
        return errno;
    return Error;
}

int CreateNewFile(const std::string& Path, const std::string& Content) {
    // O_EXCL makes this fail with EEXIST when the file came into being after ReplaceFile found
    // none, instead of writing over it.
    int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (Fd < 0)
        return errno;
    int Error = WriteAll(Fd, Content, 0);
    if (Error == 0 && ::fsync(Fd) != 0)
        Error = errno;
    Error = CloseChecked(Fd, Error);
    if (Error != 0)
        ::unlink(Path.c_str());
    return Error;
}

// The file that a write must change: the target of a symbolic link, so that the link stays.
std::string ResolvedTarget(const std::string& Path) {
    char Resolved[PATH_MAX];
    // realpath fails for a file that does not exist yet; the path itself is then the one to
    // create.
    if (::realpath(Path.c_str(), Resolved))
        return Resolved;
    return Path;
}

} // namespace

// An entry with an empty value gives "", not nullopt, so callers can tell it from a missing one.
std::optional<std::string> FindValue(const std::string& Content, const std::string& Section,
                                     const std::string& Key) {
    const std::vector<Line> Lines = SplitLines(Content);
    const SectionSpan Span = FindSection(Content, Lines, Section);
    if (!Span.Found)
        return std::nullopt;
    for (size_t I = Span.Header + 1; I < Span.End; ++I) {
        ParsedLine P = Parse(Content, Lines[I]);
        if (P.Kind == LineKind::Entry && SameName(P.Name, Key))
            return Unquote(P.Value);
    }
    return std::nullopt;
}

std::string SetValue(const std::string& Content, const std::string& Section, const std::string& Key,
                     const std::string& Value) {
    const std::string Eol = LineEndingOf(Content);
    const std::string Written = QuoteForWriting(Value);
    const std::vector<Line> Lines = SplitLines(Content);
    const SectionSpan Span = FindSection(Content, Lines, Section);

    if (!Span.Found) {
        std::string Result = Content;
        if (!Result.empty() && Result.back() != '\n')
            Result += Eol;
        return Result + "[" + Section + "]" + Eol + Key + "=" + Written + Eol;
    }

    // Starting at the header puts the first entry of an empty section right below it. Otherwise
    // the new entry follows the last one, ahead of blank lines that part the section from the
    // next.
    size_t InsertAfter = Span.Header;
    for (size_t I = Span.Header + 1; I < Span.End; ++I) {
        ParsedLine P = Parse(Content, Lines[I]);
        if (P.Kind != LineKind::Entry)
            continue;
        if (SameName(P.Name, Key)) {
            // The key keeps the spelling the file gives it.
            std::string Result = Content.substr(0, Lines[I].Start);
            // The line is built anew from its start, which drops blanks before the key and around
            // the "="; its line ending is kept.
            Result += std::string(P.Name) + "=" + Written;
            Result += Content.substr(Lines[I].Start + Lines[I].TextLength);
            return Result;
        }
        InsertAfter = I;
    }

    const Line& After = Lines[InsertAfter];
    const size_t Cut = After.Start + After.TextLength + After.EndLength;
    std::string Result = Content.substr(0, Cut);
    // A last line without a line ending needs one first: "[A]\nx=1" with y=2 becomes
    // "[A]\nx=1\ny=2\n", not "x=1y=2".
    if (After.EndLength == 0)
        Result += Eol;
    Result += Key + "=" + Written + Eol;
    Result += Content.substr(Cut);
    return Result;
}

bool ReadIniInteger(const std::string& Text, int32_t& Value) {
    // StrToInt also takes a bare "x" as a hex prefix; an INI integer does not.
    std::string_view Rest = Trim(Text);
    if (!Rest.empty() && (Rest.front() == '+' || Rest.front() == '-'))
        Rest.remove_prefix(1);
    if (!Rest.empty() && (Rest.front() == 'x' || Rest.front() == 'X'))
        return false;
    return TryStrToInt(Text, Value);
}

int32_t IntegerOr(const std::optional<std::string>& Text, int32_t Default) {
    int32_t Value = 0;
    return Text && ReadIniInteger(*Text, Value) ? Value : Default;
}

// On failure Content keeps its old value and errno tells the reason; WriteString and
// CsvTable::LoadFile depend on that errno.
bool ReadFile(const std::string& Path, std::string& Content) {
    int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    std::string Result;
    char Buffer[8192];
    while (true) {
        ssize_t Got = ::read(Fd, Buffer, sizeof(Buffer));
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0) {
            // close may change errno, which the caller reads.
            int Error = errno;
            ::close(Fd);
            errno = Error;
            return false;
        }
        if (Got == 0)
            break;
        Result.append(Buffer, static_cast<size_t>(Got));
    }
    ::close(Fd);
    Content = std::move(Result);
    return true;
}

// Returns 0 or an errno. For an existing file the content goes to a temporary file in the same
// folder, as rename cannot cross file systems, and takes the name only when complete: a reader
// finds the old text or the new one, not a mixture. The way through RewriteInPlace lacks this.
int ReplaceFile(const std::string& Path, const std::string& Content) {
    const std::string Target = ResolvedTarget(Path);
    struct stat Old;
    if (::stat(Target.c_str(), &Old) != 0) {
        if (errno != ENOENT)
            return errno;
        return CreateNewFile(Target, Content);
    }
    if (!S_ISREG(Old.st_mode))
        return S_ISDIR(Old.st_mode) ? EISDIR : EINVAL;
    // A rename would replace even a file its owner made read-only: honour the file's mode.
    if (::access(Target.c_str(), W_OK) != 0)
        return errno;

    // RemoveStaleTemporaries knows these files by the dot and six letters or digits; the two must
    // change together.
    std::string TempName = Target + ".XXXXXX";
    int Fd = ::mkostemp(TempName.data(), O_CLOEXEC);
    if (Fd < 0) {
        // A directory that takes no new files may still hold a writable file.
        if (errno == EACCES || errno == EPERM) {
            std::string OldContent;
            if (!ReadFile(Target, OldContent))
                return errno;
            return RewriteInPlace(Target, OldContent, Content);
        }
        return errno;
    }
    // The new file takes the old one's mode and, where allowed, its owner. An owner change
    // refused to an ordinary user is expected: the file is then simply the user's own.
    int Error = ::fchmod(Fd, Old.st_mode & 07777) == 0 ? 0 : errno;
    if (Error == 0 && ::fchown(Fd, Old.st_uid, Old.st_gid) != 0) {
        // deliberately ignored, see above
    }
    if (Error == 0)
        Error = WriteAll(Fd, Content, 0);
    // Synced before the rename: otherwise a crash could leave the name on a file whose bytes never
    // reached the disk.
    if (Error == 0 && ::fsync(Fd) != 0)
        Error = errno;
    Error = CloseChecked(Fd, Error);
    if (Error == 0 && ::rename(TempName.c_str(), Target.c_str()) != 0)
        Error = errno;
    if (Error != 0)
        ::unlink(TempName.c_str());
    return Error;
}

int RewriteInPlace(const std::string& Path, const std::string& OldContent,
                   const std::string& Content) {
    int Fd = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC);
    if (Fd < 0)
        return errno;
    int Error = WriteAll(Fd, Content, 0);
    // Cuts off the rest of a longer old text: 10 bytes replaced by 6 leave 4 to remove.
    if (Error == 0 && ::ftruncate(Fd, static_cast<off_t>(Content.size())) != 0)
        Error = errno;
    if (Error == 0 && ::fsync(Fd) != 0)
        Error = errno;
    if (Error != 0) {
        // Best effort: the old bytes fit where they were, since the file held them before.
        if (WriteAll(Fd, OldContent, 0) == 0 &&
            ::ftruncate(Fd, static_cast<off_t>(OldContent.size())) == 0) {
            ::fsync(Fd);
        }
    }
    // The first error is returned even when the old text was put back, so the caller knows that
    // the new one was not saved.
    return CloseChecked(Fd, Error);
}

// Returns how many files were removed; a folder that cannot be listed gives 0. StaleAfter is an
// age in seconds, which spares the fresh file of a save still running in another process.
int RemoveStaleTemporaries(const std::string& Path, int StaleAfter) {
    const std::string Target = ResolvedTarget(Path);
    const size_t Slash = Target.rfind('/');
    const std::string Folder = Slash == std::string::npos ? "." : Target.substr(0, Slash + 1);
    const std::string Prefix =
        (Slash == std::string::npos ? Target : Target.substr(Slash + 1)) + ".";
    DIR* Listing = ::opendir(Folder.c_str());
    if (Listing == nullptr)
        return 0;
    auto IsTemporaryName = [&Prefix](std::string_view Name) {
        // For "Config.ini" the name "Config.ini.a1B2c3" matches; "Config.ini.bad" is too short and
        // stays.
        if (Name.size() != Prefix.size() + 6 || Name.substr(0, Prefix.size()) != Prefix)
            return false;
        for (char C : Name.substr(Prefix.size()))
            if (!((C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z')))
                return false;
        return true;
    };
    const time_t Now = ::time(nullptr);
    int Removed = 0;
    while (const dirent* Entry = ::readdir(Listing)) {
        if (!IsTemporaryName(Entry->d_name))
            continue;
        const std::string Name = (Slash == std::string::npos ? "" : Folder) + Entry->d_name;
        struct stat Info;
        // lstat does not follow links, so a link with a matching name is skipped, as are files of
        // other users.
        if (::lstat(Name.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode) ||
            Info.st_uid != ::geteuid() || Now - Info.st_mtime < StaleAfter)
            continue;
        if (::unlink(Name.c_str()) == 0)
            ++Removed;
    }
    ::closedir(Listing);
    return Removed;
}

} // namespace IniDetail

// Only where each section's lines are is found here; a section's entries are indexed when it is
// first read, so that a huge section nobody reads costs no more than its bytes.
TIniDocument::TIniDocument(std::string Content) : FContent(std::move(Content)) {
    using namespace IniDetail;
    TSectionBody* Current = nullptr;
    for (const Line& L : SplitLines(FContent)) {
        const ParsedLine P = Parse(FContent, L);
        if (P.Kind != LineKind::Section)
            continue;
        // Any header closes the section before it, also one whose name repeats an earlier section;
        // the lines below such a repeat belong to no section.
        if (Current != nullptr)
            Current->End = L.Start;
        // Only the first section of a name is read; a later one of the same name is not.
        auto [At, First] = FSections.try_emplace(Lower(P.Name));
        Current = First ? &At->second : nullptr;
        if (Current != nullptr)
            Current->Begin = Current->End = L.Start + L.TextLength + L.EndLength;
    }
    if (Current != nullptr)
        Current->End = FContent.size();
}

std::optional<std::string> TIniDocument::FindValue(const std::string& Section,
                                                   const std::string& Key) const {
    using namespace IniDetail;
    const std::string SectionName = Lower(Section);
    const std::string KeyName = Lower(Key);
    if (auto Changed = FChangeAt.find(SectionName); Changed != FChangeAt.end()) {
        const TChangedSection& Entries = FChanges[Changed->second];
        if (auto Entry = Entries.EntryAt.find(KeyName); Entry != Entries.EntryAt.end()) {
            // What the written line will read back as.
            std::string Value = Entries.Entries[Entry->second].second;
            // QuoteForWriting and Unquote cancel out, so only the line breaks and the length limit
            // change the value.
            for (char& C : Value)
                if (C == '\r' || C == '\n')
                    C = ' ';
            return Value.substr(0, MaxTextLength);
        }
    }
    const auto At = FSections.find(SectionName);
    if (At == FSections.end())
        return std::nullopt;
    TSectionBody& Body = At->second;
    // The index is built inside a const method, so threads sharing a document need a lock even for
    // reads.
    if (!Body.Indexed) {
        const std::string_view Lines =
            std::string_view(FContent).substr(Body.Begin, Body.End - Body.Begin);
        // The offsets count from Begin here, and a byte order mark is not skipped as this is not
        // the file's start. try_emplace keeps the first of two equal keys, as IniDetail::FindValue
        // does.
        for (const Line& L : SplitLines(Lines, false)) {
            const ParsedLine P = Parse(Lines, L);
            if (P.Kind == LineKind::Entry)
                Body.Entries.try_emplace(Lower(P.Name), Unquote(P.Value));
        }
        Body.Indexed = true;
    }
    const auto Entry = Body.Entries.find(KeyName);
    if (Entry == Body.Entries.end())
        return std::nullopt;
    return Entry->second;
}

void TIniDocument::SetValue(const std::string& Section, const std::string& Key,
                            const std::string& Value) {
    // FChangeAt leads from the lower-case name to an index in FChanges, which keeps the order and
    // spelling of the first writes. The index offered is the size before the push below, so the
    // two steps belong together.
    auto [At, New] = FChangeAt.try_emplace(IniDetail::Lower(Section), FChanges.size());
    if (New)
        FChanges.push_back({Section, {}, {}});
    TChangedSection& Changed = FChanges[At->second];
    // Writing "A" and then "a" leaves one entry, spelled "A", with the later value.
    auto [EntryAt, NewKey] =
        Changed.EntryAt.try_emplace(IniDetail::Lower(Key), Changed.Entries.size());
    if (NewKey)
        Changed.Entries.emplace_back(Key, Value);
    else
        Changed.Entries[EntryAt->second].second = Value;
}

// As SetValue one write after the other: an entry that exists is replaced in its line (its key
// keeps the file's spelling), a new one goes after the last entry of its section, and a section
// the text lacks comes at the end, in the order of the first writes.
std::string TIniDocument::Text() const {
    using namespace IniDetail;
    if (FChanges.empty())
        return FContent;
    const std::string Eol = LineEndingOf(FContent);
    const std::vector<Line> Lines = SplitLines(FContent);
    // For each line: the change that replaces it, or the changed section whose new entries
    // follow it.
    std::unordered_map<size_t, std::string> Replaced;
    std::unordered_map<size_t, const TChangedSection*> InsertAfter;
    // Marks the changed sections whose header the text has; the others are added at the end.
    std::vector<bool> Placed(FChanges.size(), false);
    std::vector<std::vector<bool>> Written(FChanges.size());
    for (size_t C = 0; C < FChanges.size(); ++C)
        Written[C].assign(FChanges[C].Entries.size(), false);

    std::unordered_map<std::string, bool> SeenSection;
    const TChangedSection* Current = nullptr;
    size_t CurrentIndex = 0;
    size_t LastEntry = 0;
    // Registers the section even when all its entries replaced lines; the second pass then finds
    // nothing left to insert.
    auto CloseSection = [&] {
        if (Current != nullptr)
            InsertAfter[LastEntry] = Current;
        Current = nullptr;
    };
    for (size_t I = 0; I < Lines.size(); ++I) {
        const ParsedLine P = Parse(FContent, Lines[I]);
        if (P.Kind == LineKind::Section) {
            CloseSection();
            const std::string Name = Lower(P.Name);
            if (!SeenSection.try_emplace(Name, true).second)
                continue; // a later section of the same name is never written
            if (auto At = FChangeAt.find(Name); At != FChangeAt.end()) {
                CurrentIndex = At->second;
                Current = &FChanges[CurrentIndex];
                Placed[CurrentIndex] = true;
                LastEntry = I;
            }
        } else if (P.Kind == LineKind::Entry && Current != nullptr) {
            LastEntry = I;
            auto Entry = Current->EntryAt.find(Lower(P.Name));
            // Only the first line of a key is replaced, the one that reading takes; a repeat stays
            // as it is.
            if (Entry != Current->EntryAt.end() && !Written[CurrentIndex][Entry->second]) {
                Written[CurrentIndex][Entry->second] = true;
                Replaced[I] = std::string(P.Name) + "=" +
                              QuoteForWriting(Current->Entries[Entry->second].second);
            }
        }
    }
    CloseSection();

    // With x=2 and y=3 set in A and z=4 in B, "[A]\nx=1\n" becomes "[A]\nx=2\ny=3\n[B]\nz=4\n".
    std::string Result;
    Result.reserve(FContent.size() + 64 * FChanges.size());
    // Copies a byte order mark, which lies before the first line.
    Result.append(FContent, 0, Lines.empty() ? FContent.size() : Lines.front().Start);
    for (size_t I = 0; I < Lines.size(); ++I) {
        const Line& L = Lines[I];
        if (auto At = Replaced.find(I); At != Replaced.end())
            Result += At->second;
        else
            Result.append(FContent, L.Start, L.TextLength);
        Result.append(FContent, L.Start + L.TextLength, L.EndLength);
        if (auto At = InsertAfter.find(I); At != InsertAfter.end()) {
            const size_t C = static_cast<size_t>(At->second - FChanges.data());
            bool First = true;
            for (size_t E = 0; E < At->second->Entries.size(); ++E) {
                if (Written[C][E])
                    continue;
                // Only the last line can lack a line ending, and only the first entry needs it
                // added, as each entry brings its own.
                if (First && L.EndLength == 0)
                    Result += Eol;
                First = false;
                Result += At->second->Entries[E].first + "=" +
                          QuoteForWriting(At->second->Entries[E].second) + Eol;
            }
        }
    }
    for (size_t C = 0; C < FChanges.size(); ++C) {
        if (Placed[C])
            continue;
        if (!Result.empty() && Result.back() != '\n')
            Result += Eol;
        Result += "[" + FChanges[C].Name + "]" + Eol;
        for (const auto& [Key, Value] : FChanges[C].Entries)
            Result += Key + "=" + QuoteForWriting(Value) + Eol;
    }
    return Result;
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Key,
                                 const std::string& Default) const {
    if (const TSettingsFile* Held = TSettingsFile::Opened(FFileName))
        return Held->FindValue(Section, Key).value_or(Default);
    std::string Content;
    if (!IniDetail::ReadFile(FFileName, Content))
        return Default;
    // Default stands in for a missing section or key, not for an empty value.
    return IniDetail::FindValue(Content, Section, Key).value_or(Default);
}

int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Key,
                              int32_t Default) const {
    if (const TSettingsFile* Held = TSettingsFile::Opened(FFileName))
        return Held->ReadInteger(Section, Key, Default);
    std::string Content;
    if (!IniDetail::ReadFile(FFileName, Content))
        return Default;
    return IniDetail::IntegerOr(IniDetail::FindValue(Content, Section, Key), Default);
}

void TIniFile::WriteString(const std::string& Section, const std::string& Key,
                           const std::string& Value) {
    if (TSettingsFile* Held = TSettingsFile::Opened(FFileName)) {
        // Nothing is written to disk by this method here; the value is handed to the opened file.
        Held->SetValue(Section, Key, Value);
        return;
    }
    std::string Content;
    // Only a missing file starts from nothing; one that cannot be read must not be replaced.
    if (!IniDetail::ReadFile(FFileName, Content) && errno != ENOENT)
        throw Exception("Unable to write to " + FFileName);
    if (IniDetail::ReplaceFile(FFileName, IniDetail::SetValue(Content, Section, Key, Value)) != 0)
        throw Exception("Unable to write to " + FFileName);
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Key, int32_t Value) {
    WriteString(Section, Key, std::to_string(Value));
}
