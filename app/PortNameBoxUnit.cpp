#include "PortNameBoxUnit.h"

#include "CodePageUnit.h"

void TPortNameBox::showPopup() {
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

void SetPortNames(QComboBox* Box, const std::vector<std::string>& Names) {
    const QString Text = Box->currentText();
    Box->clear();
    for (const std::string& Name : Names)
        Box->addItem(QString::fromStdString(GbkToUtf8(Name)));
    // The entry that matches the text is the current one, so picking it from the list is no
    // change; with none, no entry is current.
    Box->setCurrentIndex(Box->findText(Text));
    Box->setEditText(Text);
}
