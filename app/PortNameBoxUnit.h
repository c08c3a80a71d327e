#pragma once
// The port-name box: an editable combo box that tells its owner each time its drop-down list is
// about to open, so the list can show the ports present at that moment.

#include <QComboBox>

#include <functional>
#include <string>
#include <vector>

class TPortNameBox : public QComboBox {
public:
    explicit TPortNameBox(QWidget* Parent = nullptr) : QComboBox(Parent) {}

    // Runs before the list opens, whether by mouse or keyboard.
    std::function<void()> OnDropDown;

    void showPopup() override;
};

// Replaces the entries of Box by Names (GBK) and keeps the text in the box as it was, whether or
// not it is among them.
void SetPortNames(QComboBox* Box, const std::vector<std::string>& Names);
