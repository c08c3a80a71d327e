// The plot as the main window runs it: its button, with the sizes typed into its two edits.

#include "CommManagerUnit.h"
#include "ErrorBoxUnit.h"
#include "MainUnit.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh current directory, a real main window and a list in place of the error
// box.
class PlotButtonTest : public testing::Test {
protected:
    void SetUp() override {
        OldDir_ = fs::current_path();
        std::string Template = (fs::temp_directory_path() / "velmora-plotbtn-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in Template itself, which is why the
        // string is not const.
        ASSERT_NE(::mkdtemp(Template.data()), nullptr) << std::strerror(errno);
        fs::current_path(Template);
        Dir_ = fs::current_path();
        SetErrorBoxHook([this](const QString&, const QString& Text) { Errors << Text; });
        CommManager = new TCommManager(nullptr);
        Window = std::make_unique<TfrmMain>((Dir_ / "Config.ini").string());
    }
    // The window goes first, while the manager and the error hook are still in place. The hook
    // captures this fixture, so it is removed before the fixture ends. The old directory is
    // restored before the temporary one is deleted.
    void TearDown() override {
        Window.reset();
        delete CommManager;
        CommManager = nullptr;
        SetErrorBoxHook(nullptr);
        fs::current_path(OldDir_);
        fs::remove_all(Dir_);
    }

    // Types the sizes into the window's edits and clicks its plot button; returns the window that
    // appeared, if any.
    std::unique_ptr<QWidget> ClickPlot(const QString& Height, const QString& Width) {
        Window->lbledtBmpHeight->setText(Height);
        Window->lbledtBmpWidth->setText(Width);
        // click() emits its signal before it returns, so a top-level widget that is missing here
        // and visible afterwards is taken as the plot.
        const QWidgetList Before = QApplication::topLevelWidgets();
        Window->btnBmpDraw->click();
        for (QWidget* Widget : QApplication::topLevelWidgets()) {
            // Ownership passes to the caller: the plot window is deleted with the returned
            // pointer.
            if (!Before.contains(Widget) && Widget->isVisible())
                return std::unique_ptr<QWidget>(Widget);
        }
        return nullptr;
    }

    QStringList Errors;
    std::unique_ptr<TfrmMain> Window;

private:
    fs::path OldDir_;
    fs::path Dir_;
};

void WriteCaptureFile(const std::string& Bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before the button is clicked.
    std::ofstream("Tmp.txt", std::ios::binary) << Bytes;
}

TEST_F(PlotButtonTest, ButtonShowsThePictureOfTheCaptureFile) {
    // The capture has a blank after each byte. Counted as characters, the blanks would shift the
    // groups of four, so the expected colours also show that they do not reach the decoding.
    WriteCaptureFile("00 F8 E0 07 1F 00 FF FF ");
    const std::unique_ptr<QWidget> Plot = ClickPlot("2", "2");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join("\n").toStdString();
    ASSERT_NE(Plot, nullptr);
    const QImage Image = Plot->grab().toImage();
    // One picture pixel must be one window pixel. A wrong size ends the test before the reads
    // below could fall outside the image.
    ASSERT_EQ(Image.size(), QSize(2, 2));
    EXPECT_EQ(Image.pixelColor(0, 0), QColor(248, 0, 0));
    EXPECT_EQ(Image.pixelColor(1, 0), QColor(0, 252, 0));
    EXPECT_EQ(Image.pixelColor(0, 1), QColor(0, 0, 248));
    EXPECT_EQ(Image.pixelColor(1, 1), QColor(248, 252, 248));
}

TEST_F(PlotButtonTest, BadHeightEndsInTheErrorBoxWithoutAPicture) {
    WriteCaptureFile("00 F8 E0 07 1F 00 FF FF ");
    // Both sizes are bad, yet exactly one message is expected, the one for the height.
    EXPECT_EQ(ClickPlot("abc", "xyz"), nullptr);
    EXPECT_EQ(Errors, QStringList{"'abc' is not a valid integer value."});
}

} // namespace
