/*
 * Paints a label's text elided to the current width, while QLabel keeps the whole text for
 * comparison and the tooltip.
 */
#include "ElidedLabelUnit.h"

#include <QPainter>

TElidedLabel::TElidedLabel(QWidget* Parent) : QLabel(Parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TElidedLabel::SetWholeText(const QString& Text) {
    if (Text == text())
        return;
    setText(Text);
    setToolTip(Text);
}

QSize TElidedLabel::minimumSizeHint() const {
    // Zero width lets a layout shrink the label below its text; the height stays QLabel's.
    return {0, QLabel::minimumSizeHint().height()};
}

void TElidedLabel::paintEvent(QPaintEvent* /*Event*/) {
    QPainter Painter(this);
    const QRect Area = contentsRect();
    Painter.setPen(palette().color(foregroundRole()));
    Painter.drawText(Area, static_cast<int>(alignment()) | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, Area.width()));
}
