#include "SysUtilsUnit.h"

#include <cstddef>
#include <optional>

namespace {

bool IsBlank(char C) {
    return C == ' ' || C == '\t';
}

// Hex digits only, value at most 0xFFFFFFFF (leading zeros free). Empty fails.
std::optional<uint32_t> ParseHexMagnitude(std::string_view Digits) {
    if (Digits.empty())
        return std::nullopt;
    uint64_t Value = 0;
    for (char C : Digits) {
        int Digit = HexDigitValue(C);
        if (Digit < 0)
            return std::nullopt;
        Value = Value * 16 + static_cast<uint64_t>(Digit);
        if (Value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<uint32_t>(Value);
}

// Decimal digits only, value at most Limit. Empty fails.
std::optional<uint64_t> ParseDecimalMagnitude(std::string_view Digits, uint64_t Limit) {
    if (Digits.empty())
        return std::nullopt;
    uint64_t Value = 0;
    for (char C : Digits) {
        if (C < '0' || C > '9')
            return std::nullopt;
        Value = Value * 10 + static_cast<uint64_t>(C - '0');
        if (Value > Limit)
            return std::nullopt;
    }
    return Value;
}

// Length of a hex prefix ("$", "x", "X", "0x", "0X") at the start of Text, or 0.
size_t HexPrefixLength(std::string_view Text) {
    if (!Text.empty() && (Text[0] == '$' || Text[0] == 'x' || Text[0] == 'X'))
        return 1;
    if (Text.size() >= 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X'))
        return 2;
    return 0;
}

} // namespace

std::string InvalidIntegerMessage(const std::string& Text) {
    return "'" + Text + "' is not a valid integer value";
}

bool TryStrToInt(const std::string& Text, int32_t& Value) {
    std::string_view Rest(Text);
    while (!Rest.empty() && IsBlank(Rest.front()))
        Rest.remove_prefix(1);
    bool Negative = false;
    if (!Rest.empty() && (Rest.front() == '+' || Rest.front() == '-')) {
        Negative = Rest.front() == '-';
        Rest.remove_prefix(1);
    }

    if (size_t Prefix = HexPrefixLength(Rest)) {
        // A hex number is a 32-bit pattern: $FFFFFFFF is -1, and a sign negates the pattern.
        std::optional<uint32_t> Pattern = ParseHexMagnitude(Rest.substr(Prefix));
        if (!Pattern)
            return false;
        uint32_t Bits = Negative ? 0u - *Pattern : *Pattern;
        Value = static_cast<int32_t>(Bits);
        return true;
    }

    const uint64_t Limit = Negative ? 2147483648u : 2147483647u;
    std::optional<uint64_t> Magnitude = ParseDecimalMagnitude(Rest, Limit);
    if (!Magnitude)
        return false;
    int64_t Signed =
        Negative ? -static_cast<int64_t>(*Magnitude) : static_cast<int64_t>(*Magnitude);
    Value = static_cast<int32_t>(Signed);
    return true;
}

int32_t StrToInt(const std::string& Text) {
    int32_t Value = 0;
    if (!TryStrToInt(Text, Value))
        throw EConvertError(InvalidIntegerMessage(Text));
    return Value;
}
