#pragma once
// The console's terminal: libvterm's emulation (xterm's sequences, the alternate screen, the
// answers to the device's queries) over a screen of Rows × Cols cells, with the rows that scroll
// off its top kept in a bounded scrollback. Every row carries the time its first character was
// read. Owner thread only.

#include "TermDecoderUnit.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

// A colour as drawn: 0xRRGGBB, or DefaultColour for the scheme's foreground or background.
constexpr uint32_t DefaultColour = 0x01000000;

struct TTermCell {
    enum : uint8_t { Bold = 1, Underline = 2, Italic = 4, Reverse = 8, Strike = 16 };
    char32_t Char = 0; // 0: blank
    uint8_t Width = 1; // 2: a wide character's first cell; 0: its second
    uint8_t Flags = 0;
    uint32_t Fg = DefaultColour;
    uint32_t Bg = DefaultColour;
};

// A scrollback row, kept small: a row of plain text costs its characters and little more.
struct TTermRow {
    // The cells' characters in UTF-8 up to the last that is not blank; WideTail stands for a
    // wide character's second cell.
    std::string Text;
    struct TRun {
        uint16_t Column = 0; // the run's cells start here and go on to the next run's
        uint8_t Flags = 0;
        uint32_t Fg = DefaultColour;
        uint32_t Bg = DefaultColour;
    };
    std::vector<TRun> Runs; // empty: all cells plain
    int64_t TimeNs = 0;     // CLOCK_REALTIME of the first character read; 0: none
    static constexpr char WideTail = '\xFF';
};

class TTermEmulator {
public:
    static constexpr int DefaultScrollback = 100'000;
    static constexpr int LeastScrollback = 1'000;
    static constexpr int MostScrollback = 1'000'000;

    TTermEmulator(int Rows = 24, int Cols = 80);
    ~TTermEmulator();
    TTermEmulator(const TTermEmulator&) = delete;
    TTermEmulator& operator=(const TTermEmulator&) = delete;

    // Received bytes, read at TimeNs (CLOCK_REALTIME).
    void Feed(std::string_view Bytes, int64_t TimeNs);
    TTermEncoding Encoding() const { return FDecoder.Encoding(); }
    void SetEncoding(TTermEncoding Encoding) { FDecoder.SetEncoding(Encoding); }

    void Resize(int Rows, int Cols);
    int Rows() const { return FRows; }
    int Cols() const { return FCols; }
    void SetScrollbackLimit(int Rows);
    int ScrollbackLimit() const { return FScrollbackLimit; }

    // Lines: the scrollback's rows (oldest first), then the screen's.
    int64_t LineCount() const { return static_cast<int64_t>(FScrollback.size()) + FRows; }
    int64_t ScrollbackRows() const { return static_cast<int64_t>(FScrollback.size()); }
    // Rows dropped off the scrollback's top so far: a line's index less these is its number
    // since the start, which stays the same while the scrollback moves.
    int64_t DroppedRows() const { return FDropped; }
    void LineCells(int64_t Line, std::vector<TTermCell>& Cells) const;
    // The line's characters (UTF-8), a wide character once, trailing blanks left off unless
    // kept (a row that wraps on to the next keeps its last blanks).
    std::string LineText(int64_t Line, bool KeepTrailingBlanks = false) const;
    int64_t LineTime(int64_t Line) const;
    // Screen row and column of the cursor.
    int CursorRow() const;
    int CursorCol() const;
    bool CursorVisible() const { return FCursorVisible; }
    bool AltScreen() const { return FAltScreen; }

    // What changed since the last take: the whole screen moved up by Up rows (a scroll of the
    // whole screen, what a stream of lines does), then the rows from First to Last changed (none
    // when First > Last; rows counted after the move). Scrolled: the whole screen changed
    // otherwise (a scroll region, a resize, a clear), so all of it is to be drawn again.
    struct TDamage {
        int First = 0;
        int Last = -1;
        int Up = 0;
        bool Scrolled = false;
    };
    TDamage TakeDamage();

    // Keys: xterm's sequences in the mode the device set, through OnOutput.
    enum class TKey {
        Up,
        Down,
        Left,
        Right,
        Home,
        End,
        PageUp,
        PageDown,
        Insert,
        Delete,
        Enter,
        Tab,
        Backspace,
        Escape
    };
    void Key(TKey Key, bool Shift, bool Ctrl, bool Alt);
    void FunctionKey(int Number, bool Shift, bool Ctrl, bool Alt); // F1 to F12

    // Empties the screen and the scrollback; the emulation's modes stay.
    void Clear();
    // The emulation starts afresh (modes, colours, screen); the scrollback stays.
    void Reset();

    // Bytes the terminal sends: the answers to queries and the keys' sequences.
    std::function<void(std::string_view)> OnOutput;
    // Raised after a feed changed what shows.
    std::function<void()> OnBell;
    // Raised with each line that ended (a line feed moved the cursor off it): its text and time.
    std::function<void(const std::string& Text, int64_t TimeNs)> OnLineEnded;
    // Raised before rows drop off the scrollback's top (Count of them).
    std::function<void(int64_t Count)> OnRowsDropped;

private:
    friend struct TTermCallbacks; // libvterm's callbacks

    void FeedText(std::string_view Text);
    void EndLine();
    TTermCell ScreenCell(int Row, int Col) const;
    void TrimScrollback();
    int64_t AbsoluteRow(int ScreenRow) const { return FDropped + ScrollbackRows() + ScreenRow; }

    VTerm* FTerm = nullptr;
    VTermScreen* FScreen = nullptr;
    TTermDecoder FDecoder;
    int FRows;
    int FCols;
    int FScrollbackLimit = DefaultScrollback;
    std::deque<TTermRow> FScrollback;
    int64_t FDropped = 0;
    std::vector<int64_t> FScreenTimes; // a time for each screen row, as TTermRow::TimeNs
    int64_t FFeedTime = 0;             // the time of the bytes being fed
    int64_t FLineStart = 0;            // the absolute row the current line began on
    int FPushedRows = 0;               // rows pushed by the scroll under way
    TDamage FDamage;
    void Damaged(int First, int Last);
    void Moved(int DestTop, int SrcTop, int SrcEnd, bool WholeWidth);
    bool FCursorVisible = true;
    bool FAltScreen = false;
    std::string FText;    // decoded text, reused
    std::string FGuarded; // the decoded text as libvterm gets it, reused
    // Where the text fed so far ends inside a control sequence or string (see GuardSequences).
    enum class TSeqState : uint8_t { Text, Escape, C1Lead, Csi, CsiCut, String, StringEscape };
    TSeqState FSeqState = TSeqState::Text;
    int FSeparators = 0;
    int FRepeatCount = 0;     // a control sequence's first parameter, for a repeat
    bool FPlainCsi = true;    // no private marker nor intermediate in it (a repeat)
    std::string FLastPrinted; // the last character printed, UTF-8
    void GuardSequences(std::string_view Text, std::string& Out);
    void NotePrinted(unsigned char Byte);
};
