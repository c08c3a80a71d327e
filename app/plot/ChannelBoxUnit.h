#pragma once
// A channel's line in the plot's list: a box that shows or hides its curve, the channel's colour
// and name, and its newest value right-aligned in a column wide enough for any value the list
// shows, so that a value is never cut; a long name is cut instead. text() is "name: value", as a
// screen reader reads it.

#include <QCheckBox>

class TChannelBox : public QCheckBox {
    Q_OBJECT

public:
    explicit TChannelBox(const QColor& Colour, QWidget* Parent = nullptr);
    void SetNameAndValue(const QString& Name, const QString& Value);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The width of the value column: the widest text ValueText makes.
    int ValueWidth() const;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QString FName;
    QString FValue;
};

// A value as the plot shows it: an integer whole (up to 15 digits), any other number with up to
// 7 significant digits, "—" for none.
QString ValueText(double Value);
