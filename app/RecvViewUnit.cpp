#include "RecvViewUnit.h"

#include "CodePageUnit.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <string_view>

TRecvView::TRecvView(QPlainTextEdit* Box, const std::string& Text, QObject* Parent)
    : QObject(Parent), FBox(Box), FText(Text) {
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this] { Flush(); });
    FBox->installEventFilter(this);
    FBox->viewport()->installEventFilter(this);
}

void TRecvView::ShowPrefix(size_t Length) {
    FLength = Length;
    if (FPending)
        return;
    FPending = true;
    const qint64 Waited = FSinceShown.isValid() ? FSinceShown.elapsed() : FrameMs;
    FTimer.start(static_cast<int>(std::max<qint64>(0, FrameMs - Waited)));
}

void TRecvView::Clear() {
    FTimer.stop();
    FPending = false;
    FLength = 0;
    FBox->clear();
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
        return;
    }
    FBox->setPlainText(QString::fromStdString(GbkToUtf8(Visible)));
    // The newest data is at the end.
    FBox->verticalScrollBar()->setValue(FBox->verticalScrollBar()->maximum());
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
