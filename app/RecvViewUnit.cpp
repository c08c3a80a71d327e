#include "RecvViewUnit.h"

#include "CodePageUnit.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <string_view>

TRecvView::TRecvView(QPlainTextEdit* Box, const std::string& Text, QObject* Parent)
    : QObject(Parent), FBox(Box), FText(Text) {
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this] { Flush(); });
    FBox->installEventFilter(this);
    FBox->viewport()->installEventFilter(this);
    // The scroll bar changes with every update. Drawn over a background of its own, it is
    // repainted alone, without the frame and the group box behind it.
    FBox->verticalScrollBar()->setAutoFillBackground(true);
}

void TRecvView::ShowPrefix(size_t Length) {
    FLength = Length;
    const bool AfterQuiet = !FSinceRequest.isValid() || FSinceRequest.elapsed() >= QuietMs;
    FSinceRequest.start();
    if (FPending)
        return;
    FPending = true;
    qint64 Wait = 0;
    if (!AfterQuiet && FSinceShown.isValid())
        Wait = std::max<qint64>(0, IntervalMs - FSinceShown.elapsed());
    FTimer.start(static_cast<int>(Wait));
}

void TRecvView::Clear() {
    FTimer.stop();
    FPending = false;
    FLength = 0;
    FBox->clear();
    Remember(QString());
}

void TRecvView::Flush() {
    if (!FPending)
        return;
    FTimer.stop();
    FPending = false;
    ShowNow();
    FSinceShown.start();
}

void TRecvView::ShowNow() {
    const std::string_view Requested = std::string_view(FText).substr(0, FLength);
    // The box shows the text up to its first zero byte; the received text keeps every byte.
    const std::string_view Visible = Requested.substr(0, Requested.find('\0'));
    if (Visible.empty()) {
        // Emptying an empty box would still lay it out again.
        if (!FBox->document()->isEmpty())
            FBox->clear();
        Remember(QString());
        return;
    }
    // The whole text is decoded again (at most a few thousand bytes): a character split over
    // two blocks, or an invalid byte before the end, decodes differently once more bytes come.
    const QString Text = QString::fromStdString(GbkToUtf8(Visible));
    if (!AppendTo(Text))
        Replace(Text);
    Remember(Text);
    // The newest data is at the end.
    FBox->verticalScrollBar()->setValue(FBox->verticalScrollBar()->maximum());
}

// Adds the part of Text beyond what the box shows, when the box still holds what the last
// update put there and Text begins with it. False when the whole text must replace it.
bool TRecvView::AppendTo(const QString& Text) {
    QTextDocument* Document = FBox->document();
    if (FShown.isEmpty() || Document->revision() != FShownRevision || !Text.startsWith(FShown))
        return false;
    QStringView Added = QStringView(Text).mid(FShown.size());
    // A CR LF pair is one line break in the box: the CR made it already.
    if (FShown.back() == u'\r' && Added.startsWith(u'\n'))
        Added = Added.mid(1);
    if (!Added.isEmpty()) {
        // As with setPlainText, the received text is no edit to undo.
        const bool UndoRedo = Document->isUndoRedoEnabled();
        Document->setUndoRedoEnabled(false);
        QTextCursor End(Document);
        End.setPosition(Document->characterCount() - 1); // unlike movePosition, lays nothing out
        End.insertText(Added.toString());
        Document->setUndoRedoEnabled(UndoRedo);
    }
    // As with setPlainText, the caret goes to the start with nothing selected.
    const QTextCursor Caret = FBox->textCursor();
    if (Caret.position() != 0 || Caret.hasSelection())
        FBox->setTextCursor(QTextCursor(Document));
    return true;
}

void TRecvView::Replace(const QString& Text) {
    FBox->setPlainText(Text);
}

void TRecvView::Remember(const QString& Text) {
    FShown = Text;
    FShownRevision = FBox->document()->revision();
}

bool TRecvView::eventFilter(QObject* /*Watched*/, QEvent* Event) {
    switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Drop:
        Flush();
        break;
    default:
        break;
    }
    return false;
}
