#pragma once
// The program's own icon, the one its desktop entry shows, in the sizes of its pictures.
//
// Qt's icon engine decodes every picture as it is added and keeps the images for as long as
// the icon lives: the 256-pixel picture alone is a quarter of a megabyte, kept for the whole
// run of the program although the window manager is given it once, when the window is shown.
// This icon reads a picture only when a size is asked for and keeps nothing.

#include <QIcon>
#include <QIconEngine>
#include <QSize>
#include <QString>

#include <vector>

QIcon ProgramIcon();

class TFileIconEngine : public QIconEngine {
public:
    // A picture of the given size in the file FileName, whose format its suffix names.
    void AddFile(const QString& FileName, QSize Size);

    QSize actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override;
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override;
    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override;
    QList<QSize> availableSizes(QIcon::Mode Mode, QIcon::State State) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    struct TPicture {
        QString FileName;
        QSize Size;
    };
    // The smallest picture with at least the area of Size, or else the largest, as Qt picks.
    const TPicture* PictureFor(QSize Size) const;

    std::vector<TPicture> FPictures;
};
