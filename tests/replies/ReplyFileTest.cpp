// The rules' file: any rule comes back exactly, the file a person writes is read, and a hostile
// or mistaken file is refused with its line and reason, never half taken.

#include "CodePageUnit.h"
#include "ReplyFileUnit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

// Literals are UTF-8 in the source and rules hold GBK, so the texts are converted here. The
// default arguments equal a new rule's own values; the test that leaves columns out relies on
// that.
TReplyRule Rule(const char* Name, const char* Match, TReplyAction Action, const char* Data,
                bool Hex = true, TSendCheck Check = TSendCheck::None, int32_t Delay = 0,
                int32_t Times = 0, bool Selected = true) {
    TReplyRule Result;
    Result.Selected = Selected;
    Result.Name = Utf8ToGbk(Name);
    Result.Match = Utf8ToGbk(Match);
    Result.Action = Action;
    Result.Data = Utf8ToGbk(Data);
    Result.Hex = Hex;
    Result.Check = Check;
    Result.Delay = Delay;
    Result.Times = Times;
    return Result;
}

// Each row strains the format somewhere: commas, quotes, backslashes, outer blanks, line breaks
// inside a field, empty texts, and the largest delay and count. In GBK 乗 is the bytes 81 5C, whose
// second byte equals a backslash, so code that looks at single bytes could take it for an escape.
// The first row is also used alone by other tests, one of which spells out its exact line.
std::vector<TReplyRule> AwkwardRules() {
    return {
        Rule("读寄存器", "01 03 ?? ?? 00 02 ?? ??", TReplyAction::Send, "01 03 04 00 2A 01 02",
             true, TSendCheck::Crc16, 0, 0),
        Rule("a, \"b\"", "text:AT\\r", TReplyAction::Send, "OK\\r\\n", false, TSendCheck::Sum,
             3600000, 1000000, false),
        Rule("  blanks ", "re:^\\+CSQ: (\\d+),\"x\"$", TReplyAction::Note, "信号, 乗\\", false),
        Rule("", "", TReplyAction::StartLog, "/tmp/a b,c.log", false),
        Rule("\n", "01", TReplyAction::StopLog, ""),
        Rule("乗", "re:[,\"\n]", TReplyAction::StopSendList, "", true, TSendCheck::None, 7, 3),
    };
}

TEST(ReplyFileTest, AnyRuleComesBackExactly) {
    const std::vector<TReplyRule> Rules = AwkwardRules();
    EXPECT_EQ(ReplyFile::Parse(ReplyFile::Format(Rules)), Rules);
    EXPECT_TRUE(ReplyFile::Parse(ReplyFile::Format({})).empty());
    EXPECT_TRUE(ReplyFile::Parse("").empty());
}

TEST(ReplyFileTest, IsTheSendListsCsvWithTheRulesColumns) {
    EXPECT_EQ(ReplyFile::Format({AwkwardRules()[0]}),
              "选用,名称,匹配,动作,数据,十六进制,校验,延时(ms),次数\n"
              "1,读寄存器,01 03 ?? ?? 00 02 ?? ??,发送,01 03 04 00 2A 01 02,1,CRC16,0,0\n");
    // Columns by name in any order; one left out takes a new rule's value.
    const std::vector<TReplyRule> Read =
        ReplyFile::Parse("匹配,动作,数据\r\ntext:AT,发送,OK\r\n\r\n");
    // The text has CRLF line ends and closes with a blank line, which must be skipped and not
    // refused as a row with too few fields.
    ASSERT_EQ(Read.size(), 1U);
    EXPECT_EQ(Read[0], Rule("", "text:AT", TReplyAction::Send, "OK"));
    // The extension is replaced, whatever it is, and the directory kept.
    EXPECT_EQ(ReplyFile::FileNameBeside("/etc/velmora/Config.ini"),
              "/etc/velmora/Config.replies.csv");
    EXPECT_EQ(ReplyFile::FileNameBeside("bench.conf"), "bench.replies.csv");
}

TEST(ReplyFileTest, AHostileFileNamesItsLineAndWhatIsWrong) {
    const std::string Header = "选用,名称,匹配,动作,数据,十六进制,校验,延时(ms),次数\n";
    struct TCase {
        std::string Text;
        std::string Message;
    };
    const TCase Cases[] = {
        {"匹配,Action\n", "第1行：未知的列“Action”"},
        {"匹配,匹配\n", "第1行：重复的列“匹配”"},
        {Header + "1,a,01,回复,01,1,无,0,0\n",
         "第2行：“动作”应为 发送、备注、开始记录、停止记录 或 停止发送列表"},
        {Header + "1,a,01,,01,1,无,0,0\n",
         "第2行：“动作”应为 发送、备注、开始记录、停止记录 或 停止发送列表"},
        {Header + "1,a,01,发送,01,1,无,0,-1\n", "第2行：“次数”应为 0 到 1000000 的整数"},
        {Header + "1,a,01,发送,01,1,无,0,1000001\n", "第2行：“次数”应为 0 到 1000000 的整数"},
        {Header + "1,a,01,发送,01,1,无,0,99999999999999999999\n",
         "第2行：“次数”应为 0 到 1000000 的整数"},
        {Header + "1,a,01,发送,01,1,无,0x10,0\n", "第2行：“延时(ms)”应为 0 到 3600000 的整数"},
        {Header + "2,a,01,发送,01,1,无,0,0\n", "第2行：“选用”应为 0 或 1"},
        {Header + "1,a,01,发送,01,1,md5,0,0\n", "第2行：“校验”应为 无、校验和 或 CRC16"},
        {Header + "1,a,01,发送\n", "第2行：应有 9 个字段，实有 4 个"},
        {Header + "1,a,01,发送,01,1,无,0,0,extra\n", "第2行：应有 9 个字段，实有 10 个"},
        {Header + "1,\"a,01,发送,01,1,无,0,0\n", "第2行：引号没有闭合"},
        {Header + "1,\"a\"x,01,发送,01,1,无,0,0\n", "第2行：引号后应为逗号或行尾"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        try {
            ReplyFile::Parse(Case.Text);
            ADD_FAILURE() << "no error";
        } catch (const Exception& Error) {
            EXPECT_EQ(GbkToUtf8(Error.what()), Case.Message);
        }
    }
    // One rule over the limit is refused; after pop_back the list is exactly at the limit and must
    // be read in full.
    std::vector<TReplyRule> Many(MaxReplyRules + 1, AwkwardRules()[0]);
    EXPECT_THROW(ReplyFile::Parse(ReplyFile::Format(Many)), Exception);
    Many.pop_back();
    EXPECT_EQ(ReplyFile::Parse(ReplyFile::Format(Many)).size(), MaxReplyRules);
}

// Random bytes and random cuts of a good file: either an error or rules that come back exactly,
// and every rule read is safe to make ready (its match compiled, its bytes built or refused).
TEST(ReplyFileTest, RandomTextIsRefusedOrReadWhole) {
    // The fixed seed gives the same texts on every run, so a failing round can be repeated.
    std::mt19937 Random(39);
    const std::string Good = ReplyFile::Format(AwkwardRules());
    const std::string Alphabet = ",\"\r\n01?a\\xre:text:发送备注";
    for (int Round = 0; Round < 2000; ++Round) {
        std::string Text = Good.substr(0, Random() % (Good.size() + 1));
        for (int Change = static_cast<int>(Random() % 4); Change > 0; --Change) {
            // An empty text would make the remainder a division by zero, so the insertion then
            // goes to position 0. Odd rounds insert bytes that mean something to the parser, even
            // rounds any byte value.
            const size_t At = Text.empty() ? 0 : Random() % Text.size();
            Text.insert(At, 1,
                        Round % 2 ? Alphabet[Random() % Alphabet.size()]
                                  : static_cast<char>(Random()));
        }
        std::vector<TReplyRule> Rules;
        try {
            Rules = ReplyFile::Parse(Text);
        } catch (const Exception&) {
            continue;
        }
        // Outside the try block on purpose: once a text has been accepted, an error in reading
        // back its formatted rules must fail the test and not count as a refusal.
        EXPECT_EQ(ReplyFile::Parse(ReplyFile::Format(Rules)), Rules);
        for (size_t Index = 0; Index < Rules.size(); ++Index) {
            const TReadyRule Ready(Rules[Index], Index + 1);
            if (!Ready.Error.empty()) {
                // A rule that could not be made ready must not match, or it would act on incoming
                // data despite its error.
                EXPECT_FALSE(Ready.Matcher.Matches("\x01\x03"));
            }
        }
    }
}

TEST(ReplyFileTest, TheStoreWritesOnlyAChangeAndKeepsABadFileAside) {
    const std::filesystem::path Dir =
        std::filesystem::temp_directory_path() / ("velmora-replies-" + std::to_string(getpid()));
    std::filesystem::create_directories(Dir);
    const std::string File = ReplyFile::FileNameBeside((Dir / "Config.ini").string());
    TReplyStore Store;
    // The directory is new and holds no such file yet; a missing file is not a load error.
    Store.Load(File);
    EXPECT_EQ(Store.LoadError(), "");
    Store.Save({});
    EXPECT_FALSE(std::filesystem::exists(File)); // never used: no file
    Store.Save(AwkwardRules());
    EXPECT_EQ(ReplyFile::Load(File), AwkwardRules());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // Load reads it.
    std::ofstream(File) << "匹配\n\"unclosed\n";
    Store.Load(File);
    EXPECT_NE(Store.LoadError(), "");
    EXPECT_TRUE(Store.Items().empty());
    // The failed load left the store empty, so these rules count as a change. The unreadable file
    // is moved to the .bad name before the new one takes its place, so nothing a person wrote is
    // lost.
    Store.Save(AwkwardRules());
    EXPECT_TRUE(std::filesystem::exists(File + ".bad"));
    EXPECT_EQ(ReplyFile::Load(File), AwkwardRules());
    std::filesystem::remove_all(Dir);
}

} // namespace
