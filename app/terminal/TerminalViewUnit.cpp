/*
 * Paints the emulator's cells and turns keys, mouse, wheel and input-method text into bytes or
 * view actions. OutputChanged arms a timer; its Draw takes the emulator's damage and requests
 * repaints, and paintEvent draws the rows from TopLine on. Lines are counted in two ways: from the
 * oldest row still kept, as the emulator's calls expect, and absolutely, with DroppedRows added,
 * as the scroll position and the selection are stored so that they stay on their text when old
 * rows are dropped. While FFollow is set, the view sticks to the bottom and FTop is ignored.
 */
#include "TerminalViewUnit.h"

#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>

#include "TrafficTextUnit.h"

#include <algorithm>

namespace {

constexpr int TimeChars = 13; // "HH:MM:SS.mmm "

const QColor TimeColour(0x80, 0x80, 0x80);

} // namespace

// Term is kept by reference and ScrollBar is used unchecked, so both must be valid and outlive the
// view's use of them. The callbacks are not yet set when UpdateMetrics first fits the screen, so
// that first resize is not reported through OnResized.
TTerminalView::TTerminalView(TTermEmulator& Term, QScrollBar* ScrollBar, QWidget* Parent)
    : QWidget(Parent), FTerm(Term), FScrollBar(ScrollBar), tmrDraw(new QTimer(this)),
      tmrFlash(new QTimer(this)), tmrScrollBar(new QTimer(this)) {
    setObjectName("pnlScreen");
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the widget before a paint, so paintEvent must fill every pixel it is
    // asked for, the strip below the last row included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);
    tmrDraw->setSingleShot(true);
    // The scroll bar follows at the frame's pace too: moved for every feed, it would be drawn
    // for every feed.
    connect(tmrDraw, &QTimer::timeout, this, [this] { Draw(); });
    tmrScrollBar->setSingleShot(true);
    connect(tmrScrollBar, &QTimer::timeout, this, [this] { FollowScrollBar(); });
    tmrFlash->setSingleShot(true);
    tmrFlash->setInterval(FlashMs);
    connect(tmrFlash, &QTimer::timeout, this, [this] {
        FFlashing = false;
        update();
    });
    connect(FScrollBar, &QScrollBar::valueChanged, this, [this](int Value) {
        // UpdateScrollBar blocks this signal, so moves made there do not come here. A value that
        // already matches the view must not change FFollow.
        if (Value == TopLine())
            return;
        // Reaching the bottom takes up following again; any other place holds the view on its
        // text.
        FFollow = Value >= FScrollBar->maximum();
        FTop = Value + FTerm.DroppedRows();
        update();
    });
    FFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    FFont.setStyleHint(QFont::Monospace);
    FFont.setFixedPitch(true);
    FFont.setPointSize(FFontSize);
    UpdateMetrics();
    FSincePaint.start();
    FSinceScrollBar.start();
}

void TTerminalView::UpdateMetrics() {
    const QFontMetrics Metrics(FFont);
    // At least 1, since both sizes are divisors in FitScreen, CellAt and paintEvent.
    FCellWidth = std::max(1, Metrics.horizontalAdvance(QLatin1Char('M')));
    FCellHeight = std::max(1, Metrics.height());
    FAscent = Metrics.ascent();
    FitScreen();
    update();
}

void TTerminalView::SetFontSize(int Points) {
    Points = std::clamp(Points, 6, 48);
    // Ctrl+- at 6 points is clamped back to 6 and ends here, with no refit and no
    // OnFontSizeChanged.
    if (Points == FFontSize)
        return;
    FFontSize = Points;
    FFont.setPointSize(Points);
    UpdateMetrics();
    if (OnFontSizeChanged)
        OnFontSizeChanged(Points);
}

void TTerminalView::SetTimestamps(bool On) {
    FTimestamps = On;
    // The time column takes its width from the text, so switching it changes the emulator's column
    // count.
    FitScreen();
    update();
}

void TTerminalView::SetDark(bool Dark) {
    FDark = Dark;
    update();
}

int TTerminalView::TimeColumnWidth() const {
    return FTimestamps ? TimeChars * FCellWidth : 0;
}

void TTerminalView::FitScreen() {
    // With 8-pixel cells, a width of 800 gives 100 columns, or (800 - 104) / 8 = 87 beside the
    // 13-cell time column. The lower bounds keep a tiny or not yet laid out widget from asking for
    // an empty screen.
    const int Cols = std::max(2, (width() - TimeColumnWidth()) / FCellWidth);
    const int Rows = std::max(1, height() / FCellHeight);
    // The emulator and OnResized hear only of a real change of the grid, not of every pixel while
    // the window is dragged.
    if (Cols != FTerm.Cols() || Rows != FTerm.Rows()) {
        FTerm.Resize(Rows, Cols);
        if (OnResized)
            OnResized(Cols, Rows);
    }
    UpdateScrollBar();
}

void TTerminalView::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    FitScreen();
}

// The first line shown, counted from the oldest kept row. FTop is absolute: scrolled to 40 with
// 100 rows dropped it holds 140, and after 10 more are dropped this gives 30, the same text. Once
// that text itself is dropped, the clamp shows the oldest row left.
int64_t TTerminalView::TopLine() const {
    const int64_t Bottom = FTerm.ScrollbackRows();
    if (FFollow)
        return Bottom;
    return std::clamp<int64_t>(FTop - FTerm.DroppedRows(), 0, Bottom);
}

void TTerminalView::UpdateScrollBar() {
    // Without the blocker, setRange could clamp the old value and emit valueChanged, and the
    // handler would overwrite FFollow and FTop before setValue is reached.
    const QSignalBlocker Blocker(FScrollBar);
    const auto Most = static_cast<int>(std::min<int64_t>(FTerm.ScrollbackRows(), INT32_MAX));
    FScrollBar->setRange(0, Most);
    FScrollBar->setPageStep(FTerm.Rows());
    FScrollBar->setValue(static_cast<int>(TopLine()));
}

// While the view follows a flood, the scroll bar moves a few times a second: drawn every frame,
// it costs more than the screen's new rows. Its last move still comes.
void TTerminalView::FollowScrollBar() {
    if (!FFollow || FSinceScrollBar.elapsed() >= ScrollBarMs) {
        tmrScrollBar->stop();
        FSinceScrollBar.restart();
        UpdateScrollBar();
    } else if (!tmrScrollBar->isActive()) {
        // Waits out the rest of the interval. Should the timer fire a little early, it is inactive
        // by then and is started again for what remains, so the last move is not lost.
        tmrScrollBar->start(static_cast<int>(ScrollBarMs - FSinceScrollBar.elapsed()));
    }
}

void TTerminalView::ScrollToLine(int64_t Line) {
    const int64_t Top = TopLine();
    if (Line >= Top && Line < Top + FTerm.Rows())
        return;
    const int64_t NewTop = std::clamp<int64_t>(Line - FTerm.Rows() / 2, 0, FTerm.ScrollbackRows());
    FFollow = NewTop >= FTerm.ScrollbackRows();
    FTop = NewTop + FTerm.DroppedRows();
    UpdateScrollBar();
    update();
}

// Negative Lines go towards older rows. The sum is clamped, so a count that is too large simply
// lands on an end, which Send uses to return to the bottom.
void TTerminalView::ScrollBy(int Lines) {
    const int64_t NewTop = std::clamp<int64_t>(TopLine() + Lines, 0, FTerm.ScrollbackRows());
    FFollow = NewTop >= FTerm.ScrollbackRows();
    FTop = NewTop + FTerm.DroppedRows();
    UpdateScrollBar();
    update();
}

// However fast output comes, one paint a frame: the first change after a quiet frame draws at
// once, the rest wait for the frame's end.
void TTerminalView::OutputChanged() {
    // The pending Draw will take this change along with the earlier ones.
    if (tmrDraw->isActive())
        return;
    // Measured from the last paint's start. After a pause longer than a frame the wait is 0, and
    // Draw runs on the next turn of the event loop.
    const qint64 Since = FSincePaint.elapsed();
    const int Frame = FLastFrameScrolled ? ScrollFrameMs : FrameMs;
    tmrDraw->start(static_cast<int>(std::max<qint64>(0, Frame - Since)));
}

// Only the rows that changed are drawn again. A screen that scrolled as a whole moves what was
// drawn (the backing store's pixels) and draws only its new rows; the view shows older rows or
// marks (which move as the scrollback grows), it is drawn whole.
void TTerminalView::Draw() {
    const TTermEmulator::TDamage Damage = FTerm.TakeDamage();
    // OutputChanged reads this to pick the wait before the next frame.
    FLastFrameScrolled = Damage.Scrolled || Damage.Up > 0;
    FollowScrollBar();
    if (Damage.Scrolled || !FFollow || FFlashing || !FHits.empty() || FSelStart) {
        update();
        return;
    }
    const int Rows = FTerm.Rows();
    if (Damage.Up > 0) {
        // Only whole rows move; the strip below them stays. With 24 rows and Up = 3, rows 3 to 23
        // become 0 to 20 and rows 21 to 23 are drawn anew. A cursor painted on row 10 now shows on
        // row 7, which is therefore redrawn.
        scroll(0, -Damage.Up * FCellHeight, QRect(0, 0, width(), Rows * FCellHeight));
        UpdateRows(Rows - Damage.Up, Rows - 1);
        // The cursor drawn last moved with the pixels: where it went is drawn again without it.
        if (FCursorPaintedRow >= Damage.Up)
            UpdateRows(FCursorPaintedRow - Damage.Up, FCursorPaintedRow - Damage.Up);
        // paintEvent sets this again when it next paints the cursor; until then there is no old
        // place to clear.
        FCursorPaintedRow = -1;
        // A scroll that leaves the cursor where it was (CSI S) brings other pixels under it.
        UpdateRows(FTerm.CursorRow(), FTerm.CursorRow());
    }
    UpdateRows(Damage.First, Damage.Last);
}

// Both bounds count. The range is clipped to the screen, and one whose First lies past Last
// requests nothing.
void TTerminalView::UpdateRows(int First, int Last) {
    First = std::max(0, First);
    Last = std::min(FTerm.Rows() - 1, Last);
    if (First <= Last)
        update(QRect(0, First * FCellHeight, width(), (Last - First + 1) * FCellHeight));
}

void TTerminalView::Bell() {
    if (FFlashing)
        return; // a flood of bells is one flash
    FFlashing = true;
    // When the timer ends it clears FFlashing and repaints, which brings the normal background
    // back.
    tmrFlash->start();
    update();
}

// Each hit's Line counts from the oldest kept row, unlike the selection's, so hits match the text
// only as long as no further rows are dropped. A Current outside the list, such as -1, marks none
// as current and leaves the view where it is.
void TTerminalView::SetHits(std::vector<TTermHit> Hits, int Current) {
    FHits = std::move(Hits);
    FCurrentHit = Current;
    if (Current >= 0 && Current < static_cast<int>(FHits.size()))
        ScrollToLine(FHits[static_cast<size_t>(Current)].Line);
    update();
}

QColor TTerminalView::Colour(uint32_t Value, bool Foreground) const {
    // DefaultColour is a marker rather than a colour: it follows the light or dark theme, and
    // Foreground matters for it alone.
    if (Value != DefaultColour)
        return QColor::fromRgb(Value);
    if (FDark)
        return Foreground ? QColor(0xD0, 0xD0, 0xD0) : QColor(0x1E, 0x1E, 0x1E);
    return Foreground ? QColor(Qt::black) : QColor(Qt::white);
}

void TTerminalView::paintEvent(QPaintEvent* Event) {
    ++FPaints;
    for (const QRect& Rect : Event->region())
        FPaintedArea += static_cast<uint64_t>(Rect.width()) * static_cast<uint64_t>(Rect.height());
    // OutputChanged times the next frame from here, whatever caused this paint.
    FSincePaint.restart();
    QPainter Painter(this);
    // The background goes a row at a time: a fill of many lines at once is spread over Qt's
    // thread pool, whose wake-ups cost more than the fill when a frame is drawn whole.
    const QColor Background =
        FFlashing ? Colour(DefaultColour, true) : Colour(DefaultColour, false);
    Painter.setFont(FFont);
    const int64_t Top = TopLine();
    std::vector<TTermCell> Cells;
    // With 16-pixel rows, a rectangle from 40 to 79 covers rows 2 to 4.
    const int FirstRow = std::max(0, Event->rect().top() / FCellHeight);
    const int LastRow = std::min(FTerm.Rows() - 1, Event->rect().bottom() / FCellHeight);
    for (int Row = FirstRow; Row <= LastRow; ++Row) {
        const QRect Line(0, Row * FCellHeight, width(), FCellHeight);
        // rect() bounds the whole region: when only rows 2 and 20 changed it spans everything
        // between, and this test skips rows 3 to 19.
        if (Event->region().intersects(Line)) {
            Painter.fillRect(Line, Background);
            PaintLine(Painter, Row, Top + Row, Cells);
        }
    }
    // Fills what is left below the last whole row, which Qt does not clear for this widget.
    for (int Y = FTerm.Rows() * FCellHeight; Y <= Event->rect().bottom(); Y += FCellHeight)
        Painter.fillRect(QRect(0, Y, width(), FCellHeight), Background);
    // The cursor, where the screen shows.
    const int64_t CursorLine = FTerm.ScrollbackRows() + FTerm.CursorRow();
    if (FTerm.CursorVisible() && CursorLine >= Top && CursorLine < Top + FTerm.Rows()) {
        const QRect Cursor(TimeColumnWidth() + FTerm.CursorCol() * FCellWidth,
                           static_cast<int>(CursorLine - Top) * FCellHeight, FCellWidth,
                           FCellHeight);
        // Remembered for Draw, which has to clear this row's old cursor after it shifts the
        // pixels.
        if (Event->rect().intersects(Cursor))
            FCursorPaintedRow = static_cast<int>(CursorLine - Top);
        Painter.setPen(Colour(DefaultColour, true));
        // XOR with white inverts the cell, so the character under the cursor stays readable. It
        // relies on the row having just been painted afresh, as inverting twice would erase the
        // cursor. Without focus an outline is drawn, one pixel smaller because drawRect's line
        // falls outside the given size.
        if (hasFocus())
            Painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination),
                Painter.fillRect(Cursor, Qt::white);
        else
            Painter.drawRect(Cursor.adjusted(0, 0, -1, -1));
    }
}

// Row is the place on the screen, Line the emulator's line shown there. The caller has already
// filled the row's background and lends Cells as a buffer to be used again from row to row.
void TTerminalView::PaintLine(QPainter& Painter, int Row, int64_t Line,
                              std::vector<TTermCell>& Cells) {
    const int Y = Row * FCellHeight;
    if (FTimestamps) {
        const int64_t Time = FTerm.LineTime(Line);
        // A time of 0 means the line has none, so its column stays blank.
        if (Time != 0) {
            Painter.setPen(TimeColour);
            Painter.drawText(0, Y + FAscent, QString::fromStdString(ClockText(Time)));
        }
    }
    FTerm.LineCells(Line, Cells);
    // The cells the hits and the selection cover, by the UTF-16 offsets of the line's text.
    std::vector<uint8_t> Marks(Cells.size(), 0);
    // Maps each UTF-16 offset to its cell. "A", a wide character and "B" fill cells 0, 1 to 2 and
    // 3, giving {0, 1, 3}; a wide character above U+FFFF takes two offsets, giving {0, 1, 1, 3}.
    std::vector<int> ColumnOf;
    for (size_t Col = 0; Col < Cells.size(); ++Col) {
        if (Cells[Col].Width == 0)
            continue;
        const char32_t Char = Cells[Col].Char == 0 ? U' ' : Cells[Col].Char;
        ColumnOf.push_back(static_cast<int>(Col));
        if (Char > 0xFFFF)
            ColumnOf.push_back(static_cast<int>(Col));
    }
    for (size_t Index = 0; Index < FHits.size(); ++Index) {
        const TTermHit& Hit = FHits[Index];
        if (Hit.Line != Line)
            continue;
        // The second bound matters when a hit reaches past the text the line has now.
        for (int At = Hit.Start;
             At < Hit.Start + Hit.Length && At < static_cast<int>(ColumnOf.size()); ++At) {
            const auto Col = static_cast<size_t>(ColumnOf[static_cast<size_t>(At)]);
            Marks[Col] = static_cast<int>(Index) == FCurrentHit ? 2 : 1;
            // The second half of a wide character has no offset of its own, so it takes its first
            // half's mark.
            if (Col + 1 < Cells.size() && Cells[Col + 1].Width == 0)
                Marks[Col + 1] = Marks[Col];
        }
    }
    if (FSelStart) {
        // A drag may run backwards, so the ends are put in order first. The cell at To is not
        // included. The selection is marked last and so covers any hit beneath it.
        const TPoint From = std::min(*FSelStart, FSelEnd);
        const TPoint To = std::max(*FSelStart, FSelEnd);
        for (size_t Col = 0; Col < Cells.size(); ++Col) {
            const TPoint Here{Line + FTerm.DroppedRows(), static_cast<int>(Col)};
            if (From <= Here && Here < To)
                Marks[Col] = 3;
        }
    }
    // Cells of the same look go out as one text: a drawText a run rather than a cell. A wide
    // character is a run of its own, placed on its two cells.
    const int X0 = TimeColumnWidth();
    const QColor Background = Colour(DefaultColour, false);
    QString Run;
    size_t Col = 0;
    while (Col < Cells.size()) {
        const TTermCell& First = Cells[Col];
        const uint8_t Mark = Marks[Col];
        const bool Wide = First.Width == 2;
        size_t End = Col + 1;
        // With one look throughout, "ab", a wide character and "c" become three runs, the middle
        // one two cells broad. Drawing wide characters alone keeps the text after them on the grid
        // even if their glyph is not exactly two cells wide.
        while (!Wide && End < Cells.size() && Cells[End].Width == 1 && Marks[End] == Mark &&
               Cells[End].Flags == First.Flags && Cells[End].Fg == First.Fg &&
               Cells[End].Bg == First.Bg)
            ++End;
        if (Wide && End < Cells.size() && Cells[End].Width == 0)
            ++End;
        QColor Fg = Colour(First.Fg, true);
        QColor Bg = Colour(First.Bg, false);
        // Reverse swaps before the marks apply, so a selected reversed cell is swapped back and
        // still stands out from its neighbours. Hits use fixed colours instead, whatever the
        // cell's own.
        if ((First.Flags & TTermCell::Reverse) != 0)
            std::swap(Fg, Bg);
        if (Mark == 1)
            Bg = QColor(0xFF, 0xE0, 0x60), Fg = Qt::black;
        else if (Mark == 2)
            Bg = QColor(0xFF, 0x90, 0x20), Fg = Qt::black;
        else if (Mark == 3)
            std::swap(Fg, Bg);
        const QRect Box(X0 + static_cast<int>(Col) * FCellWidth, Y,
                        static_cast<int>(End - Col) * FCellWidth, FCellHeight);
        // Cells with the default background rely on the row's fill. During a flash that fill has
        // the foreground's colour, so each run must fill its own box to keep its text readable.
        if (Bg != Background || FFlashing)
            Painter.fillRect(Box, Bg);
        Run.clear();
        bool Blank = true;
        for (size_t Index = Col; Index < End; ++Index) {
            const char32_t Char = Cells[Index].Width == 0 ? 0 : Cells[Index].Char;
            if (Cells[Index].Width == 0)
                continue;
            Blank = Blank && (Char == 0 || Char == U' ');
            if (Char > 0xFFFF)
                Run += QChar::fromUcs4(Char);
            else
                Run += QChar(Char == 0 ? U' ' : static_cast<char16_t>(Char));
        }
        if (!Blank) {
            const bool Styled = (First.Flags & (TTermCell::Bold | TTermCell::Italic |
                                                TTermCell::Underline | TTermCell::Strike)) != 0;
            if (Styled) {
                QFont Font = FFont;
                Font.setBold((First.Flags & TTermCell::Bold) != 0);
                Font.setItalic((First.Flags & TTermCell::Italic) != 0);
                Font.setUnderline((First.Flags & TTermCell::Underline) != 0);
                Font.setStrikeOut((First.Flags & TTermCell::Strike) != 0);
                Painter.setFont(Font);
            }
            Painter.setPen(Fg);
            Painter.drawText(Box.x(), Y + FAscent, Run);
            // Runs without a style, and the next row's time, do not set a font and count on FFont
            // being in place.
            if (Styled)
                Painter.setFont(FFont);
        }
        Col = End;
    }
}

// Gives an absolute line and the nearest edge between cells: with 10-pixel cells and no times, x =
// 14 gives column 1 and x = 15 gives 2. The column may equal Cols(), the edge behind the last
// cell, so that a selection can include it. Positions outside the widget are clamped to the rows
// shown.
TTerminalView::TPoint TTerminalView::CellAt(QPoint Pos) const {
    const int64_t Line =
        TopLine() + std::clamp(Pos.y() / FCellHeight, 0, std::max(0, FTerm.Rows() - 1));
    const int Col =
        std::clamp((Pos.x() - TimeColumnWidth() + FCellWidth / 2) / FCellWidth, 0, FTerm.Cols());
    return {Line + FTerm.DroppedRows(), Col};
}

void TTerminalView::mousePressEvent(QMouseEvent* Event) {
    setFocus();
    if (Event->button() != Qt::LeftButton)
        return;
    FSelStart = CellAt(Event->position().toPoint());
    // Equal ends are an empty selection: a click without a drag gives no text.
    FSelEnd = *FSelStart;
    update();
}

void TTerminalView::mouseMoveEvent(QMouseEvent* Event) {
    // Send clears FSelStart, so typing during a drag ends it until the next press.
    if (!FSelStart || (Event->buttons() & Qt::LeftButton) == 0)
        return;
    FSelEnd = CellAt(Event->position().toPoint());
    update();
}

QString TTerminalView::SelectedText() const {
    if (!FSelStart || *FSelStart == FSelEnd)
        return {};
    const TPoint From = std::min(*FSelStart, FSelEnd);
    const TPoint To = std::max(*FSelStart, FSelEnd);
    QStringList Lines;
    std::vector<TTermCell> Cells;
    for (int64_t Abs = From.Line; Abs <= To.Line; ++Abs) {
        const int64_t Line = Abs - FTerm.DroppedRows();
        // Rows dropped since they were selected are left out; the rest of the selection is still
        // returned.
        if (Line < 0 || Line >= FTerm.LineCount())
            continue;
        FTerm.LineCells(Line, Cells);
        // Only the first and last lines are cut at the selection's columns; the lines between go
        // in whole.
        const int First = Abs == From.Line ? From.Col : 0;
        const int Last = Abs == To.Line ? To.Col : static_cast<int>(Cells.size());
        std::string Text;
        for (int Col = First; Col < Last && Col < static_cast<int>(Cells.size()); ++Col) {
            // The second cell of a wide character is skipped, so the character is copied once, and
            // an empty cell becomes a space.
            if (Cells[static_cast<size_t>(Col)].Width != 0)
                AppendUtf8(Text, Cells[static_cast<size_t>(Col)].Char == 0
                                     ? U' '
                                     : Cells[static_cast<size_t>(Col)].Char);
        }
        // Blank cells at a line's end are padding more often than text: "ls   " is copied as "ls".
        Lines << QString::fromStdString(Text).remove(QRegularExpression(" +$"));
    }
    return Lines.join(QLatin1Char('\n'));
}

// One line per screen row, blank ones too, since CursorOffset finds the cursor's row by counting
// lines. It also counts on the time prefix being TimeChars long, so a line without a time gets as
// many spaces.
QString TTerminalView::VisibleText() const {
    QStringList Lines;
    const int64_t Top = TopLine();
    for (int Row = 0; Row < FTerm.Rows(); ++Row) {
        QString Line;
        if (FTimestamps) {
            const int64_t Time = FTerm.LineTime(Top + Row);
            Line = Time != 0 ? QString::fromStdString(ClockText(Time)) + QLatin1Char(' ')
                             : QString(TimeChars, QLatin1Char(' '));
        }
        Lines << Line + QString::fromStdString(FTerm.LineText(Top + Row));
    }
    return Lines.join(QLatin1Char('\n'));
}

// The cursor's offset in VisibleText, or -1 when its row is scrolled out of view. With "ab" above
// a wide character and "x", a cursor on row 1, column 2 gives 3 for the first line and its feed
// plus 1 for the wide character: offset 4, the "x".
int TTerminalView::CursorOffset() const {
    const int64_t Row = FTerm.ScrollbackRows() + FTerm.CursorRow() - TopLine();
    if (Row < 0 || Row >= FTerm.Rows())
        return -1;
    const QStringList Lines = VisibleText().split(QLatin1Char('\n'));
    int Offset = 0;
    for (int Index = 0; Index < Row; ++Index)
        Offset += static_cast<int>(Lines[Index].size()) + 1;
    // The cursor's column counts cells; a wide character is one character of the text.
    std::vector<TTermCell> Cells;
    FTerm.LineCells(FTerm.ScrollbackRows() + FTerm.CursorRow(), Cells);
    int Chars = FTimestamps ? TimeChars : 0;
    for (int Col = 0; Col < FTerm.CursorCol() && Col < static_cast<int>(Cells.size()); ++Col)
        Chars += Cells[static_cast<size_t>(Col)].Width != 0 ? 1 : 0;
    return Offset + Chars;
}

void TTerminalView::wheelEvent(QWheelEvent* Event) {
    // A usual wheel notch reports 120, which makes 3 lines; a positive delta goes to older rows,
    // hence the minus.
    const int Steps = Event->angleDelta().y() / 40;
    if (Steps != 0)
        ScrollBy(-Steps);
}

void TTerminalView::Send(const std::string& Bytes) {
    // ScrollBy clamps this to the bottom and thereby sets FFollow again.
    if (!FFollow)
        ScrollBy(static_cast<int>(FTerm.ScrollbackRows())); // typing shows the screen
    FSelStart.reset();
    if (OnSend)
        OnSend(Bytes);
}

// The bytes are UTF-8. Input methods and assistive tools both come through here.
void TTerminalView::TypeText(const QString& Text) {
    if (!Text.isEmpty())
        Send(Text.toStdString());
}

void TTerminalView::inputMethodEvent(QInputMethodEvent* Event) {
    // While a character is still being composed, the commit string is empty and nothing is sent.
    TypeText(Event->commitString());
    Event->accept();
}

// Tab is the device's (a shell completes with it); Ctrl+Tab and Ctrl+Shift+Tab leave.
bool TTerminalView::focusNextPrevChild(bool /*Next*/) {
    // False makes QWidget::event pass Tab on to keyPressEvent instead of moving the focus.
    return false;
}

bool TTerminalView::event(QEvent* Event) {
    if (Event->type() == QEvent::ShortcutOverride) {
        // Keys the terminal needs for itself are not the window's shortcuts.
        auto* Key = static_cast<QKeyEvent*>(Event);
        const Qt::KeyboardModifiers Mods = Key->modifiers();
        if ((Mods & Qt::ControlModifier) != 0 && (Mods & Qt::ShiftModifier) == 0 &&
            Key->key() != Qt::Key_F && Key->key() != Qt::Key_Tab) {
            // Accepting makes Qt deliver the key as a normal press rather than trigger a shortcut,
            // so Ctrl+C reaches SendKey. Ctrl+F, Ctrl+Tab and combinations with Shift are left to
            // the usual handling.
            Event->accept();
            return true;
        }
    }
    return QWidget::event(Event);
}

void TTerminalView::keyPressEvent(QKeyEvent* Event) {
    if (!SendKey(Event))
        QWidget::keyPressEvent(Event);
}

// True when the key was used up; false leaves it to QWidget. The order matters: the view's own
// commands are tested before the keys meant for the device, which would otherwise take
// Shift+PageUp or Ctrl+Shift+C.
bool TTerminalView::SendKey(QKeyEvent* Event) {
    const Qt::KeyboardModifiers Mods = Event->modifiers();
    const bool Shift = (Mods & Qt::ShiftModifier) != 0;
    const bool Ctrl = (Mods & Qt::ControlModifier) != 0;
    const bool Alt = (Mods & Qt::AltModifier) != 0;
    const int Key = Event->key();
    if (Ctrl && (Key == Qt::Key_Tab || Key == Qt::Key_Backtab)) {
        // The base class is called by name because this class's override refuses to move the
        // focus. Qt reports Shift+Tab as Key_Backtab, which goes backwards.
        QWidget::focusNextPrevChild(Key == Qt::Key_Tab && !Shift);
        return true;
    }
    // Shift sets these apart from plain Ctrl+C and Ctrl+V, which go to the device as control
    // bytes.
    if (Ctrl && Shift && (Key == Qt::Key_C || Key == Qt::Key_V)) {
        if (Key == Qt::Key_C && OnCopy)
            OnCopy();
        if (Key == Qt::Key_V && OnPaste)
            OnPaste();
        return true;
    }
    if (Ctrl && !Shift && Key == Qt::Key_F) {
        if (OnFind)
            OnFind();
        return true;
    }
    // When no search takes F3, because OnFindNext is unset or returns false, the key falls through
    // to the function keys below.
    if (Key == Qt::Key_F3 && !Ctrl && OnFindNext && OnFindNext(Shift))
        return true;
    if (Ctrl && (Key == Qt::Key_Plus || Key == Qt::Key_Equal)) {
        SetFontSize(FFontSize + 1);
        return true;
    }
    if (Ctrl && Key == Qt::Key_Minus) {
        SetFontSize(FFontSize - 1);
        return true;
    }
    if (Shift && (Key == Qt::Key_PageUp || Key == Qt::Key_PageDown)) {
        ScrollBy(Key == Qt::Key_PageUp ? -FTerm.Rows() : FTerm.Rows());
        return true;
    }
    using K = TTermEmulator::TKey;
    static const std::pair<int, K> Keys[] = {
        {Qt::Key_Up, K::Up},         {Qt::Key_Down, K::Down},         {Qt::Key_Left, K::Left},
        {Qt::Key_Right, K::Right},   {Qt::Key_Home, K::Home},         {Qt::Key_End, K::End},
        {Qt::Key_PageUp, K::PageUp}, {Qt::Key_PageDown, K::PageDown}, {Qt::Key_Insert, K::Insert},
        {Qt::Key_Delete, K::Delete}, {Qt::Key_Backtab, K::Tab},
    };
    for (const auto& [QtKey, TermKey] : Keys) {
        if (Key == QtKey) {
            // These keys do not pass through Send, so the return to the bottom is made here.
            if (!FFollow)
                ScrollBy(static_cast<int>(FTerm.ScrollbackRows()));
            // Key_Backtab is sent as Tab with Shift forced on.
            FTerm.Key(TermKey, Shift || Key == Qt::Key_Backtab, Ctrl, Alt);
            return true;
        }
    }
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F12) {
        FTerm.FunctionKey(Key - Qt::Key_F1 + 1, Shift, Ctrl, Alt);
        return true;
    }
    // Alt is sent as an ESC in front: Alt+X with the text "x" gives 0x1B, "x".
    const std::string Prefix = Alt ? "\x1b" : "";
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Send(Prefix + "\r");
        return true;
    case Qt::Key_Backspace:
        Send(Prefix + (BackspaceSendsCtrlH ? "\x08" : "\x7f"));
        return true;
    case Qt::Key_Tab:
        Send(Prefix + "\t");
        return true;
    case Qt::Key_Escape:
        // No prefix here, so Alt+Esc sends a single ESC.
        Send("\x1b");
        return true;
    default:
        break;
    }
    if (Ctrl && Key >= Qt::Key_A && Key <= Qt::Key_Z) {
        // Letters map to 1 to 26: Ctrl+C gives 3.
        Send(Prefix + std::string(1, static_cast<char>(Key - Qt::Key_A + 1)));
        return true;
    }
    if (Ctrl && Key >= Qt::Key_BracketLeft && Key <= Qt::Key_Underscore) {
        // The keys from [ to _ continue at 0x1B: Ctrl+] gives 0x5D - 0x5B + 0x1B = 0x1D.
        Send(Prefix + std::string(1, static_cast<char>(Key - Qt::Key_BracketLeft + 0x1B)));
        return true;
    }
    if (Ctrl && (Key == Qt::Key_Space || Key == Qt::Key_At)) {
        // Built with a length, because a string made from the literal "\0" would be empty and send
        // nothing.
        Send(Prefix + std::string(1, '\0'));
        return true;
    }
    const QString Text = Event->text();
    // Modifier keys alone carry no text, and control characters not handled above are not sent as
    // text; both go back to QWidget.
    if (Text.isEmpty() || Text.at(0).category() == QChar::Other_Control)
        return false;
    Send(Prefix + Text.toStdString());
    return true;
}
