#include "StatusTextUnit.h"

#include "CodePageUnit.h"
#include "SysUtilsUnit.h"

#include <QLabel>
#include <QStatusBar>

namespace {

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
