/*
 * Draws the program's icon from picture files, decoding a file anew for each request. ProgramIcon
 * gives an engine the file names and sizes and hands it to a QIcon, through which Qt then calls
 * it. paint asks pixmap for a picture in device pixels; pixmap has PictureFor choose the file and
 * actualSize set the size of the result. The list of names and sizes is the one state they share.
 */
#include "ProgramIconUnit.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

QIcon ProgramIcon() {
    auto* Engine = new TFileIconEngine;
    Engine->AddFile(QStringLiteral(":/icons/velmora-48.png"), QSize(48, 48));
    Engine->AddFile(QStringLiteral(":/icons/velmora-256.png"), QSize(256, 256));
    // The icon owns the engine from here on and deletes it.
    return QIcon(Engine);
}

void TFileIconEngine::AddFile(const QString& FileName, QSize Size) {
    // A picture that is not there is left out, as Qt's own engine leaves out what it cannot read.
    if (QFileInfo::exists(FileName))
        FPictures.push_back({FileName, Size});
}

namespace {

int Area(QSize Size) {
    return Size.width() * Size.height();
}

} // namespace

const TFileIconEngine::TPicture* TFileIconEngine::PictureFor(QSize Size) const {
    const TPicture* Best = nullptr;
    for (const TPicture& Picture : FPictures) {
        if (Best == nullptr) {
            Best = &Picture;
            continue;
        }
        // Of each pair the smaller wins if it covers the request, otherwise the larger. With
        // pictures of 48x48 (2304) and 256x256 (65536), a request for 32x32 (1024) keeps the
        // first; one for 64x64 (4096) moves on to the second.
        const int Smaller = std::min(Area(Best->Size), Area(Picture.Size));
        const int Larger = std::max(Area(Best->Size), Area(Picture.Size));
        const int Chosen = Smaller >= Area(Size) ? Smaller : Larger;
        if (Area(Picture.Size) == Chosen && Area(Best->Size) != Chosen)
            Best = &Picture;
    }
    return Best;
}

// The listed size decides, without opening the file: 300x300 gives 256x256, while 32x20 chooses
// the 48x48 picture and gives 20x20.
QSize TFileIconEngine::actualSize(const QSize& Size, QIcon::Mode, QIcon::State) {
    const TPicture* Picture = PictureFor(Size);
    if (Picture == nullptr)
        return QSize();
    // Pictures are made smaller to fit, never larger.
    return Picture->Size.width() <= Size.width() && Picture->Size.height() <= Size.height()
               ? Picture->Size
               : Picture->Size.scaled(Size, Qt::KeepAspectRatio);
}

QPixmap TFileIconEngine::pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) {
    const TPicture* Picture = PictureFor(Size);
    if (Picture == nullptr)
        return QPixmap();
    // The format named outright: guessing it would load every image plugin to ask each.
    QImageReader Reader(Picture->FileName, QFileInfo(Picture->FileName).suffix().toLatin1());
    Reader.setAutoDetectImageFormat(false);
    QPixmap Result = QPixmap::fromImage(Reader.read());
    // A file present in AddFile may still fail to decode; the null pixmap goes back before any
    // scaling.
    if (Result.isNull())
        return Result;
    const QSize Actual = actualSize(Size, Mode, State);
    if (Result.size() != Actual)
        Result = Result.scaled(Actual, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Styles belong to QApplication, so under another kind of application object the picture stays
    // as it is.
    if ((Mode == QIcon::Disabled || Mode == QIcon::Selected) &&
        qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        QStyleOption Option(0);
        Option.palette = QApplication::palette();
        Result = QApplication::style()->generatedIconPixmap(Mode, Result, &Option);
    }
    return Result;
}

void TFileIconEngine::paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode,
                            QIcon::State State) {
    const qreal Ratio = Painter->device() != nullptr ? Painter->device()->devicePixelRatioF() : 1;
    // On a screen of ratio 2, a 24x24 rectangle asks for 48x48 pixels, and Shown is 24x24 again.
    QPixmap Picture = pixmap(Rect.size() * Ratio, Mode, State);
    Picture.setDevicePixelRatio(Ratio);
    QSize Shown = Picture.size() / Ratio;
    QRect Target(QPoint(0, 0), Shown);
    Target.moveCenter(Rect.center());
    Painter->drawPixmap(Target, Picture);
}

QList<QSize> TFileIconEngine::availableSizes(QIcon::Mode, QIcon::State) {
    QList<QSize> Sizes;
    for (const TPicture& Picture : FPictures)
        Sizes << Picture.Size;
    return Sizes;
}

QIconEngine* TFileIconEngine::clone() const {
    return new TFileIconEngine(*this);
}

QString TFileIconEngine::key() const {
    return QStringLiteral("TFileIconEngine");
}
