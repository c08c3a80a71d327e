#pragma once
// A frame's bytes as a pattern: hex tokens with "??" for any byte. The scripts' expecthex and the
// reply rules' hex matches both read their patterns here.

#include "SysUtilsUnit.h"

#include <string>
#include <string_view>
#include <vector>

// How a pattern's byte tokens are read.
enum class THexTokens : uint8_t {
    // As the send box reads them (HexToBytes): tokens between codes 0 to 32, each giving its
    // low byte; a bad one raises the send box's conversion error.
    SendBox,
    // One byte each, of one or two hex digits, between blanks, tabs and line breaks; any other
    // token (a control character in it included) raises EHexPatternError.
    Bytes,
};

// A token that is neither a byte nor "??"; Token() is the token as it stands.
class EHexPatternError : public EConvertError {
public:
    explicit EHexPatternError(std::string Token);
    const std::string& Token() const { return FToken; }

private:
    std::string FToken;
};

// One entry per byte: its value (0 to 255), or AnyByte for "??".
inline constexpr int AnyByte = -1;
std::vector<int> HexPattern(std::string_view Text, THexTokens Tokens = THexTokens::SendBox);
// Whether Frame is exactly as long as Pattern and has its bytes where it names one.
bool MatchesHexPattern(std::string_view Frame, const std::vector<int>& Pattern);
