#pragma once
// The cells of the traffic window's table. A row's cells hold up to 64 bytes, the hex of them 191
// characters, and a column shows a few dozen: Qt's style lays out a cell's whole text five times
// for each paint (three times to place it, to elide it, to draw it). The delegate keeps only the
// characters that could possibly show in the cell and a few more, and paints a cell of plain
// text itself, laying it out once (twice when it is elided), so what is painted is the same, for
// less.

#include <QFont>
#include <QStyledItemDelegate>

#include <array>
#include <optional>

class QFontMetrics;

// The least room each printable ASCII character takes in a font: three quarters of its advance,
// for kerning. Any other character may take none.
class TLeastAdvances {
public:
    explicit TLeastAdvances(const QFontMetrics& Metrics);
    int operator()(QChar Character) const;

private:
    std::array<int, 128> FLeast{};
};

// The first characters of Text that surely fill Width pixels, and two more; the text itself when
// it is no longer, or the cell is too narrow to elide anything. A character pair split by the cut
// is kept whole.
QString TextForWidth(const QString& Text, int Width, const TLeastAdvances& Least);

class TTrafficCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override;

private:
    const TLeastAdvances& LeastAdvances(const QStyleOptionViewItem& Cell) const;

    mutable QFont FFont; // the font of FLeast
    mutable std::optional<TLeastAdvances> FLeast;
};
