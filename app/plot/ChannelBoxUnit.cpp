/*
 * Draws a check box line whose text is split into an elided name and a whole value.
 * SetNameAndValue stores both parts for paintEvent and keeps the joined text in the button.
 * ValueWidth ties the rest together: minimumSizeHint reserves that column, and paintEvent takes it
 * from the right edge and leaves the name what remains.
 */
#include "ChannelBoxUnit.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <cmath>

namespace {
constexpr double MostWholeInteger = 1e15; // integers below this are exact in a double
} // namespace

QString ValueText(double Value) {
    if (std::isnan(Value))
        return QStringLiteral("—");
    // Infinity equals its own floor, so the bound is what sends it on to the general format. 1234
    // gives "1234" and 1234.5678 gives "1234.568".
    if (Value == std::floor(Value) && std::fabs(Value) < MostWholeInteger)
        return QString::number(Value, 'f', 0);
    return QString::number(Value, 'g', 7);
}

TChannelBox::TChannelBox(const QColor& Colour, QWidget* Parent) : QCheckBox(Parent) {
    QPixmap Swatch(12, 12);
    Swatch.fill(Colour);
    setIcon(QIcon(Swatch));
    // Ignored lets the layout set any width, so TfrmPlot puts minimumSizeHint into its scroll
    // area's minimum width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TChannelBox::SetNameAndValue(const QString& Name, const QString& Value) {
    if (Name == FName && Value == FValue)
        return;
    FName = Name;
    FValue = Value;
    setText(Name + QStringLiteral(": ") + Value);
    update();
}

// The widest values: 15 digits and a sign, or 7 significant digits with a sign and an exponent.
int TChannelBox::ValueWidth() const {
    return std::max(fontMetrics().horizontalAdvance(QStringLiteral("-888888888888888")),
                    fontMetrics().horizontalAdvance(QStringLiteral("-8.888888e-888"))) +
           4;
}

QSize TChannelBox::minimumSizeHint() const {
    QStyleOptionButton Option;
    initStyleOption(&Option);
    Option.text.clear();
    const QSize Box =
        style()->sizeFromContents(QStyle::CT_CheckBox, &Option, Option.iconSize, this);
    // Room for the names the program gives, in either language.
    const int LeastName = fontMetrics().horizontalAdvance(QStringLiteral("Register 65535"));
    return {Box.width() + LeastName + ValueWidth(), std::max(Box.height(), fontMetrics().height())};
}

QSize TChannelBox::sizeHint() const {
    return minimumSizeHint();
}

void TChannelBox::paintEvent(QPaintEvent* /*Event*/) {
    QStylePainter Painter(this);
    QStyleOptionButton Option;
    initStyleOption(&Option);
    // With the text cleared the style draws only the box and the icon; the two parts are drawn
    // below.
    Option.text.clear();
    Painter.drawControl(QStyle::CE_CheckBox, Option);
    const QRect Label = style()->subElementRect(QStyle::SE_CheckBoxContents, &Option, this);
    const int IconEnd = Label.left() + Option.iconSize.width() + 4;
    const QRect Value(width() - ValueWidth(), 0, ValueWidth(), height());
    // In a very narrow box the name's width stops at 0 instead of going negative.
    const QRect Name(IconEnd, 0, std::max(0, Value.left() - IconEnd - 4), height());
    Painter.setPen(palette().color(QPalette::WindowText));
    Painter.drawText(Name, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     fontMetrics().elidedText(FName, Qt::ElideRight, Name.width()));
    Painter.drawText(Value, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, FValue);
}
