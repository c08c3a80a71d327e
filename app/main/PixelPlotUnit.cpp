#include "PixelPlotUnit.h"

#include "CodePageUnit.h"
#include "SysMethodUnit.h"
#include "SysUtilsUnit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const PixelFileName = "Tmp.txt";
// Used only when the system reports no screen at all.
constexpr int FallbackScreenSide = 4096;
// The file is read in chunks so that memory follows the text kept, not the file's size.
constexpr size_t ReadChunkSize = 65536;

// The pair of characters at Pos, as far as the text reaches: one or two hex digits give their
// value; an empty pair or one holding anything else counts 0.
uint8_t PairValue(const std::string& Text, size_t Pos) {
    if (Pos >= Text.size())
        return 0;
    const size_t Count = std::min<size_t>(2, Text.size() - Pos);
    int Value = 0;
    for (size_t I = 0; I < Count; ++I) {
        const int Digit = HexDigitValue(Text[Pos + I]);
        if (Digit < 0)
            return 0;
        Value = Value * 16 + Digit;
    }
    return static_cast<uint8_t>(Value);
}

// Pixel k starts at character 4k and needs at least two characters from there on.
int64_t PixelsInText(size_t Length) {
    if (Length < 2)
        return 0;
    return static_cast<int64_t>((Length - 2) / 4 + 1);
}

TPlotPixel MakePixel(int64_t Index, int32_t Width, uint16_t Value) {
    return TPlotPixel{static_cast<int32_t>(Index % Width), static_cast<int32_t>(Index / Width),
                      static_cast<uint8_t>((Value >> 11) * 8),
                      static_cast<uint8_t>(((Value >> 5) & 63) * 4),
                      static_cast<uint8_t>((Value & 31) * 8)};
}

// The file's path as the user knows it, as program text for messages.
std::string FullPathText(const char* FileName) {
    std::error_code Error;
    const std::filesystem::path Path = std::filesystem::absolute(FileName, Error);
    return Utf8ToGbk(Error ? std::string(FileName) : Path.string());
}

std::string SystemReasonText(int Code) {
    return Utf8ToGbk(std::strerror(Code));
}

[[noreturn]] void RaiseOpenError(const char* FileName, const std::string& Reason, int Code) {
    throw EInOutError("Cannot open file \"" + FullPathText(FileName) + "\". " + Reason, Code);
}

// Closes the descriptor on every path out of the command.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int Fd) : Fd_(Fd) {}
    ~TFileDescriptor() {
        if (Fd_ >= 0)
            ::close(Fd_);
    }
    TFileDescriptor(TFileDescriptor&& Other) noexcept : Fd_(Other.Fd_) { Other.Fd_ = -1; }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(TFileDescriptor&&) = delete;
    int Get() const { return Fd_; }

private:
    int Fd_;
};

// Opens the existing file for reading, held exclusively while open. O_NONBLOCK keeps a FIFO
// from hanging the open; anything but a regular file is refused, because a device or pipe
// could feed the plot without end.
TFileDescriptor OpenUnshared(const char* FileName) {
    TFileDescriptor File(::open(FileName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (File.Get() < 0) {
        const int Code = errno;
        RaiseOpenError(FileName, SystemReasonText(Code), Code);
    }
    struct stat Status {};
    if (::fstat(File.Get(), &Status) != 0) {
        const int Code = errno;
        RaiseOpenError(FileName, SystemReasonText(Code), Code);
    }
    if (S_ISDIR(Status.st_mode))
        RaiseOpenError(FileName, SystemReasonText(EISDIR), EISDIR);
    if (!S_ISREG(Status.st_mode))
        RaiseOpenError(FileName, "Not a regular file", EINVAL);
    if (::flock(File.Get(), LOCK_EX | LOCK_NB) != 0) {
        const int Code = errno;
        RaiseOpenError(FileName, SystemReasonText(Code), Code);
    }
    return File;
}

// Reads the file up to its first zero byte with every space removed, stopping once the text
// holds Limit characters.
std::string ReadPixelText(int Fd, const char* FileName, size_t Limit) {
    std::string Text;
    std::vector<char> Buffer(ReadChunkSize);
    while (Text.size() < Limit) {
        const ssize_t Count = ::read(Fd, Buffer.data(), Buffer.size());
        if (Count < 0 && errno == EINTR)
            continue;
        if (Count < 0) {
            const int Code = errno;
            throw EInOutError("Cannot read file \"" + FullPathText(FileName) + "\". " +
                                  SystemReasonText(Code),
                              Code);
        }
        if (Count == 0)
            break;
        std::string Chunk(Buffer.data(), static_cast<size_t>(Count));
        const size_t ZeroAt = Chunk.find('\0');
        const bool ZeroFound = ZeroAt != std::string::npos;
        if (ZeroFound)
            Chunk.resize(ZeroAt);
        // A space is one character, so removing it chunk by chunk removes it everywhere.
        Text += TSysMethod::DeleteAllOf(std::move(Chunk), " ");
        if (ZeroFound)
            break;
    }
    if (Text.size() > Limit)
        Text.resize(Limit);
    return Text;
}

QSize ScreenSize() {
    const QScreen* Screen = QGuiApplication::primaryScreen();
    if (Screen == nullptr)
        return QSize(FallbackScreenSide, FallbackScreenSide);
    return Screen->geometry().size();
}

QPoint ScreenOrigin() {
    const QScreen* Screen = QGuiApplication::primaryScreen();
    return Screen == nullptr ? QPoint(0, 0) : Screen->geometry().topLeft();
}

// How many characters of pixel text can still paint a pixel inside Visible: those up to the
// end of the last pixel that lands on it.
size_t VisibleTextLimit(int32_t Height, int32_t Width, QSize Visible) {
    if (Visible.isEmpty())
        return 0;
    const int64_t Rows = std::min<int64_t>(Height, Visible.height());
    const int64_t Columns = std::min<int64_t>(Width, Visible.width());
    const int64_t LastVisible = (Rows - 1) * Width + (Columns - 1);
    return static_cast<size_t>(4 * (LastVisible + 1));
}

// The image of the pixels that fall inside Visible, sized to those painted; the region holds
// exactly the painted places, so the unpainted end of a short last row stays see-through.
struct TPlotPicture {
    QImage Image;
    QRegion Painted;
};

TPlotPicture PaintPicture(const std::vector<TPlotPixel>& Pixels, int32_t Width, QSize Visible) {
    const int64_t Count = static_cast<int64_t>(Pixels.size());
    const int FullRows = static_cast<int>(Count / Width);
    const int LastRowColumns = static_cast<int>(Count % Width);
    const int Columns =
        static_cast<int>(std::min<int64_t>(std::min<int64_t>(Count, Width), Visible.width()));
    const int Rows = std::min(Pixels.back().Row + 1, Visible.height());

    TPlotPicture Picture{QImage(Columns, Rows, QImage::Format_RGB32), QRegion()};
    Picture.Image.fill(Qt::black);
    for (const TPlotPixel& Pixel : Pixels) {
        if (Pixel.Column < Columns && Pixel.Row < Rows)
            Picture.Image.setPixel(Pixel.Column, Pixel.Row,
                                   qRgb(Pixel.Red, Pixel.Green, Pixel.Blue));
    }
    Picture.Painted = QRegion(0, 0, Columns, std::min(FullRows, Rows));
    if (FullRows < Rows)
        Picture.Painted += QRegion(0, FullRows, std::min(LastRowColumns, Columns), 1);
    return Picture;
}

// A frameless window that shows the picture at its own size and goes away on a click or Escape.
class TPixelPlotWindow : public QWidget {
public:
    explicit TPixelPlotWindow(TPlotPicture Picture)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          Image_(std::move(Picture.Image)) {
        setAttribute(Qt::WA_DeleteOnClose);
        // The plot alone must not keep the program running once the main window has gone.
        setAttribute(Qt::WA_QuitOnClose, false);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(Image_.size());
        setMask(Picture.Painted);
        if (QCoreApplication* App = QCoreApplication::instance())
            connect(App, &QCoreApplication::aboutToQuit, this, &QWidget::close);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter Painter(this);
        Painter.drawImage(0, 0, Image_);
    }
    void mousePressEvent(QMouseEvent*) override { close(); }
    void keyPressEvent(QKeyEvent* Event) override {
        if (Event->key() == Qt::Key_Escape)
            close();
        else
            QWidget::keyPressEvent(Event);
    }

private:
    QImage Image_;
};

QWidget* ShowPicture(TPlotPicture Picture) {
    auto* Window = new TPixelPlotWindow(std::move(Picture));
    Window->move(ScreenOrigin());
    Window->show();
    Window->raise();
    Window->activateWindow();
    return Window;
}

} // namespace

std::vector<TPlotPixel> DecodePixelText(const std::string& Text, int32_t Height, int32_t Width) {
    std::vector<TPlotPixel> Pixels;
    if (Height <= 0 || Width <= 0)
        return Pixels;
    // Both sides are below 2^31, so the product fits; the text bounds the work, not H x W.
    const int64_t Count = std::min(static_cast<int64_t>(Height) * Width, PixelsInText(Text.size()));
    Pixels.reserve(static_cast<size_t>(Count));
    for (int64_t Index = 0; Index < Count; ++Index) {
        const size_t Pos = static_cast<size_t>(Index) * 4;
        const uint16_t Value =
            static_cast<uint16_t>(PairValue(Text, Pos + 2) * 256 + PairValue(Text, Pos));
        Pixels.push_back(MakePixel(Index, Width, Value));
    }
    return Pixels;
}

QWidget* BmpDraw(const std::string& HeightText, const std::string& WidthText) {
    const TFileDescriptor File = OpenUnshared(PixelFileName);
    const int32_t Height = StrToInt(HeightText);
    const int32_t Width = StrToInt(WidthText);
    if (Height <= 0 || Width <= 0)
        return nullptr;

    const QSize Visible = ScreenSize();
    const std::string Text =
        ReadPixelText(File.Get(), PixelFileName, VisibleTextLimit(Height, Width, Visible));
    const std::vector<TPlotPixel> Pixels = DecodePixelText(Text, Height, Width);
    if (Pixels.empty())
        return nullptr;
    return ShowPicture(PaintPicture(Pixels, Width, Visible));
}
