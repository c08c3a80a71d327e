#include "ConvertUnit.h"

#include "CodePageUnit.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

// The text of every byte value, "00 " to "FF ", four characters each so that one fixed-size
// copy writes a byte's digits and blank.
constexpr std::array<std::array<char, 4>, 256> MakeHexTexts() {
    const char Digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 4>, 256> Texts{};
    for (int Byte = 0; Byte < 256; ++Byte)
        Texts[Byte] = {Digits[Byte >> 4], Digits[Byte & 0x0F], ' ', ' '};
    return Texts;
}
constexpr std::array<std::array<char, 4>, 256> HexTexts = MakeHexTexts();

// Codes 1 to 32 separate tokens. A zero character is taken as one too: it ends an unquoted
// token, and treating it as the end of the text would drop what follows without a word.
bool IsSeparator(char C) {
    return static_cast<unsigned char>(C) <= 32;
}

// A quoted token starting at the quote at Pos, into Token. Doubled quotes stand for one quote;
// an unclosed token runs to the end. Pos is left right after the closing quote. Line breaks
// read as blanks, as everywhere in the text.
void TakeQuotedToken(std::string_view Text, size_t& Pos, std::string& Token) {
    ++Pos;
    while (Pos < Text.size()) {
        if (Text[Pos] == '"') {
            if (Pos + 1 < Text.size() && Text[Pos + 1] == '"') {
                Token += '"';
                Pos += 2;
                continue;
            }
            ++Pos;
            return;
        }
        const size_t Length = GbkCharLength(Text, Pos);
        if (Length == 1 && (Text[Pos] == '\r' || Text[Pos] == '\n'))
            Token += ' ';
        else
            Token.append(Text.substr(Pos, Length));
        Pos += Length;
    }
}

void TakePlainToken(std::string_view Text, size_t& Pos, std::string& Token) {
    size_t Start = Pos;
    while (Pos < Text.size() && !IsSeparator(Text[Pos]))
        Pos += GbkCharLength(Text, Pos);
    Token.assign(Text.substr(Start, Pos - Start));
}

// The token at Pos (not a separator), into Token.
void TakeToken(std::string_view Text, size_t& Pos, std::string& Token) {
    Token.clear();
    if (Text[Pos] == '"')
        TakeQuotedToken(Text, Pos, Token);
    else
        TakePlainToken(Text, Pos, Token);
}

// The common case read in place: a plain token of hex digits worth at most 32 bits, ended by
// a separator or the end of the text. Its low byte, with Pos moved past it; nothing, with Pos
// unchanged, for any other token.
std::optional<uint8_t> TakeValidHexToken(std::string_view Text, size_t& Pos) {
    uint64_t Value = 0;
    size_t End = Pos;
    for (; End < Text.size() && !IsSeparator(Text[End]); ++End) {
        const int Digit = HexDigitValue(Text[End]);
        if (Digit < 0)
            return std::nullopt;
        Value = Value * 16 + static_cast<uint64_t>(Digit);
        if (Value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    Pos = End;
    return static_cast<uint8_t>(Value & 0xFF);
}

// The low byte of a token of hex digits whose value fits in 32 bits.
uint8_t TokenToByte(const std::string& Token) {
    if (Token.empty())
        throw EConvertError(InvalidIntegerMessage("$" + Token));
    uint64_t Value = 0;
    for (char C : Token) {
        int Digit = HexDigitValue(C);
        if (Digit >= 0)
            Value = Value * 16 + static_cast<uint64_t>(Digit);
        if (Digit < 0 || Value > 0xFFFFFFFFu)
            throw EConvertError(InvalidIntegerMessage("$" + Token));
    }
    return static_cast<uint8_t>(Value & 0xFF);
}

} // namespace

std::string BytesToHex(const TBytes& Data, bool WithSpace) {
    const size_t Step = WithSpace ? 3 : 2;
    // Each copy writes four characters and the next byte's copy overwrites the surplus, so
    // the text has room for the last byte's surplus until it is cut to size.
    std::string Text(Data.size() * Step + 2, '\0');
    char* Out = Text.data();
    for (uint8_t Byte : Data) {
        std::memcpy(Out, HexTexts[Byte].data(), 4);
        Out += Step;
    }
    Text.resize(Data.size() * Step);
    return Text;
}

std::string BytesToText(const TBytes& Data) {
    return std::string(Data.begin(), Data.end());
}

TBytes HexToBytes(const std::string& Text) {
    // Carriage returns and line feeds are separators like blanks; inside a quoted token they
    // read as blanks (TakeQuotedToken), so the text itself needs no rewriting.
    // Each token is converted as soon as it is split: no list of tokens is built.
    const std::string_view View(Text);
    TBytes Data;
    Data.reserve(View.size() / 3 + 1);
    std::string Token;
    size_t Pos = 0;
    for (;;) {
        while (Pos < View.size() && IsSeparator(View[Pos]))
            ++Pos;
        if (Pos >= View.size())
            return Data;
        if (const std::optional<uint8_t> Byte = TakeValidHexToken(View, Pos)) {
            Data.push_back(*Byte);
            continue;
        }
        TakeToken(View, Pos, Token);
        Data.push_back(TokenToByte(Token));
    }
}
