#pragma once
// A reply rule: what a received frame must look like ("匹配") and what the program then does
// ("动作"), as the user keeps it in the rule table. Text is code-page-936 bytes.
//
// A match is one of three forms:
//   01 03 ?? ?? 00 02    hex bytes, ?? for any byte; the whole frame must be these bytes
//   text:OK\r\n          characters with the send list's escapes, found anywhere in the frame
//   re:^\+CSQ: \d+       a regular expression, searched in the frame's characters

#include "SendItemUnit.h"
#include "SysUtilsUnit.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TReplyAction : uint8_t {
    Send,     // "发送": the rule's data as a send-list item would send it
    Note,     // "备注": the data as a note row of the traffic record
    StartLog, // "开始记录": the record's log, into the file the data names (or the last one)
    StopLog,  // "停止记录"
    StopSendList, // "停止发送列表": the send list's running sequence
};

inline constexpr int32_t MaxReplyTimes = 1'000'000;
inline constexpr size_t MaxReplyRules = 1000;

struct TReplyRule {
    bool Selected = true; // "选用": the rule acts
    std::string Name;
    std::string Match;
    TReplyAction Action = TReplyAction::Send;
    std::string Data;
    bool Hex = true; // Data is hex tokens; otherwise characters with escapes
    TSendCheck Check = TSendCheck::None;
    int32_t Delay = 0; // milliseconds after the frame, 0 to MaxSendDelay
    int32_t Times = 0; // "次数": acts at most this often; 0 for every time

    bool operator==(const TReplyRule&) const = default;
};

// The caption of each action as the file stores it (GBK), and the action of a caption.
std::string ReplyActionCaption(TReplyAction Action);
bool ReplyActionFromCaption(const std::string& Caption, TReplyAction& Action);
inline constexpr TReplyAction ReplyActions[] = {TReplyAction::Send, TReplyAction::Note,
                                                TReplyAction::StartLog, TReplyAction::StopLog,
                                                TReplyAction::StopSendList};

// A rule's match made ready to test frames. An empty or malformed match is an error, kept in
// Error() (GBK); a matcher in error matches nothing.
class TReplyMatcher {
public:
    explicit TReplyMatcher(const std::string& Match);

    bool Matches(std::string_view Frame) const;
    const std::string& Error() const { return FError; }

private:
    enum class TKind : uint8_t { Hex, Text, Regex };
    void ReadHex(std::string_view Text);

    TKind FKind = TKind::Hex;
    std::vector<int> FHex; // HexPattern: a byte, or AnyByte for ??
    std::string FText;
    QRegularExpression FRegex;
    std::string FError;
};

// A rule made ready to act: its matcher, and the bytes a send rule sends (checksum included).
struct TReadyRule {
    explicit TReadyRule(const TReplyRule& Rule, size_t Number);
    TReplyMatcher Matcher;
    TBytes Reply;
    std::string Error; // GBK; the match's error or the data's; empty for a rule that can act
};
