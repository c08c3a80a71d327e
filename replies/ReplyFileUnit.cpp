/*
 * Turns reply rules into CSV text and back, and loads and saves that text as a file beside the ini
 * file. Rules hold their text as GBK while the CSV text is UTF-8, so Format converts on the way
 * out and ReadRule on the way in. Reading runs from Load through Parse to ReadRule, once per
 * record; writing runs from Save through Format. Both directions depend on one column order.
 */
#include "ReplyFileUnit.h"

#include "CodePageUnit.h"
#include "IniFileUnit.h"

#include <QCoreApplication>

namespace ReplyFile {

namespace {

// Each value is an index into ColumnNames, so the two lists must keep the same order and length;
// Format writes its fields in this order too.
enum TColumn : size_t { Selected, Name, Match, Action, Data, Hex, Check, Delay, Times };
const std::vector<std::string_view> ColumnNames = {"选用",     "名称", "匹配",     "动作", "数据",
                                                   "十六进制", "校验", "延时(ms)", "次数"};

const std::string_view Extension = ".replies.csv";

// Trims the field and converts it to GBK before the lookup, because captions are compared as GBK
// bytes. Text that is no caption, an empty one included, ends in Fail with the record's line.
TReplyAction ReadAction(const CsvTable::TRecord& Record, std::string_view Text) {
    TReplyAction Action = TReplyAction::Send;
    if (!ReplyActionFromCaption(Utf8ToGbk(IniDetail::Trim(Text)), Action))
        CsvTable::Fail(Record.Line,
                       QCoreApplication::translate(
                           "ReplyFile", "“动作”应为 发送、备注、开始记录、停止记录 或 停止发送列表")
                           .toStdString());
    return Action;
}

TReplyRule ReadRule(const CsvTable::TRecord& Record, const CsvTable::TColumnPlaces& Places) {
    // Starts from a new rule's defaults; a null field leaves its default standing, so a file
    // without the delay column gives Delay 0.
    TReplyRule Rule;
    auto Field = [&](TColumn Column) { return CsvTable::FieldOf(Record, Places, Column); };
    if (const std::string* Text = Field(Selected))
        Rule.Selected = CsvTable::ReadFlag(Record, ColumnNames[Selected], *Text);
    if (const std::string* Text = Field(Name))
        Rule.Name = Utf8ToGbk(*Text);
    if (const std::string* Text = Field(Match))
        Rule.Match = Utf8ToGbk(*Text);
    if (const std::string* Text = Field(Action))
        Rule.Action = ReadAction(Record, *Text);
    if (const std::string* Text = Field(Data))
        Rule.Data = Utf8ToGbk(*Text);
    if (const std::string* Text = Field(Hex))
        Rule.Hex = CsvTable::ReadFlag(Record, ColumnNames[Hex], *Text);
    if (const std::string* Text = Field(Check))
        Rule.Check = CsvTable::ReadCheck(Record, *Text);
    if (const std::string* Text = Field(Delay))
        Rule.Delay = CsvTable::ReadInteger(
            Record, *Text, MaxSendDelay, "SendListFile",
            QT_TRANSLATE_NOOP("SendListFile", "“延时(ms)”应为 0 到 %1 的整数"));
    if (const std::string* Text = Field(Times))
        Rule.Times =
            CsvTable::ReadInteger(Record, *Text, MaxReplyTimes, "ReplyFile",
                                  QT_TRANSLATE_NOOP("ReplyFile", "“次数”应为 0 到 %1 的整数"));
    return Rule;
}

} // namespace

std::string FileNameBeside(const std::string& IniFileName) {
    return CsvTable::FileNameBeside(IniFileName, Extension);
}

std::string Format(const std::vector<TReplyRule>& Rules) {
    std::string Text = CsvTable::Header(ColumnNames);
    for (const TReplyRule& Rule : Rules) {
        // Free text goes through CsvTable::Field; flags, numbers and captions are written bare,
        // which works only while no caption holds a comma, quote or line break.
        Text += std::string(Rule.Selected ? "1" : "0") + ',' +
                CsvTable::Field(GbkToUtf8(Rule.Name)) + ',' +
                CsvTable::Field(GbkToUtf8(Rule.Match)) + ',' +
                GbkToUtf8(ReplyActionCaption(Rule.Action)) + ',' +
                CsvTable::Field(GbkToUtf8(Rule.Data)) + ',' + (Rule.Hex ? "1" : "0") + ',' +
                GbkToUtf8(SendCheckCaption(Rule.Check)) + ',' + std::to_string(Rule.Delay) + ',' +
                std::to_string(Rule.Times) + '\n';
    }
    return Text;
}

std::vector<TReplyRule> Parse(std::string_view FileText) {
    // An error in one record abandons the whole list, so a caller gets all the rules or none.
    std::vector<TReplyRule> Rules;
    CsvTable::Read(FileText, ColumnNames, MaxReplyRules,
                   [&](const CsvTable::TRecord& Record, const CsvTable::TColumnPlaces& Places) {
                       Rules.push_back(ReadRule(Record, Places));
                   });
    return Rules;
}

std::vector<TReplyRule> Load(const std::string& FileName) {
    std::vector<TReplyRule> Rules;
    CsvTable::LoadFile(FileName, [&](std::string_view Text) { Rules = Parse(Text); });
    return Rules;
}

void Save(const std::string& FileName, const std::vector<TReplyRule>& Rules) {
    CsvTable::SaveFile(FileName, Format(Rules));
}

} // namespace ReplyFile
