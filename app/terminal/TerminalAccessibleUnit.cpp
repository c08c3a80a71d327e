/*
 * Gives assistive tools a text view of the terminal widget. A factory registered once with Qt
 * wraps each TTerminalView in an interface that reads the view's visible text anew on every call
 * and keeps no copy, so an offset holds only while the screen stands still. Inserted text goes to
 * the view's TypeText, as typed text does.
 */
#include "TerminalAccessibleUnit.h"

#include "TerminalViewUnit.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

class TTerminalAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
public:
    explicit TTerminalAccessible(TTerminalView* View)
        : QAccessibleWidget(View, QAccessible::Terminal) {}

    // The result is a void*, so each cast must first move the pointer to the right base; returning
    // plain this would hand Qt the wrong base's function table.
    void* interface_cast(QAccessible::InterfaceType Type) override {
        if (Type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (Type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(Type);
    }

    QString text(QAccessible::Text Kind) const override {
        if (Kind == QAccessible::Value)
            return View()->VisibleText();
        return QAccessibleWidget::text(Kind);
    }

    // QAccessibleTextInterface
    void selection(int, int* Start, int* End) const override { *Start = *End = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    // CursorOffset gives -1 while the cursor's row is scrolled out of view; that is reported as
    // offset 0.
    int cursorPosition() const override { return std::max(0, View()->CursorOffset()); }
    void setCursorPosition(int) override {}
    QString text(int Start, int End) const override {
        const QString All = View()->VisibleText();
        // Start is clamped first because it is End's lower bound. In a text of 10, (4, -1) gives
        // characters 4 to 9 and (8, 3) gives an empty text.
        Start = std::clamp(Start, 0, static_cast<int>(All.size()));
        End = std::clamp(End < 0 ? static_cast<int>(All.size()) : End, Start,
                         static_cast<int>(All.size()));
        return All.mid(Start, End - Start);
    }
    int characterCount() const override { return static_cast<int>(View()->VisibleText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int Offset, int* Start, int* End) const override {
        *Start = *End = Offset;
        return {};
    }
    // Lines are the rows; the other boundaries are Qt's own.
    QString textAtOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* Start,
                         int* End) const override {
        if (Boundary != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textAtOffset(Offset, Boundary, Start, End);
        const QString All = View()->VisibleText();
        // In "ab\ncd", offset 3 finds the feed at 2, so the line is 3 to 5, "cd"; offset 2, the
        // feed itself, still belongs to "ab".
        Offset = std::clamp(Offset, 0, static_cast<int>(All.size()));
        *Start = static_cast<int>(All.lastIndexOf(QLatin1Char('\n'), Offset - 1)) + 1;
        // At offset 0 the search above starts from -1, which Qt takes as the last character, so it
        // could find the text's last feed.
        if (Offset == 0)
            *Start = 0;
        const auto Feed = All.indexOf(QLatin1Char('\n'), *Start);
        *End = Feed < 0 ? static_cast<int>(All.size()) : static_cast<int>(Feed);
        return All.mid(*Start, *End - *Start);
    }

    // QAccessibleEditableTextInterface: what a tool inserts is typed; nothing can be deleted
    // from what the device showed.
    void deleteText(int, int) override {}
    void insertText(int, const QString& Text) override { View()->TypeText(Text); }
    void replaceText(int, int, const QString& Text) override { View()->TypeText(Text); }

private:
    TTerminalView* View() const { return static_cast<TTerminalView*>(widget()); }
};

QAccessibleInterface* TerminalFactory(const QString& /*ClassName*/, QObject* Object) {
    // Null for other objects lets Qt go on to its other factories.
    if (auto* View = qobject_cast<TTerminalView*>(Object))
        return new TTerminalAccessible(View);
    return nullptr;
}

} // namespace

void InstallTerminalAccessibility() {
    // The static's initialiser runs on the first call only, so later calls register nothing twice.
    static const bool Installed = [] {
        QAccessible::installFactory(TerminalFactory);
        return true;
    }();
    (void)Installed;
}
