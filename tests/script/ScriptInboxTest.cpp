// The frames a script has not taken: text across frames, whole-frame patterns, the bound.

#include "HexPatternUnit.h"
#include "ScriptInboxUnit.h"
#include "SysUtilsUnit.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <cctype>

#include <optional>
#include <string>
#include <vector>

namespace {

// Left has to list every frame that remains, because the test expects the inbox to be empty after
// them.
struct TTextCase {
    const char* Name;
    std::vector<std::string> Frames;
    std::string Text;
    std::optional<std::string> Found;
    std::vector<std::string> Left; // what the next takes return, in order
};

// In the second case the match begins in "log" and ends in "in:": the latter is returned, "log" is
// dropped and "x" stays. A frame is returned whole, so "login: " keeps its trailing blank. Zero
// bytes need strings built with a length.
const TTextCase TextCases[] = {
    {"in one frame", {"login: "}, "login:", "login: ", {}},
    {"across frames: the frame that completes it", {"log", "in:", "x"}, "login:", "in:", {"x"}},
    {"the first occurrence", {"OK", "OK 2"}, "OK", "OK", {"OK 2"}},
    {"not there: nothing is taken", {"ab", "cd"}, "xy", std::nullopt, {"ab", "cd"}},
    {"zero bytes are characters",
     {std::string("a\0b", 3)},
     std::string("\0b", 2),
     std::string("a\0b", 3),
     {}},
};

class InboxText : public testing::TestWithParam<TTextCase> {};

TEST_P(InboxText, FindsTheFrameAndTakesUpToIt) {
    TScriptInbox Inbox;
    for (const std::string& Frame : GetParam().Frames)
        Inbox.Add(Frame);
    EXPECT_EQ(Inbox.TakeText(GetParam().Text), GetParam().Found);
    for (const std::string& Next : GetParam().Left)
        EXPECT_EQ(Inbox.TakeNext(), Next);
    EXPECT_EQ(Inbox.TakeNext(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, InboxText, testing::ValuesIn(TextCases),
                         [](const auto& Info) { return CaseName(Info.param.Name); });

// A failed search must leave its frames in place, or "Pass" and "wo" would be lost before "rd: "
// completes the text. Only that last frame is returned, but all three are used up.
TEST(Inbox, TextSearchGoesOnAcrossLaterFrames) {
    TScriptInbox Inbox;
    Inbox.Add("Pass");
    EXPECT_EQ(Inbox.TakeText("Password:"), std::nullopt);
    Inbox.Add("wo");
    EXPECT_EQ(Inbox.TakeText("Password:"), std::nullopt);
    Inbox.Add("rd: ");
    EXPECT_EQ(Inbox.TakeText("Password:"), "rd: ");
    EXPECT_TRUE(Inbox.Empty());
}

// Unlike a text search, a pattern search uses up the frames it rejects, even when nothing matches.
// The pattern is four bytes long, so the frames of three and five bytes fail although they begin
// with 01 03.
TEST(Inbox, HexMatchesWholeFramesAndSkipsOthers) {
    TScriptInbox Inbox;
    const std::vector<int> Pattern = HexPattern("01 03 ?? ??");
    Inbox.Add(std::string("\x01\x03\x02", 3));         // too short
    Inbox.Add(std::string("\x01\x03\x02\x00\x05", 5)); // too long
    Inbox.Add(std::string("\x01\x03\xAA\xBB", 4));
    Inbox.Add("after");
    EXPECT_EQ(Inbox.TakeMatching(Pattern), std::string("\x01\x03\xAA\xBB", 4));
    EXPECT_EQ(Inbox.TakeNext(), "after");
    Inbox.Add("no");
    EXPECT_EQ(Inbox.TakeMatching(Pattern), std::nullopt);
    EXPECT_TRUE(Inbox.Empty()); // frames that did not match are behind the script
}

// Each frame is just over a quarter of the bound, so four exceed it and at most three fit. The
// check above zero rules out an inbox that meets its bound by dropping everything.
TEST(Inbox, KeepsAtMostItsBoundDroppingTheOldest) {
    TScriptInbox Inbox;
    const std::string Frame(TScriptInbox::MostBytes / 4 + 1, 'x');
    for (int Count = 0; Count < 8; ++Count)
        Inbox.Add(Frame);
    EXPECT_LE(Inbox.Bytes(), TScriptInbox::MostBytes);
    EXPECT_GT(Inbox.Bytes(), 0u);
}

TEST(HexPattern, ReadsTokensAsTheSendBoxDoesWithWildcards) {
    EXPECT_EQ(HexPattern(" 01 ?? ff\r\n0a "), (std::vector<int>{1, AnyByte, 255, 10}));
    EXPECT_TRUE(HexPattern("").empty());
    EXPECT_THROW(HexPattern("01 ?x"), EConvertError);
    EXPECT_THROW(HexPattern("zz"), EConvertError);
}

} // namespace
