#include "StatusTextUnit.h"

#include "CodePageUnit.h"
#include "SysUtilsUnit.h"

#include <QEvent>
#include <QLabel>
#include <QStatusBar>

namespace {

// A label's text change asks its parent's layout to look at it again, unless the label's size
// is fixed both ways; for a panel, that is the status bar's layout, which then has the main
// window lay everything out again. A panel's width is fixed when it is added. Its height is
// what the bar leaves it, which is fixed when the bar's is: then the panel's height is fixed at
// the height the bar gives it, so that a new text (the counts, once per received block) only
// repaints the panel.
class TPanelHeight : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() != QEvent::Resize)
            return false;
        auto* Panel = static_cast<QLabel*>(Watched);
        const QWidget* Bar = Panel->parentWidget();
        const int Height = Panel->height();
        if (Bar != nullptr && Bar->minimumHeight() == Bar->maximumHeight() &&
            (Panel->minimumHeight() != Height || Panel->maximumHeight() != Height))
            Panel->setFixedHeight(Height);
        return false;
    }
};

QString PanelName(int Index) {
    return QStringLiteral("Panel%1").arg(Index);
}

QLabel* FindPanel(const QStatusBar* StatusBar, int Index) {
    return StatusBar->findChild<QLabel*>(PanelName(Index));
}

} // namespace

int StatusPanelCount(const QStatusBar* StatusBar) {
    int Count = 0;
    while (FindPanel(StatusBar, Count) != nullptr)
        ++Count;
    return Count;
}

int AddStatusPanel(QStatusBar* StatusBar, int Width) {
    const int Index = StatusPanelCount(StatusBar);
    auto* Panel = new QLabel(StatusBar);
    Panel->setObjectName(PanelName(Index));
    // Panels show port names, baud texts and messages as they are, never as markup.
    Panel->setTextFormat(Qt::PlainText);
    Panel->setFixedWidth(Width);
    Panel->setFrameShape(QFrame::StyledPanel);
    Panel->setFrameShadow(QFrame::Sunken);
    Panel->setIndent(3);
    // A panel may change with every received block. Drawn over a background of its own, it is
    // repainted alone, without the status bar and the window behind it.
    Panel->setAutoFillBackground(true);
    Panel->installEventFilter(new TPanelHeight(Panel));
    StatusBar->addWidget(Panel);
    return Index;
}

QLabel* StatusPanel(const QStatusBar* StatusBar, int Index) {
    return FindPanel(StatusBar, Index);
}

std::string StatusPanelText(const QStatusBar* StatusBar, int Index) {
    const QLabel* Panel = FindPanel(StatusBar, Index);
    return Panel == nullptr ? std::string() : Utf8ToGbk(Panel->text().toStdString());
}

void SetStatusText(QStatusBar* StatusBar, const std::string& Text, int Index) {
    const QString Shown = QString::fromStdString(GbkToUtf8(Text));
    if (StatusBar->property(SimplePanelProperty).toBool()) {
        StatusBar->showMessage(Shown);
        return;
    }
    if (Index < 0)
        throw Exception("List index out of bounds (" + std::to_string(Index) + ")");
    // The usual case, once per received block: the panel is there already.
    if (QLabel* Panel = FindPanel(StatusBar, Index)) {
        Panel->setText(Shown);
        return;
    }
    while (StatusPanelCount(StatusBar) <= Index)
        AddStatusPanel(StatusBar, DefaultPanelWidth);
    FindPanel(StatusBar, Index)->setText(Shown);
}
