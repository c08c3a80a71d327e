#include "HexPatternUnit.h"

#include "ConvertUnit.h"

std::vector<int> HexPattern(const std::string& Text) {
    std::vector<int> Pattern;
    size_t Pos = 0;
    for (;;) {
        while (Pos < Text.size() && static_cast<unsigned char>(Text[Pos]) <= 32)
            ++Pos;
        if (Pos >= Text.size())
            return Pattern;
        size_t End = Pos;
        while (End < Text.size() && static_cast<unsigned char>(Text[End]) > 32)
            ++End;
        const std::string Token = Text.substr(Pos, End - Pos);
        if (Token == "??")
            Pattern.push_back(AnyByte);
        else
            for (uint8_t Byte : HexToBytes(Token))
                Pattern.push_back(Byte);
        Pos = End;
    }
}

bool MatchesHexPattern(std::string_view Frame, const std::vector<int>& Pattern) {
    if (Frame.size() != Pattern.size())
        return false;
    for (size_t Index = 0; Index < Frame.size(); ++Index)
        if (Pattern[Index] != AnyByte && Pattern[Index] != static_cast<unsigned char>(Frame[Index]))
            return false;
    return true;
}
