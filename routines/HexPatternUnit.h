#pragma once
// A frame's bytes as a pattern: hex tokens as in the send box, with "??" for any byte.

#include <string>
#include <string_view>
#include <vector>

// One entry per token: the byte's value (0 to 255), or AnyByte for "??". Tokens are read by
// HexToBytes, so a bad one raises its conversion error.
inline constexpr int AnyByte = -1;
std::vector<int> HexPattern(const std::string& Text);
// Whether Frame is exactly as long as Pattern and has its bytes where it names one.
bool MatchesHexPattern(std::string_view Frame, const std::vector<int>& Pattern);
