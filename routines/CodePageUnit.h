#pragma once
// The program holds all its text as code-page-936 (GBK) bytes. These two helpers are the only
// bridge to UTF-8: for the program's own literal texts and for what a widget shows or takes.

#include <cstddef>
#include <string>
#include <string_view>

// Characters that GBK cannot hold become "?".
std::string Utf8ToGbk(std::string_view Utf8);
// Bytes that are not valid GBK become U+FFFD; a zero byte is kept.
std::string GbkToUtf8(std::string_view Gbk);
// A text file's bytes as UTF-8: a file that is valid UTF-8 is taken as it is (a byte-order mark
// dropped), any other is read as code page 936, so that files from either kind of editor read
// as written.
std::string FileTextToUtf8(std::string_view Bytes);

// Bytes taken by the character at Pos of a GBK text: 2 for a lead byte (81 to FE hex) followed
// by a trail byte (40 to FE hex, not 7F), else 1. A lead byte without a proper trail byte stands
// alone, so it never swallows the next character. The trail byte may be a backslash or a quote.
inline size_t GbkCharLength(std::string_view Text, size_t Pos) {
    if (Pos + 1 >= Text.size())
        return 1;
    const auto Lead = static_cast<unsigned char>(Text[Pos]);
    const auto Trail = static_cast<unsigned char>(Text[Pos + 1]);
    return Lead >= 0x81 && Lead <= 0xFE && Trail >= 0x40 && Trail <= 0xFE && Trail != 0x7F ? 2 : 1;
}
