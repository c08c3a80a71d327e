// The whole plot command against real capture files in a temporary current directory.

#include "PixelPlotUnit.h"

#include "SysUtilsUnit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The 2 x 2 picture: red, green, blue, near white, with a blank after each pair.
const std::string FourPixelsWithBlanks = "00 F8 E0 07 1F 00 FF FF ";

// Owns one file descriptor. Closing it also drops a flock taken through it, so a lock lasts as
// long as the object.
class TDescriptor {
public:
    explicit TDescriptor(int Fd) : Fd_(Fd) {}
    ~TDescriptor() {
        // A failed open leaves -1 here, which Get still reports but which must not be closed.
        if (Fd_ >= 0)
            ::close(Fd_);
    }
    // A copy would close the same number twice, and by then the number could belong to another
    // open file.
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return Fd_; }

private:
    int Fd_;
};

// Gives each test an empty current directory of its own, because the capture file is named by the
// relative path Tmp.txt. The current directory belongs to the whole process, so these tests cannot
// run on parallel threads.
class BmpDrawTest : public testing::Test {
protected:
    void SetUp() override {
        // Stored before anything can fail: TearDown runs even when the assertion below ends SetUp,
        // and it needs a directory to return to.
        OldDir_ = fs::current_path();
        std::string Template = (fs::temp_directory_path() / "velmora-plot-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so Template holds the real directory name
        // afterwards.
        ASSERT_NE(::mkdtemp(Template.data()), nullptr) << std::strerror(errno);
        fs::current_path(Template);
        // Read back instead of copied from Template, since the system may report the path with
        // symbolic links resolved. OpenFailure builds its expected messages from it.
        Dir_ = fs::current_path();
    }
    void TearDown() override {
        // Leaving comes before removing. Otherwise the process would stand in a deleted directory
        // and the next SetUp could not read its current path.
        fs::current_path(OldDir_);
        fs::remove_all(Dir_);
        // The test's local pointers are gone by now, so a widget still alive here is one that none
        // of them destroyed.
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "a plot window was left over";
    }

    static void WriteTmp(const std::string& Bytes) {
        // The temporary stream truncates the old capture, then flushes and closes at the end of
        // the statement, so the command finds the full bytes. Zero bytes are written too, as the
        // string carries its length.
        std::ofstream("Tmp.txt", std::ios::binary) << Bytes;
    }
    std::string TmpPath() const { return (Dir_ / "Tmp.txt").string(); }
    std::string OpenFailure(int Code) const { return OpenFailure(std::strerror(Code)); }
    std::string OpenFailure(const std::string& Reason) const {
        return "Cannot open file \"" + TmpPath() + "\". " + Reason;
    }

    // True when no one holds the capture file any more.
    static bool TmpIsFree() {
        // A second open gets its own lock ownership, so flock conflicts with a lock left by the
        // command even inside this process. A descriptor left open without a lock goes unnoticed,
        // and a file that cannot be opened counts as not free.
        const TDescriptor Other(::open("Tmp.txt", O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        return Other.Get() >= 0 && ::flock(Other.Get(), LOCK_EX | LOCK_NB) == 0;
    }

private:
    fs::path OldDir_;
    fs::path Dir_;
};

// Runs the command expecting it to fail; returns the message, or a note when it did not fail.
template <typename TError>
std::string FailureOf(const std::string& HeightText, const std::string& WidthText) {
    // An exception of a type other than TError is not caught here and fails the calling test.
    try {
        // Ownership matters when the command unexpectedly succeeds: the window is destroyed before
        // the note is returned.
        std::unique_ptr<QWidget> Window(BmpDraw(HeightText, WidthText));
        return "no failure";
    } catch (const TError& Error) {
        return Error.what();
    }
}

TEST_F(BmpDrawTest, BadSizeTextGivesTheConversionErrorHeightFirst) {
    struct TCase {
        const char* Height;
        const char* Width;
        const char* Message;
    };
    const TCase Cases[] = {
        {"abc", "480", "'abc' is not a valid integer value"},
        {"320", "4 8", "'4 8' is not a valid integer value"},
        {"abc", "xyz", "'abc' is not a valid integer value"},
        {"", "480", "'' is not a valid integer value"},
    };
    // The capture is valid, so the open succeeds and the size text is left as the cause of
    // failure.
    WriteTmp(FourPixelsWithBlanks);
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Height) + " x " + Case.Width);
        EXPECT_EQ(FailureOf<EConvertError>(Case.Height, Case.Width), Case.Message);
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
        EXPECT_TRUE(TmpIsFree());
    }
}

TEST_F(BmpDrawTest, MissingFileNamesItsFullPath) {
    // The open comes first: a bad height is not even looked at.
    EXPECT_EQ(FailureOf<Exception>("abc", "2"), OpenFailure(ENOENT));
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST_F(BmpDrawTest, FileHeldByAnotherOpenerCannotBeOpened) {
    WriteTmp(FourPixelsWithBlanks);
    const TDescriptor Holder(::open("Tmp.txt", O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(Holder.Get(), LOCK_EX | LOCK_NB), 0);
    // The lock attempt must give up at once. Holder keeps its lock until the test ends, so a
    // waiting command would never return.
    EXPECT_EQ(FailureOf<Exception>("2", "2"), OpenFailure(EWOULDBLOCK));
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST_F(BmpDrawTest, OnlyARegularFileIsRead) {
    ASSERT_EQ(::mkdir("Tmp.txt", 0700), 0);
    // On Linux a read-only open of a directory succeeds, so a successful open alone does not prove
    // the file is readable.
    EXPECT_EQ(FailureOf<Exception>("2", "2"), OpenFailure(EISDIR));
    ASSERT_EQ(::rmdir("Tmp.txt"), 0);

    // A pipe with no writer must neither hang the command nor feed it.
    ASSERT_EQ(::mkfifo("Tmp.txt", 0600), 0);
    EXPECT_EQ(FailureOf<Exception>("2", "2"), OpenFailure("Not a regular file"));
}

TEST_F(BmpDrawTest, NothingToPaintGivesNoWindow) {
    struct TCase {
        const char* Name;
        std::string Bytes;
        const char* Height;
        const char* Width;
    };
    // One character after the blanks is too short for a pixel, which needs at least two. The zero
    // byte stands in its own literal because "\000F8" would be read as a longer octal escape, and
    // the length 5 keeps the string from ending at that byte.
    const TCase Cases[] = {
        {"empty file", "", "320", "480"},
        {"only blanks and one character", "   F  ", "320", "480"},
        {"zero byte first",
         std::string("\0"
                     "00F8",
                     5),
         "320", "480"},
        {"zero height", FourPixelsWithBlanks, "0", "2"},
        {"negative width", FourPixelsWithBlanks, "2", "-2"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        WriteTmp(Case.Bytes);
        std::unique_ptr<QWidget> Window(BmpDraw(Case.Height, Case.Width));
        EXPECT_EQ(Window, nullptr);
        EXPECT_TRUE(TmpIsFree());
    }
}

struct TSeenPixel {
    int X;
    int Y;
    QColor Colour;
};

// Size is the expected window size, which can be smaller than the requested Height and Width when
// the text runs out early.
struct TPictureCase {
    const char* Name;
    std::string Bytes;
    const char* Height;
    const char* Width;
    QSize Size;
    QRegion Painted;
    std::vector<TSeenPixel> Pixels;
};

TEST_F(BmpDrawTest, WindowShowsThePixelsWhereTheyBelong) {
    // Pairs come low byte first: 00 F8 is F800, whose top five bits give 31 << 3 = 248 red. E0 07
    // is 07E0, giving 63 << 2 = 252 green, and 1F 00 is 001F, giving 248 blue.
    const QColor Red(248, 0, 0), Green(0, 252, 0), Blue(0, 0, 248), White(248, 252, 248);
    // In the 3 x 2 case pixel 3 lands at column 0, row 1, so the second row is painted for one
    // pixel while the window stays 3 wide. The huge case asks for 65536 x 65536, but eight
    // characters hold two pixels and the window shrinks to 2 x 1. In the last case, reading past
    // the zero byte would add a third, blue pixel.
    const TPictureCase Cases[] = {
        {"2 x 2",
         FourPixelsWithBlanks,
         "2",
         "2",
         {2, 2},
         QRegion(0, 0, 2, 2),
         {{0, 0, Red}, {1, 0, Green}, {0, 1, Blue}, {1, 1, White}}},
        {"3 x 2 stops after the first pixel of the second row",
         FourPixelsWithBlanks,
         "2",
         "3",
         {3, 2},
         QRegion(0, 0, 3, 1) + QRegion(0, 1, 1, 1),
         {{0, 0, Red}, {1, 0, Green}, {2, 0, Blue}, {0, 1, White}}},
        {"sizes in hex, a huge picture from a short text",
         "00F8E007",
         "$10000",
         "0x10000",
         {2, 1},
         QRegion(0, 0, 2, 1),
         {{0, 0, Red}, {1, 0, Green}}},
        {"text after a zero byte is not read",
         std::string("00F8 E007\0"
                     "1F00",
                     14),
         "1",
         "3",
         {2, 1},
         QRegion(0, 0, 2, 1),
         {{0, 0, Red}, {1, 0, Green}}},
    };
    const QPoint ScreenCorner = QGuiApplication::primaryScreen()->geometry().topLeft();
    for (const TPictureCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        WriteTmp(Case.Bytes);
        std::unique_ptr<QWidget> Window(BmpDraw(Case.Height, Case.Width));
        // Fatal, because the checks below dereference the window.
        ASSERT_NE(Window, nullptr);
        EXPECT_TRUE(TmpIsFree());
        EXPECT_TRUE(Window->isVisible());
        EXPECT_TRUE(Window->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(Window->pos(), ScreenCorner);
        EXPECT_EQ(Window->size(), Case.Size);
        // The mask cuts the unpainted part out of the window, so whatever lies behind it shows
        // there.
        EXPECT_EQ(Window->mask(), Case.Painted);
        // grab renders the widget itself, so nothing lying over it on the screen can alter the
        // colours.
        const QImage Image = Window->grab().toImage();
        for (const TSeenPixel& Pixel : Case.Pixels) {
            SCOPED_TRACE(testing::Message() << "at " << Pixel.X << "," << Pixel.Y);
            EXPECT_EQ(Image.pixelColor(Pixel.X, Pixel.Y), Pixel.Colour);
        }
    }
}

TEST_F(BmpDrawTest, PictureWiderThanTheScreenIsClippedButKeepsItsRows) {
    const QSize Screen = QGuiApplication::primaryScreen()->geometry().size();
    const int Width = Screen.width() + 5;
    std::string Bytes;
    for (int Column = 0; Column < Width; ++Column)
        Bytes += "00F8 "; // first row red
    for (int Column = 0; Column < Width; ++Column)
        Bytes += "1F00 "; // second row blue
    WriteTmp(Bytes);
    std::unique_ptr<QWidget> Window(BmpDraw("2", std::to_string(Width)));
    ASSERT_NE(Window, nullptr);
    EXPECT_EQ(Window->size(), QSize(Screen.width(), 2));
    const QImage Image = Window->grab().toImage();
    EXPECT_EQ(Image.pixelColor(Screen.width() - 1, 0), QColor(248, 0, 0));
    // Rows must wrap at the requested width, not the clipped one. On a screen 800 wide the request
    // is 805, and the first blue pixel is number 805, at column 0 of row 1. Wrapping at 800 would
    // put red pixel 800 here.
    EXPECT_EQ(Image.pixelColor(0, 1), QColor(0, 0, 248));
    EXPECT_EQ(Image.pixelColor(Screen.width() - 1, 1), QColor(0, 0, 248));
}

TEST_F(BmpDrawTest, ClickOrEscapeClosesTheWindow) {
    WriteTmp(FourPixelsWithBlanks);
    const auto Escape = [](QWidget* Window) {
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers straight to the widget before returning, so the test needs no
        // keyboard focus and the event can live on the stack.
        QCoreApplication::sendEvent(Window, &Press);
    };
    const auto Click = [](QWidget* Window) {
        QMouseEvent Press(QEvent::MouseButtonPress, QPointF(1, 1),
                          Window->mapToGlobal(QPointF(1, 1)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(Window, &Press);
    };
    const auto OtherKey = [](QWidget* Window) {
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QCoreApplication::sendEvent(Window, &Press);
    };
    struct TCase {
        const char* Name;
        std::function<void(QWidget*)> Send;
        bool Closes;
    };
    const TCase Cases[] = {
        {"Escape", Escape, true}, {"click", Click, true}, {"A", OtherKey, false}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // QPointer turns null when the widget is destroyed. A unique_ptr would delete a second
        // time a window that had already deleted itself.
        QPointer<QWidget> Window(BmpDraw("2", "2"));
        ASSERT_FALSE(Window.isNull());
        Case.Send(Window);
        // No event loop runs here, so a deletion requested through deleteLater has to be carried
        // out by hand before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Window.isNull(), Case.Closes);
        // Removes the window that the "A" key left open, and does nothing when the pointer is
        // already null.
        delete Window.data();
    }
}

} // namespace
