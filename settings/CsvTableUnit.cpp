/*
 * Reads CSV text into records handed one at a time to a caller's function, and loads, saves and
 * names the files that hold such tables. Read turns the text into UTF-8, lets TCsvReader cut it
 * into records, takes the first one that is not blank as the header and gives the later ones to
 * Row together with the column map from ReadHeader. Row can then pick fields with FieldOf and
 * check them with ReadFlag, ReadCheck or ReadInteger. Bad content ends in Fail, whose exception
 * carries the line number; LoadFile puts the file name in front of it.
 */
#include "CsvTableUnit.h"

#include "CodePageUnit.h"
#include "IniFileUnit.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace CsvTable {

namespace {

using IniDetail::IsBlank;
using IniDetail::Trim;

// The reasons are shown in the window's language; the file's own words stay as the file has them.
std::string Tr(const char* Source) {
    return QCoreApplication::translate("SendListFile", Source).toStdString();
}

QString Named(std::string_view Name) {
    return QString::fromStdString(std::string(Name));
}

// Splits a text into CSV records. A quoted field may hold line breaks; a quote inside a field
// that does not start with one is taken as it stands.
class TCsvReader {
public:
    // Keeps only a view, so the text must outlive the reader; Read holds it in a local for that.
    explicit TCsvReader(std::string_view Text) : FText(Text) {}

    // False only at the end of the text, so a final line break adds no empty record. A comma at
    // the very end does add an empty field: "a," gives "a" and "".
    bool Next(TRecord& Record) {
        if (FPos >= FText.size())
            return false;
        // Taken before the fields, as a quoted field with line breaks moves FLine on.
        Record.Line = FLine;
        Record.Fields.clear();
        for (;;) {
            Record.Fields.push_back(TakeField());
            if (FPos >= FText.size())
                return true;
            const char Separator = FText[FPos++];
            if (Separator == ',')
                continue;
            if (Separator == '\r' && FPos < FText.size() && FText[FPos] == '\n')
                ++FPos;
            ++FLine;
            return true;
        }
    }

private:
    std::string TakeField() {
        if (FPos < FText.size() && FText[FPos] == '"')
            return TakeQuotedField();
        const size_t End = std::min(FText.find_first_of(",\r\n", FPos), FText.size());
        std::string Field(FText.substr(FPos, End - FPos));
        FPos = End;
        return Field;
    }

    std::string TakeQuotedField() {
        // An unclosed quote is noticed only at the end of the text, so the line where it opened is
        // kept for the message.
        const size_t StartLine = FLine;
        std::string Field;
        for (++FPos; FPos < FText.size(); ++FPos) {
            const char C = FText[FPos];
            if (C == '"') {
                // Two quotes inside the field stand for one: "a""b" is read as a"b.
                if (FPos + 1 < FText.size() && FText[FPos + 1] == '"') {
                    Field += '"';
                    ++FPos;
                    continue;
                }
                // Past the closing quote FPos must stand on a separator or at the end, as Next
                // expects; "a"b is refused.
                ++FPos;
                if (FPos < FText.size() &&
                    std::string_view(",\r\n").find(FText[FPos]) == std::string_view::npos)
                    Fail(FLine, Tr(QT_TRANSLATE_NOOP("SendListFile", "引号后应为逗号或行尾")));
                return Field;
            }
            if (C == '\n')
                ++FLine;
            Field += C;
        }
        Fail(StartLine, Tr(QT_TRANSLATE_NOOP("SendListFile", "引号没有闭合")));
    }

    std::string_view FText;
    size_t FPos = 0;
    size_t FLine = 1;
};

// A line with only a comma has two fields and so is not blank.
bool IsBlankRecord(const TRecord& Record) {
    return Record.Fields.size() == 1 && Trim(Record.Fields[0]).empty();
}

// Places is indexed by the order of ColumnNames and holds positions in the file: names a, b and
// the header b,a give {1, 0}. Names must match exactly, case included; a wanted column the header
// lacks stays empty without an error.
TColumnPlaces ReadHeader(const TRecord& Header, const std::vector<std::string_view>& ColumnNames) {
    TColumnPlaces Places(ColumnNames.size());
    for (size_t Place = 0; Place < Header.Fields.size(); ++Place) {
        const std::string_view Name = Trim(Header.Fields[Place]);
        const auto Found = std::find(ColumnNames.begin(), ColumnNames.end(), Name);
        if (Found == ColumnNames.end())
            Fail(Header.Line, QCoreApplication::translate("SendListFile", "未知的列“%1”")
                                  .arg(Named(Name))
                                  .toStdString());
        std::optional<size_t>& Column = Places[static_cast<size_t>(Found - ColumnNames.begin())];
        if (Column)
            Fail(Header.Line, QCoreApplication::translate("SendListFile", "重复的列“%1”")
                                  .arg(Named(Name))
                                  .toStdString());
        Column = Place;
    }
    return Places;
}

std::string Reason(int Error) {
    return Utf8ToGbk(std::strerror(Error));
}

} // namespace

// Turns a"b into "a""b", which TakeQuotedField undoes. An empty text stays unquoted.
std::string Field(std::string_view Text) {
    const bool Quote = Text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!Text.empty() && (IsBlank(Text.front()) || IsBlank(Text.back())));
    if (!Quote)
        return std::string(Text);
    std::string Quoted = "\"";
    for (char C : Text) {
        Quoted += C;
        if (C == '"')
            Quoted += '"';
    }
    return Quoted + '"';
}

void Fail(size_t Line, const std::string& What) {
    throw Exception(Utf8ToGbk(
        QCoreApplication::translate("SendListFile", "第%1行：").arg(Line).toStdString() + What));
}

// The names are joined as they are, without Field, so they must hold no comma, quote or line
// break.
std::string Header(const std::vector<std::string_view>& ColumnNames) {
    std::string Text;
    for (size_t Column = 0; Column < ColumnNames.size(); ++Column)
        Text += std::string(Column == 0 ? "" : ",") + std::string(ColumnNames[Column]);
    return Text + '\n';
}

// Row runs while the reading goes on, so when a later record fails it has already had the earlier
// ones; a caller that collects them must drop them on an exception.
void Read(std::string_view FileText, const std::vector<std::string_view>& ColumnNames,
          size_t MostRows, const std::function<void(const TRecord&, const TColumnPlaces&)>& Row) {
    const std::string Text = FileTextToUtf8(FileText);
    TCsvReader Reader(Text);
    TRecord Record;
    while (Reader.Next(Record) && IsBlankRecord(Record)) {
    }
    // The loop leaves Record without fields when the text had no record, and holding the last
    // blank one when it had nothing else.
    if (Record.Fields.empty() || IsBlankRecord(Record))
        return; // an empty file is an empty table
    const TColumnPlaces Places = ReadHeader(Record, ColumnNames);
    const size_t FieldCount = Record.Fields.size();
    size_t Rows = 0;
    while (Reader.Next(Record)) {
        if (IsBlankRecord(Record))
            continue;
        // Checked before Row: with MostRows 2 the third record that is not blank fails.
        if (Rows == MostRows)
            Fail(Record.Line, QCoreApplication::translate("SendListFile", "多于 %1 条")
                                  .arg(MostRows)
                                  .toStdString());
        if (Record.Fields.size() != FieldCount)
            Fail(Record.Line,
                 QCoreApplication::translate("SendListFile", "应有 %1 个字段，实有 %2 个")
                     .arg(FieldCount)
                     .arg(Record.Fields.size())
                     .toStdString());
        Row(Record, Places);
        ++Rows;
    }
}

// Column counts in ColumnNames, not in the file. The pointer leads into Record, which Read fills
// anew for the next row, so it must not be kept after Row returns. The place is in range because
// Read has compared the field counts.
const std::string* FieldOf(const TRecord& Record, const TColumnPlaces& Places, size_t Column) {
    return Places[Column] ? &Record.Fields[*Places[Column]] : nullptr;
}

bool ReadFlag(const TRecord& Record, std::string_view ColumnName, std::string_view Text) {
    Text = Trim(Text);
    if (Text != "0" && Text != "1")
        Fail(Record.Line, QCoreApplication::translate("SendListFile", "“%1”应为 0 或 1")
                              .arg(Named(ColumnName))
                              .toStdString());
    return Text == "1";
}

TSendCheck ReadCheck(const TRecord& Record, std::string_view Text) {
    TSendCheck Check = TSendCheck::None;
    if (!SendCheckFromCaption(Utf8ToGbk(Trim(Text)), Check))
        Fail(Record.Line, Tr(QT_TRANSLATE_NOOP("SendListFile", "“校验”应为 无、校验和 或 CRC16")));
    return Check;
}

// Signs and an empty text are refused; leading zeros are taken while the text stays within seven
// digits.
int32_t ReadInteger(const TRecord& Record, std::string_view Text, int32_t Most, const char* Context,
                    const char* Source) {
    Text = Trim(Text);
    // Seven digits at most, so the value is read only when it cannot overflow.
    const bool Digits =
        !Text.empty() && Text.size() <= 7 &&
        std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
    int32_t Value = 0;
    for (char C : Digits ? Text : std::string_view())
        Value = Value * 10 + (C - '0');
    if (!Digits || Value > Most)
        Fail(Record.Line, QCoreApplication::translate(Context, Source).arg(Most).toStdString());
    return Value;
}

void LoadFile(const std::string& FileName, const std::function<void(std::string_view)>& Parse) {
    std::string Content;
    if (!IniDetail::ReadFile(FileName, Content))
        throw Exception(Utf8ToGbk(FileName + "：") + Reason(errno));
    try {
        Parse(Content);
    } catch (const Exception& Error) {
        // The message is GBK already, so only the name is converted.
        throw Exception(Utf8ToGbk(FileName + "：") + Error.what());
    }
}

void SaveFile(const std::string& FileName, const std::string& Text) {
    if (IniDetail::ReplaceFile(FileName, Text) != 0)
        throw Exception("Unable to write to " + FileName);
}

// In "/a.b/conf" the last dot stands before the name, so nothing is cut off and the extension goes
// after "conf".
std::string FileNameBeside(const std::string& IniFileName, std::string_view Extension) {
    const size_t Slash = IniFileName.rfind('/');
    const size_t NameStart = Slash == std::string::npos ? 0 : Slash + 1;
    const size_t Dot = IniFileName.rfind('.');
    // A dot that starts the name (".velmora") is part of it, not an extension.
    const size_t NameEnd = Dot != std::string::npos && Dot > NameStart ? Dot : IniFileName.size();
    return IniFileName.substr(0, NameEnd) + std::string(Extension);
}

bool FileExists(const std::string& FileName) {
    struct stat Info {};
    return !(::stat(FileName.c_str(), &Info) != 0 && errno == ENOENT);
}

void PutAside(const std::string& FileName) {
    // A missing file is no error, as there is nothing to keep; an older .bad file is replaced by
    // the rename.
    if (std::rename(FileName.c_str(), (FileName + ".bad").c_str()) != 0 && errno != ENOENT)
        throw Exception("Unable to write to " + FileName);
}

void RemoveStaleTemporaries(const std::string& FileName) {
    IniDetail::RemoveStaleTemporaries(FileName);
}

} // namespace CsvTable
