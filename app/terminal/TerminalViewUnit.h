#pragma once
// The console's screen: the terminal's cells drawn with QPainter in a monospace font, the
// scrollback under a scroll bar, a grey time column, the find's hits, a selection, and the keys
// sent as a terminal sends them. It draws at most once a frame however fast output comes.

#include "TermEmulatorUnit.h"
#include "TermTextUnit.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollBar;
class QTimer;

class TTerminalView : public QWidget {
    Q_OBJECT
public:
    static constexpr int FrameMs = 16;
    // While the screen scrolls frame after frame (a flood of lines, faster than anyone reads),
    // the frames come at this pace: a whole-screen frame costs far more than a row's.
    static constexpr int ScrollFrameMs = 40;
    static constexpr int FlashMs = 120;
    static constexpr int ScrollBarMs = 250; // the scroll bar's pace while following a flood

    // Term must outlive the view.
    TTerminalView(TTermEmulator& Term, QScrollBar* ScrollBar, QWidget* Parent = nullptr);

    // New output (the feed's): drawn within a frame; the view follows it only at the bottom.
    void OutputChanged();
    void Bell();

    void SetTimestamps(bool On);
    bool Timestamps() const { return FTimestamps; }
    void SetFontSize(int Points);
    int FontSize() const { return FFontSize; }
    void SetDark(bool Dark);
    bool Dark() const { return FDark; }
    bool BackspaceSendsCtrlH = false;

    // The line at the view's top and whether it follows new output.
    int64_t TopLine() const;
    bool AtBottom() const { return FFollow; }
    void ScrollToLine(int64_t Line); // shows Line, near the middle when it was out of view
    void ScrollBy(int Lines);

    // The find's hits to mark, and the current one.
    void SetHits(std::vector<TTermHit> Hits, int Current);

    // The selection's text, or empty.
    QString SelectedText() const;
    bool HasSelection() const { return FSelStart.has_value(); }
    // The visible rows as a screen reader reads them: one line each, blanks kept, with each
    // line's time when the times show.
    QString VisibleText() const;
    int CursorOffset() const; // the cursor's place in VisibleText, or -1 off view
    // Typed text (UTF-8), as from the keyboard.
    void TypeText(const QString& Text);

    // Bytes to send to the port.
    std::function<void(const std::string&)> OnSend;
    std::function<void()> OnCopy;
    std::function<void()> OnPaste;
    std::function<void()> OnFind;
    // F3 / Shift+F3: true when a find took it (otherwise the key goes to the device).
    std::function<bool(bool Backward)> OnFindNext;
    std::function<void(int Points)> OnFontSizeChanged;
    // The screen's size in cells changed.
    std::function<void(int Cols, int Rows)> OnResized;

    QSize CellSize() const { return {FCellWidth, FCellHeight}; }
    bool Flashing() const { return FFlashing; }
    uint64_t Paints() const { return FPaints; }
    // Pixels painted so far (the paints' bounding boxes): what a frame cost.
    uint64_t PaintedArea() const { return FPaintedArea; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void inputMethodEvent(QInputMethodEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    bool focusNextPrevChild(bool Next) override;
    bool event(QEvent* Event) override;

private:
    struct TPoint {
        int64_t Line = 0;
        int Col = 0;
        auto operator<=>(const TPoint&) const = default;
    };
    void Draw();
    void UpdateRows(int First, int Last);
    void UpdateMetrics();
    void UpdateScrollBar();
    void FollowScrollBar();
    void FitScreen();
    void Send(const std::string& Bytes);
    bool SendKey(QKeyEvent* Event);
    int TimeColumnWidth() const;
    TPoint CellAt(QPoint Pos) const;
    QColor Colour(uint32_t Value, bool Foreground) const;
    void PaintLine(QPainter& Painter, int Row, int64_t Line, std::vector<TTermCell>& Cells);

    TTermEmulator& FTerm;
    QScrollBar* FScrollBar;
    QTimer* tmrDraw;
    QTimer* tmrFlash;
    QTimer* tmrScrollBar;
    QElapsedTimer FSincePaint;
    QElapsedTimer FSinceScrollBar;
    QFont FFont;
    int FFontSize = 11;
    int FCellWidth = 8;
    int FCellHeight = 16;
    int FAscent = 12;
    bool FTimestamps = false;
    bool FDark = false;
    bool FFollow = true;
    int64_t FTop = 0;     // the top line while not following
    int64_t FDropped = 0; // the terminal's dropped rows when FTop was set
    bool FFlashing = false;
    std::vector<TTermHit> FHits;
    int FCurrentHit = -1;
    std::optional<TPoint> FSelStart;
    TPoint FSelEnd;
    uint64_t FPaints = 0;
    uint64_t FPaintedArea = 0;
    int FCursorPaintedRow = -1; // the view's row where the cursor was last drawn
    bool FLastFrameScrolled = false;
};
