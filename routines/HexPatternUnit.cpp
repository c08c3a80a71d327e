/*
 * Reads hex tokens into a list of byte values and wildcards, and compares a frame with such a
 * list. HexPattern splits the text at blanks and hands each token other than the wildcard to
 * StrictByte or HexToBytes; the token mode decides which, and also what counts as a blank.
 */
#include "HexPatternUnit.h"

#include "ConvertUnit.h"

namespace {

bool IsBlank(char C, THexTokens Tokens) {
    if (Tokens == THexTokens::SendBox)
        return static_cast<unsigned char>(C) <= 32;
    return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

// A token of one or two hex digits as its byte.
int StrictByte(std::string_view Token) {
    if (Token.empty() || Token.size() > 2)
        throw EHexPatternError(std::string(Token));
    int Value = 0;
    for (char C : Token) {
        const int Digit = HexDigitValue(C);
        if (Digit < 0)
            throw EHexPatternError(std::string(Token));
        // "2A" gives 2, then 2 * 16 + 10 = 42; the limit of two digits keeps the value within 0 to
        // 255.
        Value = Value * 16 + Digit;
    }
    return Value;
}

} // namespace

EHexPatternError::EHexPatternError(std::string Token)
    : EConvertError(InvalidIntegerMessage("$" + Token)), FToken(std::move(Token)) {}

std::vector<int> HexPattern(std::string_view Text, THexTokens Tokens) {
    std::vector<int> Pattern;
    size_t Pos = 0;
    for (;;) {
        while (Pos < Text.size() && IsBlank(Text[Pos], Tokens))
            ++Pos;
        if (Pos >= Text.size())
            return Pattern;
        size_t End = Pos;
        while (End < Text.size() && !IsBlank(Text[End], Tokens))
            ++End;
        const std::string_view Token = Text.substr(Pos, End - Pos);
        if (Token == "??")
            Pattern.push_back(AnyByte);
        else if (Tokens == THexTokens::Bytes)
            Pattern.push_back(StrictByte(Token));
        else
            for (uint8_t Byte : HexToBytes(std::string(Token)))
                Pattern.push_back(Byte);
        Pos = End;
    }
}

bool MatchesHexPattern(std::string_view Frame, const std::vector<int>& Pattern) {
    if (Frame.size() != Pattern.size())
        return false;
    // The cast matters where char is signed: byte FF would otherwise read as -1 and never equal
    // 255.
    for (size_t Index = 0; Index < Frame.size(); ++Index)
        if (Pattern[Index] != AnyByte && Pattern[Index] != static_cast<unsigned char>(Frame[Index]))
            return false;
    return true;
}
