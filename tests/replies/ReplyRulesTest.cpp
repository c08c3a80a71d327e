// Reply rules: what each form of match takes, malformed rules that must never act, and the
// engine's order, counts, delays and hold over frames of a real traffic record.

#include "CodePageUnit.h"
#include "ReplyEngineUnit.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

struct TMatchCase {
    const char* Match; // UTF-8
    std::string Frame;
    bool Matches;
};

TEST(ReplyMatcherTest, EachFormTakesWhatItSays) {
    const std::string Request("\x01\x03\x00\x00\x00\x02\xC4\x0B", 8);
    const TMatchCase Cases[] = {
        {"01 03 00 00 00 02 C4 0B", Request, true},
        {"01 03 ?? ?? 00 02 ?? ??", Request, true},
        {"1 3 0 0 0 2 c4 b", Request, true},            // one digit and lower case
        {"01 03 ?? ?? 00 02", Request, false},          // hex is the whole frame
        {"01 03 ?? ?? 00 02 ?? ?? ??", Request, false}, // longer than the frame
        {"01\t03\r\n?? ?? 00 02 ?? ??", Request, true}, // any blank separates
        {"02 03 ?? ?? 00 02 ?? ??", Request, false},
        {"text:OK", "\r\nOK\r\n", true},         // text is found anywhere
        {"text:OK\\r\\n", "AT\r\nOK\r\n", true}, // with the send list's escapes
        {"text:\\x01\\x03", Request, true},
        {"text:ok", "OK", false},                     // case counts
        {"text:温度", Utf8ToGbk("当前温度25"), true}, // GBK as the frame carries it
        {"re:^\\+CSQ: \\d+,\\d+", "+CSQ: 17,99\r\n", true},
        {"re:^OK$", "ERROR", false},
        {"re:温度=\\d+", Utf8ToGbk("温度=25"), true}, // over characters, not bytes
        {"re:^.{2}$", Utf8ToGbk("温度"), true},
        {"re:\\x{FFFD}", std::string("\xFF\xFF", 2), true}, // bytes that are no character
        // Backtracking without end is cut off by the engine's match limit: no match, no hang.
        {"re:(a+)+$", std::string(64 << 10, 'a') + "b", false},
    };
    for (const TMatchCase& Case : Cases) {
        const TReplyMatcher Matcher(Utf8ToGbk(Case.Match));
        EXPECT_EQ(Matcher.Error(), "") << Case.Match;
        EXPECT_EQ(Matcher.Matches(Case.Frame), Case.Matches) << Case.Match;
    }
}

// Hostile or mistaken rules: each is refused with a reason, matches nothing and never acts.
TEST(ReplyMatcherTest, AMalformedRuleIsRefusedWithItsReason) {
    struct TCase {
        std::string Match;
        const char* ErrorHas; // UTF-8
    };
    const TCase Cases[] = {
        {"", "匹配为空"},
        {"   \r\n ", "匹配为空"},
        {"01 0x3", "0x3"},
        {"010", "010"},
        {"01 ? 03", "?"},
        {"???", "???"},
        {"zz", "zz"},
        {std::string(100'000, 'A'), "AAAA"},
        {"text:", "匹配的文本为空"},
        {"text:\\q", "\\q"},
        {"text:\\x4", "\\x4"},
        {"text:abc\\", "\\"},
        {"re:", "正则表达式为空"},
        {"re:(", "正则表达式有误"},
        {"re:a{2,1}", "正则表达式有误"},
        {"re:[z-a]", "正则表达式有误"},
        {std::string("01 \0 02", 7), std::string("\0", 1).c_str()},
    };
    for (const TCase& Case : Cases) {
        const TReplyMatcher Matcher(Case.Match);
        EXPECT_NE(GbkToUtf8(Matcher.Error()).find(Case.ErrorHas), std::string::npos)
            << Case.Match.substr(0, 20) << " -> " << GbkToUtf8(Matcher.Error());
        for (const std::string& Frame : {std::string(), std::string("\x01\x02", 2),
                                         std::string("AAAA"), std::string(64 << 10, 'A')})
            EXPECT_FALSE(Matcher.Matches(Frame)) << Case.Match.substr(0, 20);
    }
}

TReplyRule Rule(const char* Match, const char* Data, TReplyAction Action = TReplyAction::Send,
                bool Hex = true) {
    TReplyRule Result;
    Result.Match = Utf8ToGbk(Match);
    Result.Data = Utf8ToGbk(Data);
    Result.Action = Action;
    Result.Hex = Hex;
    return Result;
}

TEST(ReplyRuleTest, ASendRuleKnowsItsBytesOrWhyItHasNone) {
    TReplyRule Modbus = Rule("01 03 ?? ?? ?? ??", "01 03 04 00 2A 01 02");
    Modbus.Check = TSendCheck::Crc16;
    const TReadyRule Ready(Modbus, 1);
    EXPECT_EQ(Ready.Error, "");
    EXPECT_EQ(Ready.Reply, (TBytes{0x01, 0x03, 0x04, 0x00, 0x2A, 0x01, 0x02, 0x5B, 0xAA}));
    EXPECT_EQ(TReadyRule(Rule("text:AT", "OK\\r\\n", TReplyAction::Send, false), 1).Reply,
              (TBytes{'O', 'K', '\r', '\n'}));
    EXPECT_NE(TReadyRule(Rule("01", ""), 1).Error, "");
    EXPECT_NE(TReadyRule(Rule("01", "GG"), 1).Error, "");
    EXPECT_NE(TReadyRule(Rule("01", "\\z", TReplyAction::Send, false), 1).Error, "");
    EXPECT_NE(TReadyRule(Rule("re:(", "01"), 1).Error, "");
    // Only a send needs data.
    EXPECT_EQ(TReadyRule(Rule("01", "", TReplyAction::StopLog), 1).Error, "");
}

// The engine over a traffic record, with every action written down in order.
class ReplyEngineTest : public testing::Test {
protected:
    ReplyEngineTest() {
        Engine.OnAction = [this](const TReplyRule& Rule, const TBytes& Reply) {
            if (Rule.Name == "fail")
                throw Exception("no port");
            Acted.push_back(Rule.Name + ":" + std::string(Reply.begin(), Reply.end()));
        };
    }

    void Receive(const std::string& Frame) {
        Recorder.Received(Frame, nullptr, 0);
        Recorder.EndOpenFrame();
    }

    // Runs the event loop until Count actions have run, or a second has passed.
    void AwaitActions(size_t Count) {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (Acted.size() < Count && std::chrono::steady_clock::now() < Deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    static TReplyRule Named(const char* Name, const char* Match, const char* Data) {
        TReplyRule Result = Rule(Match, Data);
        Result.Name = Name;
        return Result;
    }

    TTrafficRecorder Recorder;
    TReplyEngine Engine{Recorder};
    std::vector<std::string> Acted;
};

TEST_F(ReplyEngineTest, TheFirstTickedRuleThatMatchesActsOnce) {
    std::vector<TReplyRule> Rules = {Named("off", "41", "01"), Named("bad", "re:(", "02"),
                                     Named("a", "41", "03"), Named("b", "41", "04"),
                                     Named("c", "42", "05")};
    Rules[0].Selected = false;
    Engine.SetRules(Rules);
    Receive("A");
    Receive("B");
    Receive("C"); // no rule
    // Actions never run inside the record's notice.
    EXPECT_TRUE(Acted.empty());
    AwaitActions(2);
    EXPECT_EQ(Acted, (std::vector<std::string>{"a:\x03", "c:\x05"}));
    EXPECT_EQ(Engine.Hits(0) + Engine.Hits(1) + Engine.Hits(3), 0U);
    EXPECT_EQ(Engine.Hits(2), 1U);
    EXPECT_EQ(Engine.Hits(4), 1U);
}

TEST_F(ReplyEngineTest, OnlyReceivedFramesAreTried) {
    Engine.SetRules(
        {Named("a", "41", "01"), Named("note", "text:A", "01"), Named("b", "42", "02")});
    Recorder.Sent("A", TCommTime::Now());
    Recorder.Event("A");
    Receive("B"); // its action would come after theirs
    AwaitActions(1);
    EXPECT_EQ(Acted, (std::vector<std::string>{"b:\x02"}));
}

TEST_F(ReplyEngineTest, ARuleDoneWithItsTimesLeavesTheFrameToTheNext) {
    std::vector<TReplyRule> Rules = {Named("twice", "41", "01"), Named("then", "41", "02")};
    Rules[0].Times = 2;
    Engine.SetRules(Rules);
    for (int Frame = 0; Frame < 4; ++Frame)
        Receive("A");
    AwaitActions(4);
    EXPECT_EQ(Acted,
              (std::vector<std::string>{"twice:\x01", "twice:\x01", "then:\x02", "then:\x02"}));
    // A change elsewhere keeps the count; zeroing starts the rule again.
    Rules.push_back(Named("new", "42", "03"));
    Engine.SetRules(Rules);
    EXPECT_EQ(Engine.Hits(0), 2U);
    Engine.ZeroHits();
    Receive("A");
    AwaitActions(5);
    EXPECT_EQ(Acted.back(), "twice:\x01");
    Rules[0].Data = "09";
    Engine.SetRules(Rules);
    EXPECT_EQ(Engine.Hits(0), 0U); // a changed rule starts from nothing
}

TEST_F(ReplyEngineTest, DelaysKeepTheFramesOrder) {
    std::vector<TReplyRule> Rules = {Named("slow", "41", "01"), Named("quick", "42", "02")};
    Rules[0].Delay = 40;
    Engine.SetRules(Rules);
    const auto Start = std::chrono::steady_clock::now();
    Receive("A");
    Receive("B");
    AwaitActions(2);
    EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(40));
    EXPECT_EQ(Acted, (std::vector<std::string>{"slow:\x01", "quick:\x02"}));
}

TEST_F(ReplyEngineTest, HeldRulesNeitherActNorCount) {
    std::vector<TReplyRule> Rules = {Named("a", "41", "01"), Named("b", "42", "02")};
    Rules[0].Delay = 30;
    Engine.SetRules(Rules);
    Receive("A"); // waiting for its delay when the hold comes
    Engine.SetHeld(true);
    Receive("A");
    EXPECT_EQ(Engine.Hits(0), 1U);
    Engine.SetHeld(false);
    Receive("B"); // a kept action of the first frame would come before it
    AwaitActions(1);
    EXPECT_EQ(Acted, (std::vector<std::string>{"b:\x02"}));
}

TEST_F(ReplyEngineTest, AFailedActionIsKeptAndTheNextOnesRun) {
    Engine.SetRules({Named("fail", "41", "01"), Named("b", "42", "02")});
    Receive("A");
    Receive("B");
    AwaitActions(1);
    EXPECT_EQ(Acted, (std::vector<std::string>{"b:\x02"}));
    EXPECT_EQ(Engine.LastFailure(), "no port");
}

} // namespace
