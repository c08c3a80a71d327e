#include "TrafficCellUnit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <optional>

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

namespace {

// A cell the fast path below paints as the style would: text alone, left to right, on one line,
// without focus or an editor.
bool PlainTextCell(const QStyleOptionViewItem& Cell) {
    constexpr QStyleOptionViewItem::ViewItemFeatures Others =
        QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator |
        QStyleOptionViewItem::HasDecoration;
    return !(Cell.features & Others) && Cell.direction == Qt::LeftToRight &&
           !(Cell.state & (QStyle::State_HasFocus | QStyle::State_Editing)) &&
           !Cell.text.contains(QChar::LineSeparator) && !Cell.text.contains(u'\n');
}

QTextOption SingleLine(const QStyleOptionViewItem& Cell) {
    QTextOption Option;
    Option.setWrapMode(QTextOption::ManualWrap);
    Option.setTextDirection(Cell.direction);
    Option.setAlignment(QStyle::visualAlignment(Cell.direction, Cell.displayAlignment));
    return Option;
}

// Lays Text out on one line of Width; returns the line's natural width.
qreal LayOut(QTextLayout& Layout, int Width) {
    Layout.beginLayout();
    QTextLine Line = Layout.createLine();
    if (Line.isValid()) {
        Line.setLineWidth(Width);
        Line.setPosition(QPointF(0, 0));
    }
    Layout.endLayout();
    return Line.isValid() ? Line.naturalTextWidth() : 0;
}

} // namespace

// As QStyledItemDelegate::paint, with the text cut to the cell. The style measures a cell's text
// three times to place it, once more to elide it and once to draw it; a cell of text alone has
// its text where the style puts it (inside the focus frame's margin, centred as aligned), so it
// is laid out once and drawn, and laid out again only when it has to be elided.
void TTrafficCellDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                                 const QModelIndex& Index) const {
    QStyleOptionViewItem Cell = Option;
    initStyleOption(&Cell, Index);
    Cell.text = TextForWidth(Cell.text, Cell.rect.width(), LeastAdvances(Cell));
    const QWidget* Widget = Option.widget;
    QStyle* Style = Widget != nullptr ? Widget->style() : QApplication::style();
    if (!PlainTextCell(Cell)) {
        Style->drawControl(QStyle::CE_ItemViewItem, &Cell, Painter, Widget);
        return;
    }
    Painter->save();
    Painter->setClipRect(Cell.rect);
    Style->drawPrimitive(QStyle::PE_PanelItemViewItem, &Cell, Painter, Widget);
    if (!Cell.text.isEmpty()) {
        QPalette::ColorGroup Group =
            Cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (Group == QPalette::Normal && !(Cell.state & QStyle::State_Active))
            Group = QPalette::Inactive;
        Painter->setPen(Cell.palette.color(Group, Cell.state & QStyle::State_Selected
                                                      ? QPalette::HighlightedText
                                                      : QPalette::Text));
        const int Margin = Style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Widget) + 1;
        const QRect Room = Cell.rect.adjusted(Margin, 0, -Margin, 0);
        const QTextOption OneLine = SingleLine(Cell);
        std::optional<QTextLayout> Layout(std::in_place, Cell.text, Cell.font);
        Layout->setTextOption(OneLine);
        const bool Elided = LayOut(*Layout, Room.width()) > Room.width();
        // The place comes from the whole text's layout, as the style takes it.
        const QRect Placed = QStyle::alignedRect(Qt::LeftToRight, Cell.displayAlignment,
                                                 Layout->boundingRect().size().toSize(), Room);
        if (Elided) {
            const QString Shown =
                QFontMetrics(Cell.font).elidedText(Cell.text, Cell.textElideMode, Room.width());
            Layout.emplace(Shown, Cell.font);
            Layout->setTextOption(OneLine);
            LayOut(*Layout, Room.width());
        }
        Layout->draw(Painter, QPointF(Room.x(), Placed.top()));
    }
    Painter->restore();
}
