// Text out of the console and the search: plain text without escape sequences, with or without
// the times, and hits as plain text or regular expression, ignoring case or not.
#include "TermTextUnit.h"

#include <gtest/gtest.h>

namespace {

TEST(TermText, LinesComeOutPlainWithOrWithoutTimes) {
    TTermEmulator Term(3, 20);
    Term.Feed("\x1b[32mI (1) boot\x1b[0m\r\n", int64_t{1'700'000'000'123'000'000});
    // Both ends of the range count: row 1 is still empty and adds the second line end.
    EXPECT_EQ(TermLinesText(Term, 0, 1, false), "I (1) boot\n\n");
    const std::string Timed = TermLinesText(Term, 0, 0, true);
    ASSERT_EQ(Timed.size(), std::string("HH:MM:SS.mmm I (1) boot\n").size());
    // The time's last 123'000'000 ns are the 123 ms; the hour, minute and second digits go
    // unchecked.
    EXPECT_EQ(Timed.substr(8, 4), ".123");
    EXPECT_EQ(Timed.substr(12), " I (1) boot\n");
    // A row with no time yet gets twelve blanks, the width of HH:MM:SS.mmm, so the text column
    // stays aligned.
    EXPECT_EQ(TermLinesText(Term, 1, 1, true), std::string(12, ' ') + " \n");
    const std::string Log = TermLogLine("text", int64_t{1'700'000'000'123'000'000});
    EXPECT_EQ(Log.size(), std::string("YYYY-MM-DD HH:MM:SS.mmm text").size());
    EXPECT_EQ(Log.substr(19), ".123 text");
}

TEST(TermText, FindsInTheScrollbackAndOnTheScreen) {
    TTermEmulator Term(3, 40);
    Term.Feed("Error one\r\nok\r\nerror two\r\nok\r\nlast ERROR", 1);
    ASSERT_GT(Term.ScrollbackRows(), 0);
    struct TCase {
        TTermFindQuery Query;
        std::vector<int64_t> Lines;
    } Cases[] = {
        {{"error", false, false}, {2}},  {{"error", false, true}, {0, 2, 4}},
        {{"^e.*r", true, true}, {0, 2}}, {{"o+", true, false}, {0, 0, 1, 2, 2, 3}},
        {{"", false, false}, {}},
    };
    for (const TCase& Case : Cases) {
        std::vector<int64_t> Lines;
        for (const TTermHit& Hit : TermFindAll(Term, Case.Query))
            Lines.push_back(Hit.Line);
        EXPECT_EQ(Lines, Case.Lines) << Case.Query.Text.toStdString();
    }
    const std::vector<TTermHit> Hits = TermFindAll(Term, {"two", false, false});
    ASSERT_EQ(Hits.size(), 1u);
    EXPECT_EQ(Hits[0].Start, 6);
    EXPECT_EQ(Hits[0].Length, 3);
    QString Error;
    // A pattern that does not compile gives no hits and fills Error.
    EXPECT_TRUE(TermFindAll(Term, {"(", true, false}, &Error).empty());
    EXPECT_FALSE(Error.isEmpty());
}

} // namespace
