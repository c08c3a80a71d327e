#include "RecvViewUnit.h"

#include "CodePageUnit.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <list>
#include <string_view>

namespace {

// The box's scroll bar changes with every update of the box, and its paint was the largest
// single cost of one: the style draws its groove and handle with gradients, which Qt's raster
// engine hands to its thread pool. Yet what it shows depends only on where the handle is, not on
// the range and value behind it, and the box's few heights of text give it few places. So the
// scroll bar keeps its last pictures, each drawn once by the style over the background it fills
// itself, and a change that leaves the handle where it was repaints nothing. While the pointer
// is over it or a button is down (hovered or pressed parts look different), it is drawn as
// usual.
class TRecvScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange Change) override {
        if (FPainted && Change != SliderOrientationChange && Plain() && Look() == FPaintedLook)
            return;
        QScrollBar::sliderChange(Change);
    }

    void paintEvent(QPaintEvent* Event) override {
        if (!Plain()) {
            FPainted = false;
            QScrollBar::paintEvent(Event);
            return;
        }
        const TLook Now = Look();
        auto Found = std::find_if(FPictures.begin(), FPictures.end(),
                                  [&](const TPicture& Picture) { return Picture.Look == Now; });
        if (Found == FPictures.end()) {
            if (FPictures.size() >= MostPictures)
                FPictures.pop_back();
            FPictures.push_front(TPicture{Now, Draw()});
        } else if (Found != FPictures.begin()) {
            FPictures.splice(FPictures.begin(), FPictures, Found);
        }
        QPainter(this).drawPixmap(0, 0, FPictures.front().Pixmap);
        FPainted = true;
        FPaintedLook = Now;
    }

private:
    // All that the style's picture of the scroll bar depends on while nothing is hovered or
    // pressed.
    struct TLook {
        QSize Size;
        qreal Ratio = 0;
        const QStyle* Style = nullptr;
        qint64 Palette = 0;
        int State = 0;
        int Direction = 0;
        QRect Handle;
        bool AtMinimum = false;
        bool AtMaximum = false;
        bool Empty = false;
        bool operator==(const TLook&) const = default;
    };
    struct TPicture {
        TLook Look;
        QPixmap Pixmap;
    };
    static constexpr size_t MostPictures = 16;

    bool Plain() const {
        return autoFillBackground() && !underMouse() && !isSliderDown() &&
               QApplication::mouseButtons() == Qt::NoButton;
    }

    QStyleOptionSlider Option() const {
        QStyleOptionSlider Result;
        initStyleOption(&Result);
        Result.subControls = QStyle::SC_All;
        Result.activeSubControls = QStyle::SC_None;
        return Result;
    }

    TLook Look() const {
        const QStyleOptionSlider Now = Option();
        return TLook{
            size(),
            devicePixelRatio(),
            style(),
            palette().cacheKey(),
            static_cast<int>(Now.state),
            static_cast<int>(Now.direction),
            style()->subControlRect(QStyle::CC_ScrollBar, &Now, QStyle::SC_ScrollBarSlider, this),
            Now.sliderValue <= Now.minimum,
            Now.sliderValue >= Now.maximum,
            Now.minimum >= Now.maximum};
    }

    // The picture Qt would paint: the background the scroll bar fills, and the style's drawing.
    QPixmap Draw() const {
        QPixmap Pixmap(size() * devicePixelRatio());
        Pixmap.setDevicePixelRatio(devicePixelRatio());
        QPainter Painter(&Pixmap);
        Painter.fillRect(rect(), palette().brush(backgroundRole()));
        const QStyleOptionSlider Now = Option();
        style()->drawComplexControl(QStyle::CC_ScrollBar, &Now, &Painter, this);
        return Pixmap;
    }

    std::list<TPicture> FPictures; // the most recently shown first
    bool FPainted = false;
    TLook FPaintedLook;
};

} // namespace

TRecvView::TRecvView(QPlainTextEdit* Box, const std::string& Text, QObject* Parent)
    : QObject(Parent), FBox(Box), FText(Text) {
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this] { Flush(); });
    FBox->installEventFilter(this);
    FBox->viewport()->installEventFilter(this);
    // The scroll bar changes with every update. Drawn over a background of its own, it is
    // repainted alone, without the frame and the group box behind it.
    FBox->setVerticalScrollBar(new TRecvScrollBar(Qt::Vertical, FBox));
    FBox->verticalScrollBar()->setAutoFillBackground(true);
}

void TRecvView::ShowPrefix(size_t Length, bool MoreComing) {
    FLength = Length;
    const bool AfterQuiet = !FSinceRequest.isValid() || FSinceRequest.elapsed() >= QuietMs;
    FSinceRequest.start();
    if (Length == 0 && MoreComing) {
        // Held back until the next block or HoldEmptyMs, whichever comes first; a later request
        // of the same kind keeps the first one's deadline.
        if (!FHeld) {
            FPending = true;
            FHeld = true;
            FTimer.start(HoldEmptyMs);
        }
        return;
    }
    if (FPending && !FHeld)
        return;
    FPending = true;
    FHeld = false;
    qint64 Wait = 0;
    if (!AfterQuiet && FSinceShown.isValid())
        Wait = std::max<qint64>(0, IntervalMs - FSinceShown.elapsed());
    FTimer.start(static_cast<int>(Wait));
}

void TRecvView::Clear() {
    FTimer.stop();
    FPending = false;
    FHeld = false;
    FLength = 0;
    FBox->clear();
    Remember(QString());
}

void TRecvView::Flush() {
    if (!FPending)
        return;
    FTimer.stop();
    FPending = false;
    FHeld = false;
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

// What the box's setPlainText does, less its selection of the whole new text to give it the
// caret's format (a plain-text box has none to give), which laid the text out once for nothing:
// the format change made it be laid out again for the paint.
void TRecvView::Replace(const QString& Text) {
    QTextDocument* Document = FBox->document();
    const bool UndoRedo = Document->isUndoRedoEnabled();
    Document->setUndoRedoEnabled(false); // the received text is no edit to undo
    Document->setPlainText(Text);
    Document->setUndoRedoEnabled(UndoRedo);
    Document->setModified(false);
    FBox->setTextCursor(QTextCursor(Document)); // the caret at the start, nothing selected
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
