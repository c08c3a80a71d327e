#pragma once
// The reply rules' file: CSV in the send list's form (CsvTableUnit.h), beside Config.ini.
//
//   选用,名称,匹配,动作,数据,十六进制,校验,延时(ms),次数
//   1,读两个寄存器,01 03 00 00 00 02 ?? ??,发送,01 03 04 00 2A 01 02,1,CRC16,0,0
//   1,AT,text:AT\r,发送,OK\r\n,0,无,0,0
//
// "动作" is 发送, 备注, 开始记录, 停止记录 or 停止发送列表; "次数" 0 to 1000000. A column left out
// takes the value a new rule has.

#include "CsvTableUnit.h"
#include "ReplyRuleUnit.h"

#include <string>
#include <string_view>
#include <vector>

namespace ReplyFile {

// Config.ini keeps its rules in Config.replies.csv.
std::string FileNameBeside(const std::string& IniFileName);
std::string Format(const std::vector<TReplyRule>& Rules);
// Raises Exception (GBK) with the line and what is wrong; more than MaxReplyRules is an error.
std::vector<TReplyRule> Parse(std::string_view FileText);
std::vector<TReplyRule> Load(const std::string& FileName);
void Save(const std::string& FileName, const std::vector<TReplyRule>& Rules);

} // namespace ReplyFile

class TReplyStore : public TCsvTableStore<TReplyRule> {
public:
    TReplyStore() : TCsvTableStore(ReplyFile::Load, ReplyFile::Save) {}
};
