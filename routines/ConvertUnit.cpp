#include "ConvertUnit.h"

#include <cstddef>
#include <string_view>

namespace {

const char HexDigits[] = "0123456789ABCDEF";

bool IsLeadByte(unsigned char C) {
    return C >= 0x81 && C <= 0xFE;
}

bool IsTrailByte(unsigned char C) {
    return C >= 0x40 && C <= 0xFE && C != 0x7F;
}

// Bytes taken by the character at Pos: 2 for a code-page-936 double-byte character, else 1.
// A lead byte without a proper trail byte stands alone, so it never swallows a separator or
// a quote.
size_t CharLength(std::string_view Text, size_t Pos) {
    if (Pos + 1 < Text.size() && IsLeadByte(static_cast<unsigned char>(Text[Pos])) &&
        IsTrailByte(static_cast<unsigned char>(Text[Pos + 1])))
        return 2;
    return 1;
}

// Codes 1 to 32 separate tokens. A zero character is taken as one too: it ends an unquoted
// token, and treating it as the end of the text would drop what follows without a word.
bool IsSeparator(char C) {
    return static_cast<unsigned char>(C) <= 32;
}

// A quoted token starting at the quote at Pos, into Token. Doubled quotes stand for one quote;
// an unclosed token runs to the end. Pos is left right after the closing quote.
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
        size_t Length = CharLength(Text, Pos);
        Token.append(Text.substr(Pos, Length));
        Pos += Length;
    }
}

void TakePlainToken(std::string_view Text, size_t& Pos, std::string& Token) {
    size_t Start = Pos;
    while (Pos < Text.size() && !IsSeparator(Text[Pos]))
        Pos += CharLength(Text, Pos);
    Token.assign(Text.substr(Start, Pos - Start));
}

// The next token from Pos on, into Token; false when only separators are left.
bool NextToken(std::string_view Text, size_t& Pos, std::string& Token) {
    while (Pos < Text.size() && IsSeparator(Text[Pos]))
        ++Pos;
    if (Pos >= Text.size())
        return false;
    Token.clear();
    if (Text[Pos] == '"')
        TakeQuotedToken(Text, Pos, Token);
    else
        TakePlainToken(Text, Pos, Token);
    return true;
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
    std::string Text;
    Text.reserve(Data.size() * (WithSpace ? 3 : 2));
    for (uint8_t Byte : Data) {
        Text += HexDigits[Byte >> 4];
        Text += HexDigits[Byte & 0x0F];
        if (WithSpace)
            Text += ' ';
    }
    return Text;
}

std::string BytesToText(const TBytes& Data) {
    return std::string(Data.begin(), Data.end());
}

TBytes HexToBytes(const std::string& Text) {
    std::string Flat = Text;
    for (char& C : Flat)
        if (C == '\r' || C == '\n')
            C = ' ';

    // Each token is converted as soon as it is split: no list of tokens is built.
    TBytes Data;
    Data.reserve(Flat.size() / 3 + 1);
    std::string Token;
    size_t Pos = 0;
    while (NextToken(Flat, Pos, Token))
        Data.push_back(TokenToByte(Token));
    return Data;
}
