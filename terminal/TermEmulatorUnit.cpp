#include "TermEmulatorUnit.h"

#include <vterm.h>

#include <algorithm>

namespace {

uint32_t CellColour(const VTermScreen* Screen, VTermColor Colour, bool Foreground) {
    if (Foreground ? VTERM_COLOR_IS_DEFAULT_FG(&Colour) : VTERM_COLOR_IS_DEFAULT_BG(&Colour))
        return DefaultColour;
    vterm_screen_convert_color_to_rgb(Screen, &Colour);
    return (uint32_t{Colour.rgb.red} << 16) | (uint32_t{Colour.rgb.green} << 8) | Colour.rgb.blue;
}

uint8_t CellFlags(const VTermScreenCellAttrs& Attrs) {
    return (Attrs.bold ? TTermCell::Bold : 0) | (Attrs.underline ? TTermCell::Underline : 0) |
           (Attrs.italic ? TTermCell::Italic : 0) | (Attrs.reverse ? TTermCell::Reverse : 0) |
           (Attrs.strike ? TTermCell::Strike : 0);
}

// A wide character's second cell holds -1 in libvterm.
constexpr uint32_t VtermWideTail = static_cast<uint32_t>(-1);

TTermCell ToCell(const VTermScreen* Screen, const VTermScreenCell& Cell) {
    TTermCell Out;
    if (Cell.chars[0] == VtermWideTail) {
        Out.Width = 0;
    } else {
        Out.Char = Cell.chars[0];
        Out.Width = static_cast<uint8_t>(std::clamp<int>(Cell.width, 1, 2));
    }
    Out.Flags = CellFlags(Cell.attrs);
    Out.Fg = CellColour(Screen, Cell.fg, true);
    Out.Bg = CellColour(Screen, Cell.bg, false);
    return Out;
}

bool Plain(const TTermCell& Cell) {
    return Cell.Flags == 0 && Cell.Fg == DefaultColour && Cell.Bg == DefaultColour;
}

bool Blank(const TTermCell& Cell) {
    return (Cell.Char == 0 || Cell.Char == U' ') && Cell.Width == 1 && Plain(Cell);
}

// Reads one UTF-8 character of a kept row (always well formed, as the row was made here).
char32_t NextChar(const std::string& Text, size_t& Pos) {
    const auto Lead = static_cast<unsigned char>(Text[Pos++]);
    int More = Lead >= 0xF0 ? 3 : Lead >= 0xE0 ? 2 : Lead >= 0xC0 ? 1 : 0;
    char32_t Code = More == 0 ? Lead : Lead & (0x3F >> More);
    while (More-- > 0 && Pos < Text.size())
        Code = (Code << 6) | (static_cast<unsigned char>(Text[Pos++]) & 0x3F);
    return Code;
}

void RowCells(const TTermRow& Row, int Cols, std::vector<TTermCell>& Cells) {
    Cells.assign(static_cast<size_t>(Cols), TTermCell{});
    size_t Pos = 0;
    int Col = 0;
    while (Pos < Row.Text.size() && Col < Cols) {
        TTermCell& Cell = Cells[static_cast<size_t>(Col)];
        if (Row.Text[Pos] == TTermRow::WideTail) {
            ++Pos;
            Cell.Width = 0;
            if (Col > 0)
                Cells[static_cast<size_t>(Col - 1)].Width = 2;
        } else {
            const char32_t Char = NextChar(Row.Text, Pos);
            Cell.Char = Char == U' ' ? 0 : Char;
        }
        ++Col;
    }
    for (size_t Index = 0; Index < Row.Runs.size(); ++Index) {
        const TTermRow::TRun& Run = Row.Runs[Index];
        const int End = Index + 1 < Row.Runs.size() ? Row.Runs[Index + 1].Column : Cols;
        for (int C = Run.Column; C < std::min(End, Cols); ++C) {
            Cells[static_cast<size_t>(C)].Flags = Run.Flags;
            Cells[static_cast<size_t>(C)].Fg = Run.Fg;
            Cells[static_cast<size_t>(C)].Bg = Run.Bg;
        }
    }
}

void SetColour(VTermColor& Colour, uint32_t Value, bool Foreground) {
    if (Value == DefaultColour) {
        Colour.type = Foreground ? VTERM_COLOR_DEFAULT_FG : VTERM_COLOR_DEFAULT_BG;
        return;
    }
    vterm_color_rgb(&Colour, static_cast<uint8_t>(Value >> 16), static_cast<uint8_t>(Value >> 8),
                    static_cast<uint8_t>(Value));
}

TTermRow MakeRow(const VTermScreen* Screen, int Cols, const VTermScreenCell* Cells) {
    std::vector<TTermCell> Row(static_cast<size_t>(Cols));
    int Used = 0;
    for (int Col = 0; Col < Cols; ++Col) {
        Row[static_cast<size_t>(Col)] = ToCell(Screen, Cells[Col]);
        if (!Blank(Row[static_cast<size_t>(Col)]))
            Used = Col + 1;
    }
    TTermRow Out;
    for (int Col = 0; Col < Used; ++Col) {
        const TTermCell& Cell = Row[static_cast<size_t>(Col)];
        if (Cell.Width == 0)
            Out.Text += TTermRow::WideTail;
        else
            AppendUtf8(Out.Text, Cell.Char == 0 ? U' ' : Cell.Char);
        const bool SameAsBefore = Out.Runs.empty() ? Plain(Cell)
                                                   : Out.Runs.back().Flags == Cell.Flags &&
                                                         Out.Runs.back().Fg == Cell.Fg &&
                                                         Out.Runs.back().Bg == Cell.Bg;
        if (!SameAsBefore)
            Out.Runs.push_back({static_cast<uint16_t>(Col), Cell.Flags, Cell.Fg, Cell.Bg});
    }
    if (!Out.Runs.empty() && Used < Cols && !Plain(Row[static_cast<size_t>(Used - 1)]))
        Out.Runs.push_back({static_cast<uint16_t>(Used), 0, DefaultColour, DefaultColour});
    Out.Text.shrink_to_fit();
    Out.Runs.shrink_to_fit();
    return Out;
}

// libvterm 0.1.4 picks the character set for a whole run of text by the run's first byte: after
// a non-ASCII character, the ASCII that follows in the same run skips the set in use (the line
// drawing set's "q" shows as "q", not as a line) and shows otherwise than when the same bytes
// come in two reads. Each ASCII run after a non-ASCII character goes in a write of its own, so
// it starts a run; the text is well-formed UTF-8 here, so no write cuts a character.
void WriteText(VTerm* Term, std::string_view Text) {
    size_t Start = 0;
    for (size_t At = 1; At < Text.size(); ++At) {
        const auto Before = static_cast<unsigned char>(Text[At - 1]);
        const auto Byte = static_cast<unsigned char>(Text[At]);
        if (Before >= 0x80 && Byte >= 0x20 && Byte < 0x7F) {
            vterm_input_write(Term, Text.data() + Start, At - Start);
            Start = At;
        }
    }
    if (Start < Text.size())
        vterm_input_write(Term, Text.data() + Start, Text.size() - Start);
}

} // namespace

struct TTermCallbacks {
    static TTermEmulator& Self(void* User) { return *static_cast<TTermEmulator*>(User); }

    // A changed cell holding a character gives its row the time of the bytes being fed, once;
    // a row erased whole loses its time, so that the next text on it takes a new one.
    static int Damage(VTermRect Rect, void* User) {
        TTermEmulator& Term = Self(User);
        Term.Damaged(Rect.start_row, Rect.end_row - 1);
        for (int Row = std::max(0, Rect.start_row); Row < std::min(Rect.end_row, Term.FRows);
             ++Row) {
            int64_t& Time = Term.FScreenTimes[static_cast<size_t>(Row)];
            const bool WholeRow = Rect.start_col == 0 && Rect.end_col >= Term.FCols;
            if (Time != 0 && !WholeRow)
                continue;
            bool Written = false;
            VTermScreenCell Cell;
            for (int Col = Rect.start_col; Col < Rect.end_col && !Written; ++Col) {
                vterm_screen_get_cell(Term.FScreen, VTermPos{Row, Col}, &Cell);
                Written = Cell.chars[0] != 0 && Cell.chars[0] != U' ';
            }
            if (Written && Time == 0)
                Time = Term.FFeedTime;
            else if (!Written && WholeRow)
                Time = 0;
        }
        return 1;
    }

    // Rows that move keep their times; rows pushed into the scrollback took theirs along.
    static int MoveRect(VTermRect Dest, VTermRect Src, void* User) {
        TTermEmulator& Term = Self(User);
        const bool WholeWidth = Dest.start_col == 0 && Dest.end_col >= Term.FCols;
        Term.Moved(Dest.start_row, Src.start_row, Src.end_row, WholeWidth);
        if (!WholeWidth)
            return 1;
        const int Shift = Src.start_row - Dest.start_row;
        if (Dest.start_row == 0 && Shift > 0 && Term.FPushedRows == Shift) {
            Term.FPushedRows = 0;
            return 1;
        }
        Term.FPushedRows = 0;
        std::vector<int64_t>& Times = Term.FScreenTimes;
        std::vector<int64_t> Moved(Times.begin() + Src.start_row, Times.begin() + Src.end_row);
        std::copy(Moved.begin(), Moved.end(), Times.begin() + Dest.start_row);
        return 1;
    }

    static int MoveCursor(VTermPos Pos, VTermPos OldPos, int, void* User) {
        TTermEmulator& Term = Self(User);
        Term.Damaged(Pos.row, Pos.row);
        Term.Damaged(OldPos.row, OldPos.row);
        return 1;
    }

    static int SetTermProp(VTermProp Prop, VTermValue* Value, void* User) {
        TTermEmulator& Term = Self(User);
        if (Prop == VTERM_PROP_CURSORVISIBLE)
            Term.FCursorVisible = Value->boolean != 0;
        else if (Prop == VTERM_PROP_ALTSCREEN)
            Term.FAltScreen = Value->boolean != 0;
        return 1;
    }

    static int Bell(void* User) {
        TTermEmulator& Term = Self(User);
        if (Term.OnBell)
            Term.OnBell();
        return 1;
    }

    static int PushLine(int Cols, const VTermScreenCell* Cells, void* User) {
        TTermEmulator& Term = Self(User);
        TTermRow Row = MakeRow(Term.FScreen, Cols, Cells);
        std::vector<int64_t>& Times = Term.FScreenTimes;
        Row.TimeNs = Times.front();
        Times.erase(Times.begin());
        Times.push_back(0);
        ++Term.FPushedRows; // the move of the screen's rows follows
        Term.FScrollback.push_back(std::move(Row));
        Term.TrimScrollback();
        return 1;
    }

    static int PopLine(int Cols, VTermScreenCell* Cells, void* User) {
        TTermEmulator& Term = Self(User);
        if (Term.FScrollback.empty())
            return 0;
        std::vector<TTermCell> Kept;
        RowCells(Term.FScrollback.back(), Cols, Kept);
        VTermColor DefaultFg;
        VTermColor DefaultBg;
        vterm_state_get_default_colors(vterm_obtain_state(Term.FTerm), &DefaultFg, &DefaultBg);
        for (int Col = 0; Col < Cols; ++Col) {
            const TTermCell& From = Kept[static_cast<size_t>(Col)];
            VTermScreenCell& Cell = Cells[Col];
            Cell = VTermScreenCell{};
            Cell.chars[0] = From.Width == 0 ? VtermWideTail : From.Char;
            Cell.width = static_cast<char>(From.Width == 0 ? 1 : From.Width);
            Cell.attrs.bold = (From.Flags & TTermCell::Bold) != 0;
            Cell.attrs.underline = (From.Flags & TTermCell::Underline) != 0;
            Cell.attrs.italic = (From.Flags & TTermCell::Italic) != 0;
            Cell.attrs.reverse = (From.Flags & TTermCell::Reverse) != 0;
            Cell.attrs.strike = (From.Flags & TTermCell::Strike) != 0;
            Cell.fg = DefaultFg;
            Cell.bg = DefaultBg;
            SetColour(Cell.fg, From.Fg, true);
            SetColour(Cell.bg, From.Bg, false);
        }
        std::vector<int64_t>& Times = Term.FScreenTimes;
        Times.insert(Times.begin(), Term.FScrollback.back().TimeNs);
        Times.pop_back();
        Term.FScrollback.pop_back();
        return 1;
    }

    static void Output(const char* Bytes, size_t Len, void* User) {
        TTermEmulator& Term = Self(User);
        if (Term.OnOutput)
            Term.OnOutput(std::string_view(Bytes, Len));
    }
};

namespace {

const VTermScreenCallbacks ScreenCallbacks = {
    TTermCallbacks::Damage,      TTermCallbacks::MoveRect, TTermCallbacks::MoveCursor,
    TTermCallbacks::SetTermProp, TTermCallbacks::Bell,     nullptr,
    TTermCallbacks::PushLine,    TTermCallbacks::PopLine,
};

} // namespace

TTermEmulator::TTermEmulator(int Rows, int Cols)
    : FRows(std::max(1, Rows)), FCols(std::max(1, Cols)),
      FScreenTimes(static_cast<size_t>(FRows), 0) {
    FTerm = vterm_new(FRows, FCols);
    vterm_set_utf8(FTerm, 1); // the decoder hands it UTF-8 whatever the device sends
    vterm_output_set_callback(FTerm, TTermCallbacks::Output, this);
    FScreen = vterm_obtain_screen(FTerm);
    vterm_screen_set_callbacks(FScreen, &ScreenCallbacks, this);
    vterm_screen_enable_altscreen(FScreen, 1);
    vterm_screen_reset(FScreen, 1);
    // libvterm 0.1.4 repeats the last character (REP, "ESC [ b") forever when none was
    // printed yet: one blank printed and taken back gives it a character to repeat.
    vterm_input_write(FTerm, " \r", 2);
    FDecoder.SetEncoding(TTermEncoding::Gbk);
}

TTermEmulator::~TTermEmulator() {
    vterm_free(FTerm);
}

void TTermEmulator::Feed(std::string_view Bytes, int64_t TimeNs) {
    FFeedTime = TimeNs;
    FText.clear();
    FDecoder.Decode(Bytes, FText);
    GuardSequences(FText, FGuarded);
    FeedText(FGuarded);
}

// Works around two faults of libvterm 0.1.4 that a device's garbage can turn into a crash:
// - it writes past its array of control-sequence parameters when a sequence has more than 16:
//   the parameters past the 15th separator are left out, and the sequence still ends where it
//   ended;
// - its repeat (REP, "ESC [ n b") puts a wide character's second half past the row when the last
//   copy starts in the row's last cell: the repeat is carried out here, as copies of the last
//   character printed (at most a row's width of them; they wrap as xterm's do), and libvterm
//   gets a sequence it passes over in its place.
// This follows only where sequences and strings begin and end; libvterm reads the sequences.
void TTermEmulator::GuardSequences(std::string_view Text, std::string& Out) {
    constexpr int MostSeparators = 15;
    constexpr int MostRepeat = 1 << 16;
    Out.clear();
    for (const char Char : Text) {
        const auto Byte = static_cast<unsigned char>(Char);
        bool Keep = true;
        if (Byte == 0x00 || Byte == 0x7F) {
            Out += Char; // libvterm passes over NUL and DEL wherever they come
            continue;
        }
        if (FSeqState == TSeqState::StringEscape) {
            // ESC \ ends a string; ESC and anything else ends it and begins an escape.
            FSeqState = Byte == '\\' ? TSeqState::Text : TSeqState::Escape;
            if (FSeqState == TSeqState::Text) {
                Out += Char;
                continue;
            }
        }
        switch (FSeqState) {
        case TSeqState::Text:
            FSeqState = Byte == 0x1B   ? TSeqState::Escape
                        : Byte == 0xC2 ? TSeqState::C1Lead
                                       : TSeqState::Text;
            NotePrinted(Byte);
            break;
        case TSeqState::Escape:
        case TSeqState::C1Lead:
            if ((FSeqState == TSeqState::Escape && Byte == '[') ||
                (FSeqState == TSeqState::C1Lead && Byte == 0x9B)) {
                FSeqState = TSeqState::Csi;
                FSeparators = 0;
                FRepeatCount = 0;
                FPlainCsi = true;
            } else if (FSeqState == TSeqState::Escape &&
                       std::string_view("]PX^_").find(Char) != std::string_view::npos) {
                FSeqState = TSeqState::String; // OSC, DCS, SOS, PM, APC
            } else if (FSeqState == TSeqState::Escape && Byte != 0x18 && Byte != 0x1A &&
                       Byte != 0x1B && (Byte < 0x30 || Byte >= 0x80)) {
                // libvterm carries out a control inside the escape, passes over intermediates
                // and characters, and the escape goes on
            } else {
                if (FSeqState == TSeqState::C1Lead) {
                    const char Latin[] = {'\xC2', Char}; // a character U+0080..U+00BF
                    FLastPrinted.assign(Latin, sizeof Latin);
                }
                FSeqState = Byte == 0x1B ? TSeqState::Escape : TSeqState::Text;
            }
            break;
        case TSeqState::String:
            if (Byte == 0x1B)
                FSeqState = TSeqState::StringEscape;
            else if (Byte == 0x07 || Byte == 0x18 || Byte == 0x1A)
                FSeqState = TSeqState::Text;
            break;
        case TSeqState::StringEscape:
            break; // handled above
        case TSeqState::Csi:
        case TSeqState::CsiCut:
            if (Byte == 0x1B) {
                FSeqState = TSeqState::Escape;
            } else if (Byte == 0x18 || Byte == 0x1A || Byte >= 0x40) {
                FSeqState = TSeqState::Text; // the final byte, or a cancel
                if (Byte == 'b' && FPlainCsi) {
                    Out += 'y'; // a final libvterm does not act on
                    const int Count = std::min(std::max(FRepeatCount, 1), FCols);
                    for (int Copy = 0; Copy < Count && !FLastPrinted.empty(); ++Copy)
                        Out += FLastPrinted;
                    continue;
                }
            } else if (Byte >= 0x30) { // a parameter byte
                if (Byte == ':' || Byte == ';')
                    ++FSeparators;
                else if (Byte >= '0' && Byte <= '9' && FSeparators == 0)
                    FRepeatCount = std::min(FRepeatCount * 10 + (Byte - '0'), MostRepeat);
                else if (Byte > ';')
                    FPlainCsi = false; // a private marker
                if (FSeparators > MostSeparators)
                    FSeqState = TSeqState::CsiCut;
                Keep = FSeqState != TSeqState::CsiCut;
            } else if (Byte >= 0x20) {
                FPlainCsi = false; // an intermediate
            }
            break;
        }
        if (Keep)
            Out += Char;
    }
}

// Keeps the last character printed (the text is well-formed UTF-8), for a repeat.
void TTermEmulator::NotePrinted(unsigned char Byte) {
    if (Byte < 0x20 || Byte == 0x7F)
        return; // a control
    if (Byte < 0x80 || Byte >= 0xC0)
        FLastPrinted.assign(1, static_cast<char>(Byte));
    else if (!FLastPrinted.empty() && FLastPrinted.size() < 4)
        FLastPrinted += static_cast<char>(Byte);
}

// Line feeds are fed one by one, so that the line a feed ends is known before it moves on.
void TTermEmulator::FeedText(std::string_view Text) {
    while (!Text.empty()) {
        const size_t Feed = Text.find('\n');
        const size_t Before = Feed == std::string_view::npos ? Text.size() : Feed;
        if (Before > 0)
            WriteText(FTerm, Text.substr(0, Before));
        if (Feed == std::string_view::npos)
            break;
        EndLine();
        vterm_input_write(FTerm, "\n", 1);
        FLineStart = AbsoluteRow(CursorRow());
        Text.remove_prefix(Feed + 1);
    }
}

// The rows from where the line began to the cursor's are one line, wrapped (a full-screen
// program's lines on the alternate screen are not lines of a log).
void TTermEmulator::EndLine() {
    if (!OnLineEnded || FAltScreen)
        return;
    const int64_t Last = ScrollbackRows() + CursorRow();
    const int64_t First = std::clamp<int64_t>(FLineStart - FDropped, 0, std::max<int64_t>(Last, 0));
    std::string Text;
    int64_t Time = 0;
    for (int64_t Line = First; Line <= Last; ++Line) {
        if (Time == 0)
            Time = LineTime(Line);
        Text += LineText(Line, Line < Last);
    }
    OnLineEnded(Text, Time != 0 ? Time : FFeedTime);
}

void TTermEmulator::Damaged(int First, int Last) {
    if (FDamage.First > FDamage.Last) {
        FDamage.First = First;
        FDamage.Last = Last;
        return;
    }
    FDamage.First = std::min(FDamage.First, First);
    FDamage.Last = std::max(FDamage.Last, Last);
}

// A move of the whole screen upwards is kept as a count, so that what was drawn can be moved too;
// the rows changed before it move with it. Any other move changes the whole screen.
void TTermEmulator::Moved(int DestTop, int SrcTop, int SrcEnd, bool WholeWidth) {
    const int Up = SrcTop - DestTop;
    if (!WholeWidth || DestTop != 0 || SrcEnd < FRows || Up <= 0 || FDamage.Up + Up >= FRows) {
        FDamage.Scrolled = true;
        return;
    }
    FDamage.Up += Up;
    if (FDamage.First > FDamage.Last)
        return;
    FDamage.First = std::max(0, FDamage.First - Up);
    FDamage.Last -= Up;
    if (FDamage.Last < 0)
        FDamage.First = 0, FDamage.Last = -1;
}

TTermEmulator::TDamage TTermEmulator::TakeDamage() {
    const TDamage Taken = FDamage;
    FDamage = TDamage{};
    return Taken;
}

int TTermEmulator::CursorRow() const {
    VTermPos Pos;
    vterm_state_get_cursorpos(vterm_obtain_state(FTerm), &Pos);
    return Pos.row;
}

int TTermEmulator::CursorCol() const {
    VTermPos Pos;
    vterm_state_get_cursorpos(vterm_obtain_state(FTerm), &Pos);
    return Pos.col;
}

void TTermEmulator::Resize(int Rows, int Cols) {
    Rows = std::max(1, Rows);
    Cols = std::max(1, Cols);
    if (Rows == FRows && Cols == FCols)
        return;
    FPushedRows = 0;
    // The rows pushed or pulled on the way keep their times through the callbacks; the screen's
    // times follow its new height.
    FScreenTimes.resize(static_cast<size_t>(std::max(FRows, Rows)), 0);
    vterm_set_size(FTerm, Rows, Cols);
    FRows = Rows;
    FCols = Cols;
    FScreenTimes.resize(static_cast<size_t>(Rows), 0);
    FPushedRows = 0;
    FDamage.Scrolled = true;
}

void TTermEmulator::SetScrollbackLimit(int Rows) {
    FScrollbackLimit = std::clamp(Rows, LeastScrollback, MostScrollback);
    TrimScrollback();
}

void TTermEmulator::TrimScrollback() {
    const auto Limit = static_cast<size_t>(FScrollbackLimit);
    if (FScrollback.size() <= Limit)
        return;
    const size_t Count = FScrollback.size() - Limit;
    if (OnRowsDropped)
        OnRowsDropped(static_cast<int64_t>(Count));
    FScrollback.erase(FScrollback.begin(),
                      FScrollback.begin() + static_cast<std::ptrdiff_t>(Count));
    FDropped += static_cast<int64_t>(Count);
}

TTermCell TTermEmulator::ScreenCell(int Row, int Col) const {
    VTermScreenCell Cell;
    vterm_screen_get_cell(FScreen, VTermPos{Row, Col}, &Cell);
    return ToCell(FScreen, Cell);
}

void TTermEmulator::LineCells(int64_t Line, std::vector<TTermCell>& Cells) const {
    if (Line < 0 || Line >= LineCount()) {
        Cells.assign(static_cast<size_t>(FCols), TTermCell{});
        return;
    }
    if (Line < ScrollbackRows()) {
        RowCells(FScrollback[static_cast<size_t>(Line)], FCols, Cells);
        return;
    }
    const int Row = static_cast<int>(Line - ScrollbackRows());
    Cells.resize(static_cast<size_t>(FCols));
    for (int Col = 0; Col < FCols; ++Col)
        Cells[static_cast<size_t>(Col)] = ScreenCell(Row, Col);
}

std::string TTermEmulator::LineText(int64_t Line, bool KeepTrailingBlanks) const {
    std::vector<TTermCell> Cells;
    LineCells(Line, Cells);
    std::string Text;
    size_t Kept = 0;
    for (const TTermCell& Cell : Cells) {
        if (Cell.Width == 0)
            continue;
        AppendUtf8(Text, Cell.Char == 0 ? U' ' : Cell.Char);
        if (KeepTrailingBlanks || (Cell.Char != 0 && Cell.Char != U' '))
            Kept = Text.size();
    }
    Text.resize(Kept);
    return Text;
}

int64_t TTermEmulator::LineTime(int64_t Line) const {
    if (Line < 0 || Line >= LineCount())
        return 0;
    if (Line < ScrollbackRows())
        return FScrollback[static_cast<size_t>(Line)].TimeNs;
    return FScreenTimes[static_cast<size_t>(Line - ScrollbackRows())];
}

void TTermEmulator::Key(TKey Key, bool Shift, bool Ctrl, bool Alt) {
    static constexpr VTermKey Keys[] = {
        VTERM_KEY_UP,    VTERM_KEY_DOWN,   VTERM_KEY_LEFT,      VTERM_KEY_RIGHT,  VTERM_KEY_HOME,
        VTERM_KEY_END,   VTERM_KEY_PAGEUP, VTERM_KEY_PAGEDOWN,  VTERM_KEY_INS,    VTERM_KEY_DEL,
        VTERM_KEY_ENTER, VTERM_KEY_TAB,    VTERM_KEY_BACKSPACE, VTERM_KEY_ESCAPE,
    };
    const int Mod =
        (Shift ? VTERM_MOD_SHIFT : 0) | (Ctrl ? VTERM_MOD_CTRL : 0) | (Alt ? VTERM_MOD_ALT : 0);
    vterm_keyboard_key(FTerm, Keys[static_cast<int>(Key)], static_cast<VTermModifier>(Mod));
}

void TTermEmulator::FunctionKey(int Number, bool Shift, bool Ctrl, bool Alt) {
    const int Mod =
        (Shift ? VTERM_MOD_SHIFT : 0) | (Ctrl ? VTERM_MOD_CTRL : 0) | (Alt ? VTERM_MOD_ALT : 0);
    vterm_keyboard_key(FTerm, static_cast<VTermKey>(VTERM_KEY_FUNCTION(std::clamp(Number, 1, 12))),
                       static_cast<VTermModifier>(Mod));
}

void TTermEmulator::Clear() {
    FDamage.Scrolled = true;
    FDropped += ScrollbackRows();
    FScrollback.clear();
    vterm_input_write(FTerm, "\x1b[2J\x1b[H", 7);
    std::fill(FScreenTimes.begin(), FScreenTimes.end(), 0);
    FLineStart = AbsoluteRow(CursorRow());
}

void TTermEmulator::Reset() {
    FDamage.Scrolled = true;
    vterm_screen_reset(FScreen, 1);
    FDecoder.Reset();
    std::fill(FScreenTimes.begin(), FScreenTimes.end(), 0);
    FCursorVisible = true;
    FAltScreen = false;
    FLineStart = AbsoluteRow(CursorRow());
}
