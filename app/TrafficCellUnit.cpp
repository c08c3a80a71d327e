#include "TrafficCellUnit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>

TLeastAdvances::TLeastAdvances(const QFontMetrics& Metrics) {
    for (char16_t C = 0x20; C < 0x7F; ++C)
        FLeast[C] = Metrics.horizontalAdvance(QChar(C)) * 3 / 4;
}

int TLeastAdvances::operator()(QChar Character) const {
    return Character.unicode() < FLeast.size() ? FLeast[Character.unicode()] : 0;
}

QString TextForWidth(const QString& Text, int Width, const TLeastAdvances& Least) {
    // A cell narrower than its margins elides nothing: the style draws the text clipped.
    if (Width < 32)
        return Text;
    int Room = 0;
    qsizetype Cut = 0;
    while (Cut < Text.size() && Room <= Width)
        Room += Least(Text[Cut++]);
    // The cut text is wider than the cell: the style elides it where it would elide the whole.
    Cut += 2;
    if (Cut < Text.size() && Text[Cut].isLowSurrogate())
        ++Cut;
    return Cut < Text.size() ? Text.left(Cut) : Text;
}

const TLeastAdvances& TTrafficCellDelegate::LeastAdvances(const QStyleOptionViewItem& Cell) const {
    if (!FLeast || !(FFont == Cell.font)) {
        FFont = Cell.font;
        FLeast.emplace(Cell.fontMetrics);
    }
    return *FLeast;
}

// As QStyledItemDelegate::paint, with the text cut to the cell.
void TTrafficCellDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                                 const QModelIndex& Index) const {
    QStyleOptionViewItem Cell = Option;
    initStyleOption(&Cell, Index);
    Cell.text = TextForWidth(Cell.text, Cell.rect.width(), LeastAdvances(Cell));
    const QWidget* Widget = Option.widget;
    QStyle* Style = Widget != nullptr ? Widget->style() : QApplication::style();
    Style->drawControl(QStyle::CE_ItemViewItem, &Cell, Painter, Widget);
}
