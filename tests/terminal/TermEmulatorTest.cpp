// The console's emulation through libvterm: what xterm's sequences put on the screen, the
// answers to the device's queries, wide characters, the bounded scrollback and each line's
// time, and input that must neither hang nor grow memory.
#include "TermEmulatorUnit.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class TermEmulatorTest : public testing::Test {
protected:
    TermEmulatorTest() {
        Term.OnOutput = [this](std::string_view Bytes) { Sent += Bytes; };
    }
    std::string Screen() const {
        std::string Text;
        for (int Row = 0; Row < Term.Rows(); ++Row)
            Text += Term.LineText(Term.ScrollbackRows() + Row) + "\n";
        return Text;
    }
    std::string Row(int Row) const { return Term.LineText(Term.ScrollbackRows() + Row); }
    TTermCell Cell(int Row, int Col) const {
        std::vector<TTermCell> Cells;
        Term.LineCells(Term.ScrollbackRows() + Row, Cells);
        return Cells[static_cast<size_t>(Col)];
    }

    TTermEmulator Term{5, 20};
    std::string Sent;
};

TEST_F(TermEmulatorTest, CursorMovesEraseAndScrollRegionsPlaceTextAsXtermDoes) {
    Term.Feed("hello\r\nworld\x1b[1;3HX\x1b[3;5Hmid\x1b[2;1H\x1b[K", 1);
    EXPECT_EQ(Screen(), "heXlo\n\n    mid\n\n\n");
    Term.Feed("\x1b[2J\x1b[H1\r\n2\r\n3\r\n4\r\n5\x1b[2;4r\x1b[4;1H\n", 1);
    EXPECT_EQ(Screen(), "1\n3\n4\n\n5\n"); // only rows 2 to 4 scrolled
    Term.Feed("\x1b[r\x1b[H\x1b[2@ab\x1b[1P", 1);
    EXPECT_EQ(Row(0), "ab"); // two blanks made room, "ab" filled them, the 1 was deleted
    Term.Feed("\x1b[H\x1b[2J\tT\bU", 1);
    EXPECT_EQ(Row(0), "        U");
}

TEST_F(TermEmulatorTest, DamageCountsWholeScreenScrollsAndMovesTheRowsChangedBefore) {
    struct TCase {
        const char* Name;
        std::string Bytes;
        int Up;
        bool Scrolled;
        int First;
        int Last;
    };
    // The screen has five rows; the cursor starts on the last one, the screen full.
    const TCase Cases[] = {
        {"one line", "a\r\n", 1, false, 3, 4},
        {"three lines", "a\r\nb\r\nc\r\n", 3, false, 1, 4},
        {"an edit, then a scroll moves it", "\x1b[3;1HX\x1b[5;1H\r\n", 1, false, 1, 4},
        {"the cursor's trip, moved", "\x1b[1;1HX\x1b[5;1H\r\n\r\n", 2, false, 0, 4},
        {"CSI S", "\x1b[2S", 2, false, 3, 4},
        {"a scroll region", "\x1b[2;4r\x1b[4;1H\n\x1b[r", 0, true, 0, -1},
        {"a screen and more", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", 4, true, 0, -1},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Term.Feed("\x1b[2J\x1b[5;1Hx", 1);
        (void)Term.TakeDamage();
        Term.Feed(Case.Bytes, 2);
        const TTermEmulator::TDamage Damage = Term.TakeDamage();
        EXPECT_EQ(Damage.Scrolled, Case.Scrolled);
        if (Case.Scrolled)
            continue;
        EXPECT_EQ(Damage.Up, Case.Up);
        EXPECT_EQ(Damage.First, Case.First);
        EXPECT_EQ(Damage.Last, Case.Last);
    }
}

TEST_F(TermEmulatorTest, ColoursBoldUnderlineAndReverse) {
    Term.Feed("\x1b[0;32mI\x1b[1;4;7m2\x1b[0;38;5;196m3\x1b[38;2;1;2;3m4\x1b[0m5", 1);
    EXPECT_EQ(Cell(0, 0).Fg, 0x00E000u); // libvterm's green
    EXPECT_EQ(Cell(0, 1).Flags, TTermCell::Bold | TTermCell::Underline | TTermCell::Reverse);
    EXPECT_EQ(Cell(0, 2).Fg, 0xFF0000u);
    EXPECT_EQ(Cell(0, 3).Fg, 0x010203u);
    EXPECT_EQ(Cell(0, 4).Fg, DefaultColour);
}

TEST_F(TermEmulatorTest, AnswersDeviceAttributesAndCursorPosition) {
    Term.Feed("\x1b[3;7H\x1b[6n", 1);
    EXPECT_EQ(Sent, "\x1b[3;7R");
    Sent.clear();
    Term.Feed("\x1b[c", 1);
    EXPECT_EQ(Sent.substr(0, 3), "\x1b[?");
    EXPECT_EQ(Sent.back(), 'c');
}

TEST_F(TermEmulatorTest, CursorKeysFollowTheModeTheDeviceSet) {
    Term.Key(TTermEmulator::TKey::Up, false, false, false);
    Term.Feed("\x1b[?1h", 1);
    Term.Key(TTermEmulator::TKey::Up, false, false, false);
    Term.FunctionKey(5, false, false, false);
    EXPECT_EQ(Sent, "\x1b[A\x1bOA\x1b[15~");
}

TEST_F(TermEmulatorTest, WideCharactersTakeTwoCellsAndShowOnce) {
    Term.SetEncoding(TTermEncoding::Utf8);
    Term.Feed("温度x", 1);
    EXPECT_EQ(Cell(0, 0).Width, 2);
    EXPECT_EQ(Cell(0, 1).Width, 0);
    EXPECT_EQ(Cell(0, 4).Char, U'x');
    EXPECT_EQ(Row(0), "温度x");
    Term.Feed("\r\n\r\n\r\n\r\n\r\n", 1); // into the scrollback, and read back from there
    ASSERT_EQ(Term.ScrollbackRows(), 1);
    EXPECT_EQ(Term.LineText(0), "温度x");
    std::vector<TTermCell> Cells;
    Term.LineCells(0, Cells);
    EXPECT_EQ(Cells[2].Width, 2);
}

TEST_F(TermEmulatorTest, AlternateScreenLeavesTheShellScreenAsItWas) {
    Term.Feed("shell$ ", 1);
    Term.Feed("\x1b[?1049h\x1b[Hfull screen", 1);
    EXPECT_TRUE(Term.AltScreen());
    EXPECT_EQ(Row(0), "full screen");
    Term.Feed("\x1b[?1049l", 1);
    EXPECT_FALSE(Term.AltScreen());
    EXPECT_EQ(Row(0), "shell$");
}

TEST_F(TermEmulatorTest, ScrollbackKeepsRowsWithTheirTimesUpToItsBound) {
    Term.SetScrollbackLimit(1000);
    for (int Line = 0; Line < 1500; ++Line)
        Term.Feed("line " + std::to_string(Line) + "\r\n", 1000 + Line);
    EXPECT_EQ(Term.ScrollbackRows(), 1000);
    EXPECT_EQ(Term.DroppedRows(), 1500 + 1 - 5 - 1000);
    // The oldest kept row and its time.
    EXPECT_EQ(Term.LineText(0), "line 496");
    EXPECT_EQ(Term.LineTime(0), 1000 + 496);
    EXPECT_EQ(Row(3), "line 1499");
    EXPECT_EQ(Term.LineTime(Term.ScrollbackRows() + 3), 1000 + 1499);
    // A long line wraps into several rows, each a row of the scrollback.
    Term.Feed(std::string(45, 'w'), 5000);
    EXPECT_EQ(Row(2), std::string(20, 'w'));
    EXPECT_EQ(Row(4), std::string(5, 'w'));
    Term.Clear();
    EXPECT_EQ(Term.ScrollbackRows(), 0);
    EXPECT_EQ(Screen(), "\n\n\n\n\n");
}

TEST_F(TermEmulatorTest, AnEmptyNewRowTakesTheTimeOfItsFirstCharacter) {
    Term.Feed("first\r\n", 100);
    Term.Feed("second", 200);
    EXPECT_EQ(Term.LineTime(Term.ScrollbackRows() + 0), 100);
    EXPECT_EQ(Term.LineTime(Term.ScrollbackRows() + 1), 200);
    EXPECT_EQ(Term.LineTime(Term.ScrollbackRows() + 2), 0);
}

TEST_F(TermEmulatorTest, EndedLinesAreReportedWholeWithTheirFirstTime) {
    std::vector<std::pair<std::string, int64_t>> Lines;
    Term.OnLineEnded = [&](const std::string& Text, int64_t Time) {
        Lines.emplace_back(Text, Time);
    };
    Term.Feed("\x1b[31mred\x1b[0m ok\r\n", 10);
    Term.Feed(std::string(25, 'a'), 20);
    Term.Feed("b\r\n", 30);
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_EQ(Lines[0], std::make_pair(std::string("red ok"), int64_t{10}));
    EXPECT_EQ(Lines[1], std::make_pair(std::string(25, 'a') + "b", int64_t{20}));
}

TEST_F(TermEmulatorTest, ResizeKeepsTheText) {
    Term.Feed("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix", 1);
    Term.Resize(3, 30);
    EXPECT_EQ(Term.Rows(), 3);
    EXPECT_EQ(Term.Cols(), 30);
    EXPECT_EQ(Row(2), "six");
    Term.Resize(8, 30); // rows come back from the scrollback
    EXPECT_EQ(Term.LineText(Term.LineCount() - 1).empty() ||
                  Screen().find("six") != std::string::npos,
              true);
    EXPECT_NE(Screen().find("two"), std::string::npos);
}

// Bad input: none of it may hang, crash or keep more than the scrollback's bound.
TEST_F(TermEmulatorTest, BadInputStaysWithinTheBound) {
    Term.SetScrollbackLimit(1000);
    std::mt19937 Random(7);
    std::string Noise(1 << 20, '\0');
    for (char& Byte : Noise)
        Byte = static_cast<char>(Random());
    Term.Feed(Noise, 1);
    Term.Feed("\x1b]0;" + std::string(1 << 20, 't') + "\x07", 1);
    Term.Feed("\x1bP" + std::string(1 << 20, 'd') + "\x1b\\", 1);
    Term.Feed(std::string(1 << 20, '\x07'), 1);
    Term.Reset();
    // A repeat with nothing printed before it (libvterm would loop for ever).
    TTermEmulator Fresh(5, 20);
    Fresh.Feed("\x1b[b\x1b[5b", 1);
    EXPECT_EQ(Fresh.LineText(0), "");
    // More parameters than libvterm has room for (it would write past them), split anywhere.
    const std::string Many =
        "\x1b[0;" + std::string(40, ':') + "32mG\x1b\a[" + std::string(30, ';') + "1;31mR";
    for (size_t Cut = 0; Cut < Many.size(); Cut += 7) {
        TTermEmulator Split(5, 20);
        Split.Feed(Many.substr(0, Cut), 1);
        Split.Feed(Many.substr(Cut), 1);
        EXPECT_EQ(Split.LineText(0), "GR");
    }
    // libvterm passes over intermediates and characters between ESC and [.
    for (const std::string Lead : {"\x1b(\xEF\xBF\xBD[", "\x1b \x91[", "\x1b\x1b\x91["}) {
        TTermEmulator Odd(5, 20);
        Odd.SetEncoding(TTermEncoding::Utf8);
        Odd.Feed(Lead + std::string(40, ':') + "mok", 1);
        EXPECT_NE(Odd.LineText(0).find("ok"), std::string::npos);
    }
    for (int Piece = 0; Piece < 10; ++Piece)
        Term.Feed(std::string(1 << 20, 'L'), 1); // a 10 MB line without a line end
    EXPECT_LE(Term.ScrollbackRows(), 1000);
    Term.Feed("\x1b[0m\r\nafter", 2);
    EXPECT_EQ(Row(4), "after");
}

std::string Repeated(const std::string& Text, int Count) {
    std::string Out;
    for (int Time = 0; Time < Count; ++Time)
        Out += Text;
    return Out;
}

// Inputs the fuzzer found: the screen shows the same whether the bytes come in one read or in
// two cut at any byte, and shows what a terminal shows.
TEST(TermEmulator, FoundInputsShowTheSameWholeAndSplitAtEveryByte) {
    struct TCase {
        TTermEncoding Encoding;
        std::string Bytes;
        std::string Screen;
    };
    const std::string Fffd = "\xEF\xBF\xBD";
    const TCase Cases[] = {
        // The line-drawing set on G0, ASCII after a non-ASCII character: "q" is a line still.
        {TTermEncoding::Utf8, "\x1b(0\xC3\xA9q\x1b(Bq", "\xC3\xA9\xE2\x94\x80q\n\n\n"},
        // The line-drawing set shifted in on G1 (SO), "n" after a GBK byte pair not in use.
        {TTermEncoding::Gbk,
         std::string("\x01\x05\x1b)03\x0em;^\r:\n\x1b[2\x00[3:{\x00 \r\xfa\xe4P1n", 29),
         ":\xE2\x94\x94;^\n" + Fffd + "P1\xE2\x94\xBC\n\n"},
        // A wide character repeated (REP) up to the row's last cell, where half of it has no room
        // (libvterm wrote past the row): the copies wrap as xterm's do, at most a row's width.
        {TTermEncoding::Gbk, ";\xE6\x93\x1b[32b",
         ";" + Repeated("\xE9\x8E\xBF", 9) + "\n" + Repeated("\xE9\x8E\xBF", 10) + "\n" +
             Repeated("\xE9\x8E\xBF", 2) + "\n"},
        // More parameters than libvterm has room for, with a DEL among them (libvterm passes
        // over it; taking it for the sequence's end let the parameters past the bound through).
        {TTermEncoding::Utf8,
         "\x1b[;" + std::string(14, ':') + "\x7f" + std::string(40, ':') + "mok", "ok\n\n\n"},
        // The same after a title (its text is not what is repeated), and ASCII repeated.
        {TTermEncoding::Utf8, "\xE4\xB8\xAD\x1b]0;t\x07\x1b[2b-\x1b[3b",
         Repeated("\xE4\xB8\xAD", 3) + "----\n\n\n"},
    };
    const auto ScreenOf = [](const TTermEmulator& Term) {
        std::string Text;
        for (int Row = 0; Row < Term.Rows(); ++Row)
            Text += Term.LineText(Term.ScrollbackRows() + Row) + "\n";
        return Text;
    };
    for (const TCase& Case : Cases) {
        for (size_t Cut = 0; Cut <= Case.Bytes.size(); ++Cut) {
            TTermEmulator Term(3, 20);
            Term.SetEncoding(Case.Encoding);
            Term.Feed(std::string_view(Case.Bytes).substr(0, Cut), 1);
            Term.Feed(std::string_view(Case.Bytes).substr(Cut), 1);
            EXPECT_EQ(ScreenOf(Term), Case.Screen)
                << "cut at " << Cut << " of " << testing::PrintToString(Case.Bytes);
        }
    }
}

} // namespace
