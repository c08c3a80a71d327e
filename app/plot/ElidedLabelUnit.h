#pragma once
// A one-line label that never widens its window: a text longer than its width is shown cut with
// "…", and whole in its tooltip. text() stays the whole text.

#include <QLabel>

class TElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit TElidedLabel(QWidget* Parent = nullptr);
    void SetWholeText(const QString& Text);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
};
