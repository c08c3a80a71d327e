/*
 * Turns the send list into CSV text and back, and keeps it on disk. Parsing converts the text to
 * UTF-8, splits it into records, maps the header's columns to places, then builds one item from
 * each record; the first bad record raises an exception with its line number, so no partial list
 * comes back. Formatting runs the other way and quotes where needed. The store at the end
 * remembers the file name, the items last loaded or saved and any load error, and its save relies
 * on all three, so loading comes first.
 */
#include "SendListFileUnit.h"

#include "CodePageUnit.h"
#include "IniFileUnit.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace SendListFile {

namespace {

// The columns, in the order the file is written. Their names are UTF-8, as the file is.
enum TColumn : size_t { Selected, Name, Hex, Data, Check, Delay, ColumnCount };
// Indexed by TColumn, so both lists must keep the same order: ReadHeader turns a position found
// here straight into a column.
const std::array<std::string_view, ColumnCount> ColumnNames = {"选用", "名称", "十六进制",
                                                               "数据", "校验", "延时(ms)"};

const std::string_view Extension = ".sendlist.csv";

using IniDetail::IsBlank;
using IniDetail::Trim;

// A field that a reader would take differently unquoted is quoted, with its quotes doubled.
std::string CsvField(std::string_view Text) {
    // The emptiness test comes first because front() and back() need at least one character. An
    // empty field is written as nothing between its commas.
    const bool Quote = Text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!Text.empty() && (IsBlank(Text.front()) || IsBlank(Text.back())));
    if (!Quote)
        return std::string(Text);
    std::string Field = "\"";
    // For example, say "hi" becomes "say ""hi""", which TakeQuotedField turns back into the same
    // text.
    for (char C : Text) {
        Field += C;
        if (C == '"')
            Field += '"';
    }
    return Field + '"';
}

// The reasons are shown in the window's language; the file's own words stay as the file has them.
std::string Tr(const char* Source) {
    // The text arrives here as a pointer, so callers wrap the literal in QT_TRANSLATE_NOOP for
    // Qt's translation tools to find it.
    return QCoreApplication::translate("SendListFile", Source).toStdString();
}

// What must be UTF-8: it is joined to the line prefix first and the whole message is converted to
// GBK once. As this never returns, callers need no value after it.
[[noreturn]] void Fail(size_t Line, const std::string& What) {
    throw Exception(Utf8ToGbk(
        QCoreApplication::translate("SendListFile", "第%1行：").arg(Line).toStdString() + What));
}

// One record of the file and the line it starts on.
struct TRecord {
    size_t Line = 0;
    std::vector<std::string> Fields;
};

// Splits a text into CSV records. A quoted field may hold line breaks; a quote inside a field
// that does not start with one is taken as it stands.
class TCsvReader {
public:
    explicit TCsvReader(std::string_view Text) : FText(Text) {}

    bool Next(TRecord& Record) {
        // Text that ends in a line break yields no extra record after it. Record is left untouched
        // when there is nothing more to read, which Parse relies on.
        if (FPos >= FText.size())
            return false;
        Record.Line = FLine;
        Record.Fields.clear();
        for (;;) {
            Record.Fields.push_back(TakeField());
            if (FPos >= FText.size())
                return true;
            const char Separator = FText[FPos++];
            // A comma always promises another field, even at the end of the text: "a," gives "a"
            // and an empty field.
            if (Separator == ',')
                continue;
            // CR LF counts as one line end; a lone CR or a lone LF ends the record too.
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
        // Stops on the separator without consuming it, since Next decides by it whether the record
        // goes on. With no separator left, npos is cut down to the text's length.
        const size_t End = std::min(FText.find_first_of(",\r\n", FPos), FText.size());
        std::string Field(FText.substr(FPos, End - FPos));
        FPos = End;
        return Field;
    }

    std::string TakeQuotedField() {
        // Kept for the error below: an unclosed quote swallows the rest of the text, and the line
        // where it opened is more use than the last one.
        const size_t StartLine = FLine;
        std::string Field;
        for (++FPos; FPos < FText.size(); ++FPos) {
            const char C = FText[FPos];
            if (C == '"') {
                // A doubled quote stands for one quote and the field goes on; the extra step skips
                // the second of the pair. A single one closes the field.
                if (FPos + 1 < FText.size() && FText[FPos + 1] == '"') {
                    Field += '"';
                    ++FPos;
                    continue;
                }
                ++FPos;
                if (FPos < FText.size() &&
                    std::string_view(",\r\n").find(FText[FPos]) == std::string_view::npos)
                    Fail(FLine, Tr(QT_TRANSLATE_NOOP("SendListFile", "引号后应为逗号或行尾")));
                return Field;
            }
            // Line breaks inside quotes must be counted as well, or the line numbers of later
            // records would fall behind.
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

// An empty line reads as one empty field. A line holding only commas has several fields, so it is
// not blank and must pass the field checks.
bool IsBlankRecord(const TRecord& Record) {
    return Record.Fields.size() == 1 && Trim(Record.Fields[0]).empty();
}

// Where each column stands in the records, from the header.
using TColumnPlaces = std::array<std::optional<size_t>, ColumnCount>;

TColumnPlaces ReadHeader(const TRecord& Header) {
    TColumnPlaces Places;
    for (size_t Place = 0; Place < Header.Fields.size(); ++Place) {
        const std::string_view Name = Trim(Header.Fields[Place]);
        const auto Found = std::find(ColumnNames.begin(), ColumnNames.end(), Name);
        if (Found == ColumnNames.end())
            Fail(Header.Line, QCoreApplication::translate("SendListFile", "未知的列“%1”")
                                  .arg(QString::fromStdString(std::string(Name)))
                                  .toStdString());
        // With the header "数据,名称", Places[Data] is 0, Places[Name] is 1 and the rest stay empty. A
        // column already filled means the name appeared twice.
        std::optional<size_t>& Column = Places[static_cast<size_t>(Found - ColumnNames.begin())];
        if (Column)
            Fail(Header.Line, QCoreApplication::translate("SendListFile", "重复的列“%1”")
                                  .arg(QString::fromStdString(std::string(Name)))
                                  .toStdString());
        Column = Place;
    }
    return Places;
}

bool ReadFlag(const TRecord& Record, TColumn Column, std::string_view Text) {
    Text = Trim(Text);
    if (Text != "0" && Text != "1")
        Fail(Record.Line, QCoreApplication::translate("SendListFile", "“%1”应为 0 或 1")
                              .arg(QString::fromStdString(std::string(ColumnNames[Column])))
                              .toStdString());
    return Text == "1";
}

TSendCheck ReadCheck(const TRecord& Record, std::string_view Text) {
    TSendCheck Check = TSendCheck::None;
    // The caption is converted first because the program's text, captions included, is GBK.
    if (!SendCheckFromCaption(Utf8ToGbk(Trim(Text)), Check))
        Fail(Record.Line, Tr(QT_TRANSLATE_NOOP("SendListFile", "“校验”应为 无、校验和 或 CRC16")));
    return Check;
}

int32_t ReadDelay(const TRecord& Record, std::string_view Text) {
    Text = Trim(Text);
    // Seven digits at most, so the value is read only when it cannot overflow.
    const bool Digits =
        !Text.empty() && Text.size() <= 7 &&
        std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
    int32_t Value = 0;
    // Runs over nothing when the digit test failed. "1000" builds up as 1, 10, 100, 1000.
    for (char C : Digits ? Text : std::string_view())
        Value = Value * 10 + (C - '0');
    // The range needs its own test: 9999999 has seven digits and passes the first one, yet exceeds
    // the limit.
    if (!Digits || Value > MaxSendDelay)
        Fail(Record.Line,
             QCoreApplication::translate("SendListFile", "“延时(ms)”应为 0 到 %1 的整数")
                 .arg(MaxSendDelay)
                 .toStdString());
    return Value;
}

TSendItem ReadItem(const TRecord& Record, const TColumnPlaces& Places, size_t FieldCount) {
    // Equal counts also guarantee that every place taken from the header is a valid index into
    // this record.
    if (Record.Fields.size() != FieldCount)
        Fail(Record.Line, QCoreApplication::translate("SendListFile", "应有 %1 个字段，实有 %2 个")
                              .arg(FieldCount)
                              .arg(Record.Fields.size())
                              .toStdString());
    TSendItem Item;
    // Gives null for a column the header lacks, so the item keeps its default there. The pointer
    // refers into Record.
    auto Field = [&](TColumn Column) -> const std::string* {
        return Places[Column] ? &Record.Fields[*Places[Column]] : nullptr;
    };
    if (const std::string* Text = Field(Selected))
        Item.Selected = ReadFlag(Record, Selected, *Text);
    if (const std::string* Text = Field(Name))
        Item.Name = Utf8ToGbk(*Text);
    if (const std::string* Text = Field(Hex))
        Item.Hex = ReadFlag(Record, Hex, *Text);
    if (const std::string* Text = Field(Data))
        Item.Data = Utf8ToGbk(*Text);
    if (const std::string* Text = Field(Check))
        Item.Check = ReadCheck(Record, *Text);
    if (const std::string* Text = Field(Delay))
        Item.Delay = ReadDelay(Record, *Text);
    return Item;
}

std::string Reason(int Error) {
    return Utf8ToGbk(std::strerror(Error));
}

} // namespace

std::string FileNameBeside(const std::string& IniFileName) {
    const size_t Slash = IniFileName.rfind('/');
    const size_t NameStart = Slash == std::string::npos ? 0 : Slash + 1;
    const size_t Dot = IniFileName.rfind('.');
    // A dot that starts the name (".velmora") is part of it, not an extension.
    const size_t NameEnd = Dot != std::string::npos && Dot > NameStart ? Dot : IniFileName.size();
    return IniFileName.substr(0, NameEnd) + std::string(Extension);
}

std::string Format(const std::vector<TSendItem>& Items) {
    std::string Text;
    for (size_t Column = 0; Column < ColumnCount; ++Column)
        Text += std::string(Column == 0 ? "" : ",") + std::string(ColumnNames[Column]);
    Text += '\n';
    for (const TSendItem& Item : Items) {
        Text += std::string(Item.Selected ? "1" : "0") + ',' + CsvField(GbkToUtf8(Item.Name)) +
                ',' + (Item.Hex ? "1" : "0") + ',' + CsvField(GbkToUtf8(Item.Data)) + ',' +
                GbkToUtf8(SendCheckCaption(Item.Check)) + ',' + std::to_string(Item.Delay) + '\n';
    }
    return Text;
}

std::vector<TSendItem> Parse(std::string_view FileText) {
    const std::string Text = FileTextToUtf8(FileText);
    TCsvReader Reader(Text);
    TRecord Record;
    std::vector<TSendItem> Items;
    while (Reader.Next(Record) && IsBlankRecord(Record)) {
    }
    // Fields is empty when the text held no record at all; a blank record here means the loop ran
    // out of text on blank lines.
    if (Record.Fields.empty() || IsBlankRecord(Record))
        return Items; // an empty file is an empty list
    const TColumnPlaces Places = ReadHeader(Record);
    const size_t FieldCount = Record.Fields.size();
    while (Reader.Next(Record)) {
        if (IsBlankRecord(Record))
            continue;
        // Checked before adding, so exactly MaxSendItems items are accepted, and blank lines after
        // them do no harm.
        if (Items.size() == MaxSendItems)
            Fail(Record.Line, QCoreApplication::translate("SendListFile", "多于 %1 条")
                                  .arg(MaxSendItems)
                                  .toStdString());
        Items.push_back(ReadItem(Record, Places, FieldCount));
    }
    return Items;
}

std::vector<TSendItem> Load(const std::string& FileName) {
    std::string Content;
    if (!IniDetail::ReadFile(FileName, Content))
        throw Exception(Utf8ToGbk(FileName + "：") + Reason(errno));
    try {
        return Parse(Content);
    } catch (const Exception& Error) {
        // Only the file name is converted, because Parse's message is already GBK.
        throw Exception(Utf8ToGbk(FileName + "：") + Error.what());
    }
}

void Save(const std::string& FileName, const std::vector<TSendItem>& Items) {
    if (IniDetail::ReplaceFile(FileName, Format(Items)) != 0)
        throw Exception("Unable to write to " + FileName);
}

} // namespace SendListFile

void TSendListStore::Load(const std::string& FileName) {
    FFileName = FileName;
    IniDetail::RemoveStaleTemporaries(FileName); // a save cut short left them
    FItems.clear();
    FLoadError.clear();
    struct stat Info {};
    // A file that does not exist is an empty list, not an error. Other stat failures go on to the
    // read.
    if (::stat(FileName.c_str(), &Info) != 0 && errno == ENOENT)
        return;
    try {
        FItems = SendListFile::Load(FileName);
    } catch (const Exception& Error) {
        // Kept instead of thrown, with FItems left empty, so that Save knows the file on disk
        // could not be read.
        FLoadError = Error.what();
    }
}

void TSendListStore::Save(const std::vector<TSendItem>& Items) {
    // After a failed load FItems is empty, so saving an empty list returns here and the unreadable
    // file stays where it is.
    if (FFileName.empty() || Items == FItems)
        return;
    // The unreadable file is the user's work: it is put aside, not overwritten.
    if (!FLoadError.empty()) {
        // ENOENT is accepted because a file that has gone meanwhile needs no putting aside.
        if (std::rename(FFileName.c_str(), (FFileName + ".bad").c_str()) != 0 && errno != ENOENT)
            throw Exception("Unable to write to " + FFileName);
        // Cleared once the file is out of the way, so a retry after a failed write does not rename
        // again.
        FLoadError.clear();
    }
    SendListFile::Save(FFileName, Items);
    // Updated only after the write succeeded; if it threw, the next call still sees a difference
    // and tries again.
    FItems = Items;
}
