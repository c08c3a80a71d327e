/*
 * Prepares a rule's match and data once, so that testing a frame needs no further parsing of the
 * rule. The TReplyMatcher constructor picks one of three kinds by prefix and fills that kind's
 * field, and Matches switches on the kind. TReadyRule builds the matcher first and prepares reply
 * bytes only for a good match with the Send action. Malformed text is kept as a GBK message, so
 * callers must look at the error.
 */
#include "ReplyRuleUnit.h"

#include "CodePageUnit.h"
#include "HexPatternUnit.h"

#include <QCoreApplication>

namespace {

// Indexed by the value of TReplyAction, so the order must follow the enum.
const char* const ActionCaptions[] = {"发送", "备注", "开始记录", "停止记录", "停止发送列表"};

constexpr std::string_view TextPrefix = "text:";
constexpr std::string_view RegexPrefix = "re:";

std::string Tr(const char* Source) {
    return Utf8ToGbk(QCoreApplication::translate("ReplyRule", Source).toStdString());
}

} // namespace

std::string ReplyActionCaption(TReplyAction Action) {
    return Utf8ToGbk(ActionCaptions[static_cast<size_t>(Action)]);
}

bool ReplyActionFromCaption(const std::string& Caption, TReplyAction& Action) {
    for (TReplyAction Each : ReplyActions) {
        if (Caption == ReplyActionCaption(Each)) {
            Action = Each;
            return true;
        }
    }
    return false;
}

TReplyMatcher::TReplyMatcher(const std::string& Match) {
    const std::string_view View(Match);
    try {
        if (View.starts_with(TextPrefix)) {
            FKind = TKind::Text;
            const TBytes Bytes = UnescapeText(std::string(View.substr(TextPrefix.size())));
            FText.assign(Bytes.begin(), Bytes.end());
            // An empty text would be found in every frame, so it is an error; the same goes for an
            // empty expression below.
            if (FText.empty())
                FError = Tr(QT_TRANSLATE_NOOP("ReplyRule", "匹配的文本为空"));
        } else if (View.starts_with(RegexPrefix)) {
            FKind = TKind::Regex;
            FRegex.setPattern(QString::fromStdString(GbkToUtf8(View.substr(RegexPrefix.size()))));
            if (FRegex.pattern().isEmpty())
                FError = Tr(QT_TRANSLATE_NOOP("ReplyRule", "正则表达式为空"));
            else if (!FRegex.isValid())
                FError = Tr(QT_TRANSLATE_NOOP("ReplyRule", "正则表达式有误：")) +
                         Utf8ToGbk(FRegex.errorString().toStdString());
            else
                FRegex.optimize();
        } else {
            ReadHex(View);
        }
    } catch (const EEscapeError& Error) {
        FError = Error.what();
    }
}

// Tokens of one or two hex digits, or ??, between blanks and line breaks.
void TReplyMatcher::ReadHex(std::string_view Text) {
    try {
        FHex = HexPattern(Text, THexTokens::Bytes);
    } catch (const EHexPatternError& Bad) {
        FHex.clear();
        FError = Tr(QT_TRANSLATE_NOOP("ReplyRule", "不是十六进制字节或 ??：")) +
                 Bad.Token().substr(0, 16);
        return;
    }
    // Without this error an empty pattern would match a frame of zero length.
    if (FHex.empty())
        FError = Tr(QT_TRANSLATE_NOOP("ReplyRule", "匹配为空"));
}

bool TReplyMatcher::Matches(std::string_view Frame) const {
    if (!FError.empty())
        return false;
    switch (FKind) {
    case TKind::Hex:
        return MatchesHexPattern(Frame, FHex);
    case TKind::Text:
        return Frame.find(FText) != std::string_view::npos;
    case TKind::Regex:
        // Pattern and frame are both converted from GBK to UTF-8, so the expression sees
        // characters, not bytes; bytes that are not valid GBK reach it as U+FFFD.
        return FRegex.match(QString::fromStdString(GbkToUtf8(Frame))).hasMatch();
    }
    return false;
}

TReadyRule::TReadyRule(const TReplyRule& Rule, size_t Number) : Matcher(Rule.Match) {
    Error = Matcher.Error();
    if (!Error.empty() || Rule.Action != TReplyAction::Send)
        return;
    TSendItem Item;
    Item.Name = Rule.Name;
    Item.Hex = Rule.Hex;
    Item.Data = Rule.Data;
    Item.Check = Rule.Check;
    // Bad hex tokens or escapes surface here as an exception and become Error; Reply then stays
    // empty because the assignment never happens.
    try {
        Reply = SendItemBytes(Item, Number);
        if (Reply.empty())
            Error = Tr(QT_TRANSLATE_NOOP("ReplyRule", "应答的数据为空"));
    } catch (const Exception& Failure) {
        Error = Failure.what();
    }
}
