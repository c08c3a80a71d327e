#include "PortNameBoxUnit.h"

#include "CodePageUnit.h"
#include "PortStateUnit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

// Draws an entry as usual, and its description in grey after the name.
class TPortItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        QStyledItemDelegate::paint(Painter, Option, Index);
        const QString Description = Index.data(PortDescriptionRole).toString();
        if (Description.isEmpty())
            return;
        QStyleOptionViewItem Item(Option);
        // Option arrives without this entry's text; filling a copy supplies the text and font
        // needed to find where the name ends.
        initStyleOption(&Item, Index);
        const QStyle* Style = Option.widget ? Option.widget->style() : QApplication::style();
        const QRect TextRect =
            Style->subElementRect(QStyle::SE_ItemViewItemText, &Item, Option.widget);
        QRect Rect = TextRect;
        Rect.setLeft(TextRect.left() + Item.fontMetrics.horizontalAdvance(Item.text + Gap));
        Painter->save();
        Painter->setFont(Item.font);
        Painter->setPen(Option.palette.color(QPalette::Disabled, QPalette::Text));
        Painter->drawText(Rect, Qt::AlignLeft | Qt::AlignVCenter,
                          Item.fontMetrics.elidedText(Description, Qt::ElideRight, Rect.width()));
        Painter->restore();
    }

    // Counts the same gap that paint leaves, so the hinted width has room for name and description
    // together.
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        QSize Size = QStyledItemDelegate::sizeHint(Option, Index);
        const QString Description = Index.data(PortDescriptionRole).toString();
        if (!Description.isEmpty())
            Size.rwidth() += Option.fontMetrics.horizontalAdvance(Gap + Description);
        return Size;
    }

private:
    static inline const QString Gap = QStringLiteral("   ");
};

} // namespace

// A long name (a full path) is wider than the box: the box shows its end, where names differ
// (/dev/ttyUSB0, /dev/ttyUSB1), and its tooltip the whole name.
TPortNameBox::TPortNameBox(QWidget* Parent) : QComboBox(Parent) {
    setItemDelegate(new TPortItemDelegate(this));
    connect(this, &QComboBox::editTextChanged, this, [this](const QString& Name) {
        SetPlainToolTip(this, Name);
        if (lineEdit() != nullptr && !lineEdit()->hasFocus())
            lineEdit()->end(false);
    });
}

void TPortNameBox::showPopup() {
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

void SetPortNames(QComboBox* Box, const std::vector<std::string>& Names,
                  const std::vector<std::string>& Descriptions) {
    // Taken before clear(), which also empties the edit field.
    const QString Text = Box->currentText();
    Box->clear();
    for (size_t Index = 0; Index < Names.size(); ++Index) {
        Box->addItem(QString::fromStdString(GbkToUtf8(Names[Index])));
        if (Index < Descriptions.size() && !Descriptions[Index].empty())
            Box->setItemData(static_cast<int>(Index), QString::fromStdString(Descriptions[Index]),
                             PortDescriptionRole);
    }
    // The entry that matches the text is the current one, so picking it from the list is no
    // change; with none, no entry is current.
    Box->setCurrentIndex(Box->findText(Text));
    // With "COM9" typed and only "COM1" listed, findText gives -1 and selecting that blanks the
    // field, so the text is put back last.
    Box->setEditText(Text);
}
