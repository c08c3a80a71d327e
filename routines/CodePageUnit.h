#pragma once
// The program holds all its text as code-page-936 (GBK) bytes. These two helpers are the only
// bridge to UTF-8: for the program's own literal texts and for what a widget shows or takes.

#include <string>
#include <string_view>

// Characters that GBK cannot hold become "?".
std::string Utf8ToGbk(std::string_view Utf8);
// Bytes that are not valid GBK become U+FFFD; a zero byte is kept.
std::string GbkToUtf8(std::string_view Gbk);
