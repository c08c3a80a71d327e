/*
 * Shows a column of radio buttons, each with its position as its id in the button group, so that
 * choices are read and set by id.
 */
#include "RadioGroupUnit.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& Caption, const std::vector<QString>& Items, QWidget* Parent)
    : QGroupBox(Caption, Parent), FButtons(new QButtonGroup(this)) {
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(8, 2, 4, 2);
    Layout->setSpacing(0);
    for (size_t I = 0; I < Items.size(); ++I) {
        auto* Button = new QRadioButton(Items[I], this);
        // Ids are given outright, as the group would otherwise hand out negative ones.
        FButtons->addButton(Button, static_cast<int>(I));
        Layout->addWidget(Button);
    }
}

int TRadioGroup::ItemIndex() const {
    return FButtons->checkedId();
}

// An Index without a button, such as -1, clears the choice.
void TRadioGroup::SetItemIndex(int Index) {
    if (QAbstractButton* Button = FButtons->button(Index)) {
        Button->setChecked(true);
        return;
    }
    // No position chosen: an exclusive group only lets go of its button when made non-exclusive.
    if (QAbstractButton* Checked = FButtons->checkedButton()) {
        FButtons->setExclusive(false);
        Checked->setChecked(false);
        // Made exclusive again, or later clicks could leave several buttons chosen.
        FButtons->setExclusive(true);
    }
}

int TRadioGroup::ItemCount() const {
    return static_cast<int>(FButtons->buttons().size());
}
