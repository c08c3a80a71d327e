#pragma once
// The CSV (RFC 4180) tables the program keeps beside Config.ini (the send list, the reply
// rules): UTF-8, a header row naming the columns, one item a line. Reading takes the columns by
// their names, in any order, and tells the line and what is wrong in the window's language.
// Texts given and returned here are UTF-8 unless they say GBK.

#include "SendItemUnit.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CsvTable {

// A field that a reader would take differently unquoted is quoted, with its quotes doubled.
std::string Field(std::string_view Text);

// One record of the file and the line it starts on.
struct TRecord {
    size_t Line = 0;
    std::vector<std::string> Fields;
};

// Where each of the table's columns stands in the records; none for a column left out.
using TColumnPlaces = std::vector<std::optional<size_t>>;

// Raises Exception (GBK) "第<Line>行：<What>".
[[noreturn]] void Fail(size_t Line, const std::string& What);

// The header row for ColumnNames, with its line break.
std::string Header(const std::vector<std::string_view>& ColumnNames);

// Reads a file's text (UTF-8, or code page 936 when it is not valid UTF-8): the header, then
// Row for every record that is not blank, with its fields counted against the header's. More
// than MostRows records are an error. An empty file has no rows.
void Read(std::string_view FileText, const std::vector<std::string_view>& ColumnNames,
          size_t MostRows, const std::function<void(const TRecord&, const TColumnPlaces&)>& Row);

// The field of Column in Record, or null where the file has no such column.
const std::string* FieldOf(const TRecord& Record, const TColumnPlaces& Places, size_t Column);

// Field readers: each raises Fail with the column's name for a value it does not take.
bool ReadFlag(const TRecord& Record, std::string_view ColumnName, std::string_view Text);
TSendCheck ReadCheck(const TRecord& Record, std::string_view Text);
// A decimal integer from 0 to Most (at most seven digits); otherwise Fail with the text Source
// of the translation context Context, its %1 being Most.
int32_t ReadInteger(const TRecord& Record, std::string_view Text, int32_t Most, const char* Context,
                    const char* Source);

// Reads FileName and gives its text to Parse. Raises Exception "<FileName>：<reason>" when it
// cannot be read or parsed.
void LoadFile(const std::string& FileName, const std::function<void(std::string_view)>& Parse);
// Writes FileName whole or not at all. Raises Exception "Unable to write to <FileName>".
void SaveFile(const std::string& FileName, const std::string& Text);

// The table's file beside the settings file: IniFileName's folder, and its name without the
// extension followed by Extension (Config.ini and ".sendlist.csv" give Config.sendlist.csv).
std::string FileNameBeside(const std::string& IniFileName, std::string_view Extension);

// False only when FileName is known not to exist (a file that cannot be looked at is read, so
// that the reason is told).
bool FileExists(const std::string& FileName);
// Renames FileName to FileName.bad. Raises Exception "Unable to write to <FileName>".
void PutAside(const std::string& FileName);
// Removes the temporary files that a save of FileName cut short left behind.
void RemoveStaleTemporaries(const std::string& FileName);

} // namespace CsvTable

// A table kept beside the settings file: read at start, written at exit only when it changed,
// so that a program that never used it leaves no file, and a file that could not be read stays
// as it was until the user changes the table (it is then kept as FILE.bad).
template <class TItem> class TCsvTableStore {
public:
    using TLoad = std::vector<TItem> (*)(const std::string& FileName);
    using TSave = void (*)(const std::string& FileName, const std::vector<TItem>& Items);

    TCsvTableStore(TLoad Load, TSave Save) : FLoadFile(Load), FSaveFile(Save) {}

    // Reads FileName, when it exists; a failure is kept in LoadError() and the table is empty.
    void Load(const std::string& FileName) {
        FFileName = FileName;
        CsvTable::RemoveStaleTemporaries(FileName); // a save cut short left them
        FItems.clear();
        FLoadError.clear();
        if (!CsvTable::FileExists(FileName))
            return;
        try {
            FItems = FLoadFile(FileName);
        } catch (const Exception& Error) {
            FLoadError = Error.what();
        }
    }
    // Writes Items when they differ from what was read. Raises Exception as SaveFile.
    void Save(const std::vector<TItem>& Items) {
        if (FFileName.empty() || Items == FItems)
            return;
        // The unreadable file is the user's work: it is put aside, not overwritten.
        if (!FLoadError.empty()) {
            CsvTable::PutAside(FFileName);
            FLoadError.clear();
        }
        FSaveFile(FFileName, Items);
        FItems = Items;
    }

    const std::string& FileName() const { return FFileName; }
    const std::vector<TItem>& Items() const { return FItems; }
    const std::string& LoadError() const { return FLoadError; } // GBK; empty after a good read

private:
    TLoad FLoadFile;
    TSave FSaveFile;
    std::string FFileName;
    std::vector<TItem> FItems;
    std::string FLoadError;
};
