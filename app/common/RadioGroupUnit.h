#pragma once
// A titled group of radio buttons, one chosen at a time, read and set by position.

#include <QGroupBox>

#include <string>
#include <vector>

class QButtonGroup;

class TRadioGroup : public QGroupBox {
public:
    // Items are UTF-8 captions, one radio button each, laid out top to bottom.
    TRadioGroup(const QString& Caption, const std::vector<QString>& Items, QWidget* Parent);

    // Position of the chosen button, -1 when none is chosen.
    int ItemIndex() const;
    void SetItemIndex(int Index);
    int ItemCount() const;

private:
    QButtonGroup* FButtons;
};
