// The console's decoder: GBK and UTF-8 characters split at every byte show once, whole; bad
// bytes become U+FFFD without taking the next character or control with them.
#include "TermDecoderUnit.h"

#include <gtest/gtest.h>

namespace {

std::string DecodeInPieces(TTermEncoding Encoding, std::string_view Bytes, size_t Piece) {
    TTermDecoder Decoder;
    Decoder.SetEncoding(Encoding);
    std::string Out;
    for (size_t At = 0; At < Bytes.size(); At += Piece)
        Decoder.Decode(Bytes.substr(At, Piece), Out);
    return Out;
}

struct TCase {
    TTermEncoding Encoding;
    std::string Bytes;
    std::string Text;
};

const std::string Fffd = "\xEF\xBF\xBD";

TEST(TermDecoder, DecodesWholeAndSplitAtEveryByte) {
    const TCase Cases[] = {
        {TTermEncoding::Utf8, "\xE6\xB8\xA9\xE5\xBA\xA6 25.0\xE2\x84\x83", "温度 25.0℃"},
        {TTermEncoding::Gbk, "\xCE\xC2\xB6\xC8 25.0\xA1\xE6", "温度 25.0℃"},
        {TTermEncoding::Utf8, "\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
        {TTermEncoding::Utf8, "a\x1b[31mb", "a\x1b[31mb"},
        // A stray continuation byte, an overlong form, a surrogate, a byte never used.
        {TTermEncoding::Utf8, "\x80x\xC0\xAFy\xED\xA0\x80z\xFF",
         Fffd + "x" + Fffd + Fffd + "y" + Fffd + "z" + Fffd},
        // A character cut short by an escape sequence: the sequence still works.
        {TTermEncoding::Utf8, "\xE6\xB8\x1b[0m", Fffd + "\x1b[0m"},
        {TTermEncoding::Gbk, "\xCE\x1b[0m", Fffd + "\x1b[0m"},
        {TTermEncoding::Gbk, "\x80\xFF\xCE\xC2", Fffd + Fffd + "温"},
        // A C1 control in UTF-8 (here CSI) is no control.
        {TTermEncoding::Utf8,
         "\xC2\x9B"
         "31m\xC2\x9C",
         Fffd + "31m" + Fffd},
    };
    for (const TCase& Case : Cases) {
        for (size_t Piece = 1; Piece <= Case.Bytes.size(); ++Piece)
            EXPECT_EQ(DecodeInPieces(Case.Encoding, Case.Bytes, Piece), Case.Text)
                << "piece " << Piece << " of " << testing::PrintToString(Case.Bytes);
    }
}

TEST(TermDecoder, TypedTextGoesOutInTheChosenEncoding) {
    EXPECT_EQ(EncodeTyped("温度", TTermEncoding::Gbk), "\xCE\xC2\xB6\xC8");
    EXPECT_EQ(EncodeTyped("温度", TTermEncoding::Utf8), "\xE6\xB8\xA9\xE5\xBA\xA6");
    EXPECT_EQ(EncodeTyped("\xF0\x9F\x98\x80", TTermEncoding::Gbk), "?");
}

} // namespace
