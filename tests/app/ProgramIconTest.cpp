// The program's icon: every picture in its own size, read from the program's resources, and no
// image kept by the icon between uses.

#include "ProgramIconUnit.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <malloc.h>

namespace {

// Qt's style draws the disabled and selected looks with a pool of threads whose locking
// ThreadSanitizer cannot see in the uninstrumented Qt libraries: under it, only the normal look.
#if defined(__SANITIZE_THREAD__)
const QIcon::Mode ComparedModes[] = {QIcon::Normal};
#else
const QIcon::Mode ComparedModes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Selected};
#endif

// The same pictures through Qt's own engine, which decodes them as they are added.
QIcon DecodedProgramIcon() {
    QIcon Icon;
    Icon.addFile(QStringLiteral(":/icons/velmora-48.png"));
    Icon.addFile(QStringLiteral(":/icons/velmora-256.png"));
    return Icon;
}

TEST(ProgramIcon, EverySizeLooksAsWithQtsOwnEngine) {
    const QIcon Icon = ProgramIcon();
    const QIcon Decoded = DecodedProgramIcon();
    ASSERT_EQ(Decoded.availableSizes().size(), 2) << "the pictures are not in the resources";
    EXPECT_EQ(Icon.availableSizes(), Decoded.availableSizes());
    for (int Asked : {16, 32, 48, 64, 128, 256, 512}) {
        SCOPED_TRACE(Asked);
        const QSize Size(Asked, Asked);
        EXPECT_EQ(Icon.actualSize(Size), Decoded.actualSize(Size));
        for (QIcon::Mode Mode : ComparedModes) {
            const QImage Given = Icon.pixmap(Size, Mode).toImage();
            ASSERT_FALSE(Given.isNull());
            EXPECT_TRUE(Given == Decoded.pixmap(Size, Mode).toImage()) << "mode " << Mode;
        }
    }
}

// Bytes in use on the heap, large blocks (which malloc maps on their own) included.
size_t HeapInUse() {
    const struct mallinfo2 Info = mallinfo2();
    return Info.uordblks + Info.hblkhd;
}

TEST(ProgramIcon, KeepsNoImageBetweenUses) {
    const size_t Before = HeapInUse();
    QIcon Icon = ProgramIcon();
    // What the window manager is given when the window is shown: every size once.
    for (const QSize& Size : Icon.availableSizes())
        EXPECT_FALSE(Icon.pixmap(Size).isNull());
    const size_t After = HeapInUse();
    // The 256-pixel picture alone takes 256 KiB once decoded.
    EXPECT_LT(After - std::min(After, Before), size_t{64 * 1024});
}

} // namespace
