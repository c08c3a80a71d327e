#pragma once
// The send list's file: CSV (RFC 4180) in UTF-8, one item a line under a header row, so that a
// person can read it, edit it in a text editor or a spreadsheet, and see a change in a diff as
// the lines of the items it touched. The data is written as typed: the escapes of character
// data stay as they are (no second layer of escaping), and the list keeps beside Config.ini.
//
//   选用,名称,十六进制,数据,校验,延时(ms)
//   1,读寄存器,1,01 03 00 00 00 02,CRC16,1000
//   1,"AT, with comma",0,"AT\r\n",无,500
//
// "选用" and "十六进制" are 1 or 0, "校验" is 无, 校验和 or CRC16, "延时(ms)" 0 to 3600000. A field
// is quoted when it holds a comma, a quote, a line break, or blanks at either end, and a quote
// inside it is doubled. Reading takes the columns by their names in the header, in any order;
// a column left out takes the value a new item has. A file that is not valid UTF-8 is read as
// code page 936. The program's text is GBK, converted at the file's edge.

#include "CsvTableUnit.h"
#include "SendItemUnit.h"

#include <string>
#include <string_view>
#include <vector>

namespace SendListFile {

// The list's file beside the settings file: IniFileName's folder, and its name without the
// extension followed by ".sendlist.csv" (Config.ini keeps its list in Config.sendlist.csv).
std::string FileNameBeside(const std::string& IniFileName);

// The file's text for Items, header included.
std::string Format(const std::vector<TSendItem>& Items);

// The items of a file's text. Raises Exception with the line and what is wrong (GBK), for
// instance "第3行：“校验”应为 无、校验和 或 CRC16"; more than MaxSendItems items are an error.
std::vector<TSendItem> Parse(std::string_view FileText);

// Reads FileName. Raises Exception "<FileName>：<reason>" when it cannot be read or parsed.
std::vector<TSendItem> Load(const std::string& FileName);

// Writes FileName whole or not at all (through a temporary file). Raises Exception
// "Unable to write to <FileName>".
void Save(const std::string& FileName, const std::vector<TSendItem>& Items);

} // namespace SendListFile

// The list kept beside the settings file: read at start, written at exit only when it changed
// (TCsvTableStore).
class TSendListStore : public TCsvTableStore<TSendItem> {
public:
    TSendListStore() : TCsvTableStore(SendListFile::Load, SendListFile::Save) {}
};
