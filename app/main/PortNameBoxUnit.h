#pragma once
// The port-name box: an editable combo box that tells its owner each time its drop-down list is
// about to open, so the list can show the ports present at that moment. The list shows each
// port's description in grey after its name; the entry's text, and so the box's, is the name.

#include <QComboBox>

#include <functional>
#include <string>
#include <vector>

// The item data role that holds an entry's description.
constexpr int PortDescriptionRole = Qt::UserRole + 1;

class TPortNameBox : public QComboBox {
public:
    explicit TPortNameBox(QWidget* Parent = nullptr);

    // Runs before the list opens, whether by mouse or keyboard.
    std::function<void()> OnDropDown;

    void showPopup() override;
};

// Replaces the entries of Box by Names (GBK), each with the description at its position in
// Descriptions (UTF-8; none where it is empty or missing), and keeps the text in the box as it
// was, whether or not it is among them.
void SetPortNames(QComboBox* Box, const std::vector<std::string>& Names,
                  const std::vector<std::string>& Descriptions = {});
