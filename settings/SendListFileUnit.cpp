#include "SendListFileUnit.h"

#include "CodePageUnit.h"

#include <QCoreApplication>

namespace SendListFile {

namespace {

// The columns, in the order the file is written. Their names are UTF-8, as the file is.
enum TColumn : size_t { Selected, Name, Hex, Data, Check, Delay, ColumnCount };
const std::vector<std::string_view> ColumnNames = {"选用", "名称", "十六进制",
                                                   "数据", "校验", "延时(ms)"};

const std::string_view Extension = ".sendlist.csv";

TSendItem ReadItem(const CsvTable::TRecord& Record, const CsvTable::TColumnPlaces& Places) {
    TSendItem Item;
    auto Field = [&](TColumn Column) { return CsvTable::FieldOf(Record, Places, Column); };
    if (const std::string* Text = Field(Selected))
        Item.Selected = CsvTable::ReadFlag(Record, ColumnNames[Selected], *Text);
    if (const std::string* Text = Field(Name))
        Item.Name = Utf8ToGbk(*Text);
    if (const std::string* Text = Field(Hex))
        Item.Hex = CsvTable::ReadFlag(Record, ColumnNames[Hex], *Text);
    if (const std::string* Text = Field(Data))
        Item.Data = Utf8ToGbk(*Text);
    if (const std::string* Text = Field(Check))
        Item.Check = CsvTable::ReadCheck(Record, *Text);
    if (const std::string* Text = Field(Delay))
        Item.Delay = CsvTable::ReadInteger(
            Record, *Text, MaxSendDelay, "SendListFile",
            QT_TRANSLATE_NOOP("SendListFile", "“延时(ms)”应为 0 到 %1 的整数"));
    return Item;
}

} // namespace

std::string FileNameBeside(const std::string& IniFileName) {
    return CsvTable::FileNameBeside(IniFileName, Extension);
}

std::string Format(const std::vector<TSendItem>& Items) {
    std::string Text = CsvTable::Header(ColumnNames);
    for (const TSendItem& Item : Items) {
        Text += std::string(Item.Selected ? "1" : "0") + ',' +
                CsvTable::Field(GbkToUtf8(Item.Name)) + ',' + (Item.Hex ? "1" : "0") + ',' +
                CsvTable::Field(GbkToUtf8(Item.Data)) + ',' +
                GbkToUtf8(SendCheckCaption(Item.Check)) + ',' + std::to_string(Item.Delay) + '\n';
    }
    return Text;
}

std::vector<TSendItem> Parse(std::string_view FileText) {
    std::vector<TSendItem> Items;
    CsvTable::Read(FileText, ColumnNames, MaxSendItems,
                   [&](const CsvTable::TRecord& Record, const CsvTable::TColumnPlaces& Places) {
                       Items.push_back(ReadItem(Record, Places));
                   });
    return Items;
}

std::vector<TSendItem> Load(const std::string& FileName) {
    std::vector<TSendItem> Items;
    CsvTable::LoadFile(FileName, [&](std::string_view Text) { Items = Parse(Text); });
    return Items;
}

void Save(const std::string& FileName, const std::vector<TSendItem>& Items) {
    CsvTable::SaveFile(FileName, Format(Items));
}

} // namespace SendListFile
