// The plot's window on its own, fed through a traffic record: what it shows of the kept sets
// (the time axis, the channel list, the Y labels, breaks, the readout), its keys, and its
// picture. No port: the sets come as timed blocks, as the read thread delivers them.

#include "LanguageUnit.h"
#include "PlotWindowUnit.h"
#include "TrafficRecorderUnit.h"
#include "WaveFeedUnit.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int64_t Second = 1'000'000'000;

class PlotView : public testing::Test {
protected:
    void SetUp() override {
        Window = std::make_unique<TfrmPlot>(Feed);
        Window->resize(900, 560);
        Window->show();
        QApplication::processEvents();
    }
    // Lines whose last byte was read at MonoNs.
    void Lines(const std::string& Text, int64_t MonoNs) {
        const TReadMark Mark{0, {0, MonoNs}, MonoNs};
        Recorder.Received(Text, &Mark, 1);
    }
    void DrawNow() {
        Feed.Store().Touch();
        Window->Draw();
        QApplication::processEvents();
    }
    void Mouse(QEvent::Type Type, QPoint At, Qt::MouseButtons Buttons) {
        const Qt::MouseButton Button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent Event(Type, QPointF(At), Window->Plot->mapToGlobal(QPointF(At)), Button,
                          Buttons, Qt::NoModifier);
        QApplication::sendEvent(Window->Plot, &Event);
        QApplication::processEvents();
    }
    void Key(int Code, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QKeyEvent Event(QEvent::KeyPress, Code, Modifiers);
        QApplication::sendEvent(Window->Plot, &Event);
        QApplication::processEvents();
    }
    QCheckBox* Channel(int Number) const {
        return Window->findChild<QCheckBox*>(QStringLiteral("chkChannel%1").arg(Number));
    }

    TTrafficRecorder Recorder;
    TWaveFeed Feed{Recorder};
    std::unique_ptr<TfrmPlot> Window;
};

std::string Numbers(int Count, double Base) {
    std::string Line;
    for (int Index = 0; Index < Count; ++Index)
        Line += (Index ? "," : "") + std::to_string(Base + Index);
    return Line + "\n";
}

} // namespace

// With 32 channels the readout is long: it is cut in its line, never widening the window.
TEST_F(PlotView, TheReadoutNeverWidensTheWindow) {
    for (int Set = 0; Set < 20; ++Set)
        Lines(Numbers(32, 1'000'000.5 + Set), Set * Second / 10);
    DrawNow();
    const int Width = Window->width();
    Window->btnPause->click();
    for (int X = 100; X < 600; X += 100)
        Mouse(QEvent::MouseMove, {X, 100}, Qt::NoButton);
    EXPECT_TRUE(Window->lblCursor->text().contains(QStringLiteral("通道 32=")))
        << "the whole readout is kept";
    EXPECT_EQ(Window->width(), Width);
    EXPECT_LE(Window->minimumSizeHint().width(), 1024);
    Window->btnPause->click();
    QApplication::processEvents();
    EXPECT_EQ(Window->width(), Width);
}

// Integers whole, other values with 7 significant digits, in a column the list shows whole.
TEST_F(PlotView, ChannelValuesAreShownWholeBesideTheScrollBar) {
    for (int Set = 0; Set < 40; ++Set) // more channels than the list's height holds
        Lines("20094420,0.1234567891,-12345678901234," + Numbers(29, 1), Set * Second / 10);
    DrawNow();
    EXPECT_EQ(Channel(1)->text().toStdString(), "通道 1: 20094420");
    EXPECT_EQ(Channel(2)->text().toStdString(), "通道 2: 0.1234568");
    EXPECT_EQ(Channel(3)->text().toStdString(), "通道 3: -12345678901234");
    auto* Scroll = Window->findChild<QScrollArea*>();
    ASSERT_NE(Scroll, nullptr);
    const int Viewport = Scroll->viewport()->width();
    for (int Number = 1; Number <= 32; ++Number) {
        QCheckBox* Box = Channel(Number);
        EXPECT_LE(Box->mapTo(Scroll->viewport(), QPoint(Box->width(), 0)).x(), Viewport);
        EXPECT_GE(Box->width(), Box->sizeHint().width()) << Number << " is cut";
    }
}

// At the window's smallest height, the Y labels stand apart.
TEST_F(PlotView, YLabelsDoNotOverlapAtTheSmallestHeight) {
    for (int Set = 0; Set < 50; ++Set)
        Lines(std::to_string(Set * 2.5) + "\n", Set * Second / 10);
    Window->resize(Window->width(), Window->minimumSizeHint().height());
    QApplication::processEvents();
    DrawNow();
    Window->Plot->replot();
    const QVector<double> Ticks = Window->Plot->yAxis->tickVector();
    ASSERT_GE(Ticks.size(), 1);
    const int Apart = QFontMetrics(Window->Plot->yAxis->tickLabelFont()).height();
    for (qsizetype Index = 1; Index < Ticks.size(); ++Index)
        EXPECT_GE(std::fabs(Window->Plot->yAxis->coordToPixel(Ticks[Index]) -
                            Window->Plot->yAxis->coordToPixel(Ticks[Index - 1])),
                  Apart)
            << "at " << Window->Plot->axisRect()->height() << " pixels";
}

// With fewer seconds kept than the span, the axis starts at 0 and fills from the left.
TEST_F(PlotView, TheTimeAxisStartsAtZeroUntilTheSpanIsFull) {
    Lines("1\n", 0);
    Lines("2\n", 3 * Second);
    DrawNow();
    EXPECT_EQ(Window->XRange(), (std::pair<double, double>(0, 10)));
    Lines("3\n", 12 * Second);
    DrawNow();
    EXPECT_EQ(Window->XRange(), (std::pair<double, double>(2, 12)));
}

// Right after a drag, the readout is that of the point now under the mouse.
TEST_F(PlotView, TheReadoutFollowsADrag) {
    for (int Set = 0; Set <= 100; ++Set)
        Lines(std::to_string(Set) + "\n", Set * Second / 10);
    DrawNow();
    Window->btnPause->click();
    QApplication::processEvents();
    Mouse(QEvent::MouseMove, {400, 150}, Qt::NoButton);
    Mouse(QEvent::MouseButtonPress, {400, 150}, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {250, 150}, Qt::LeftButton);
    const QString Moved = Window->CursorText(250);
    EXPECT_EQ(Window->lblCursor->text(), Moved);
    Mouse(QEvent::MouseButtonRelease, {250, 150}, Qt::NoButton);
    EXPECT_EQ(Window->lblCursor->text(), Window->CursorText(250));
}

// The exported picture names the channels in their colours.
TEST_F(PlotView, TheExportedPictureHasALegend) {
    Lines("alpha,beta\n", 0);
    for (int Set = 0; Set < 20; ++Set)
        Lines("5,5\n", Set * Second / 10);
    DrawNow();
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("plot.png"));
    Window->ChooseSaveFile = [&](QWidget*, QString&) { return File; };
    Window->btnExport->click();
    QImage Picture(File);
    ASSERT_FALSE(Picture.isNull());
    // The flat curves lie in the middle; the legend's samples at the top.
    for (size_t Number = 0; Number < 2; ++Number) {
        const QRgb Colour = TfrmPlot::ChannelColour(Number).rgb();
        int Found = 0;
        for (int Y = 0; Y < Picture.height() / 3; ++Y)
            for (int X = 0; X < Picture.width(); ++X)
                Found += Picture.pixel(X, Y) == Colour ? 1 : 0;
        EXPECT_GT(Found, 3) << "no legend sample of channel " << Number + 1;
    }
}

// +/−, the arrows and Home zoom and pan from the keyboard, and the readout shows the middle;
// the buttons have their Alt letters.
TEST_F(PlotView, ZoomPanAndTheReadoutFromTheKeyboard) {
    for (int Set = 0; Set <= 100; ++Set)
        Lines(std::to_string(Set) + "\n", Set * Second / 10);
    DrawNow();
    const auto [X0, X1] = Window->XRange();
    Key(Qt::Key_Plus);
    EXPECT_TRUE(Window->Paused());
    auto [Z0, Z1] = Window->XRange();
    EXPECT_NEAR(Z1 - Z0, (X1 - X0) * 0.8, 1e-9);
    EXPECT_FALSE(Window->lblCursor->text().isEmpty());
    Key(Qt::Key_Left);
    const auto [L0, L1] = Window->XRange();
    EXPECT_LT(L0, Z0);
    Key(Qt::Key_Minus);
    Key(Qt::Key_Minus);
    Key(Qt::Key_Home);
    EXPECT_EQ(Window->XRange(), (std::pair<double, double>(X0, X1)));
    EXPECT_EQ(Window->btnPause->shortcut(), QKeySequence(Qt::ALT | Qt::Key_R));
    EXPECT_EQ(Window->btnClear->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
    EXPECT_EQ(Window->btnExport->shortcut(), QKeySequence(Qt::ALT | Qt::Key_E));
    Window->btnPause->click();
    EXPECT_EQ(Window->btnPause->shortcut(), QKeySequence(Qt::ALT | Qt::Key_P));
}

// A port's loss breaks the curve: no line is drawn across the gap.
TEST_F(PlotView, APortsLossBreaksTheCurve) {
    Lines("1\n", 0);
    Lines("2\n", Second);
    Recorder.Event("COM1 串口已断开");
    Recorder.Event("COM1 串口已恢复");
    Lines("3\n", 5 * Second);
    DrawNow();
    ASSERT_EQ(Window->Plot->graphCount(), 1);
    const auto Data = Window->Plot->graph(0)->data();
    int Gaps = 0;
    for (auto Point = Data->constBegin(); Point != Data->constEnd(); ++Point)
        Gaps += std::isnan(Point->value) ? 1 : 0;
    EXPECT_EQ(Gaps, 1);
    EXPECT_TRUE(std::isfinite(Window->Plot->yAxis->range().lower));
    EXPECT_LT(Window->Plot->yAxis->range().upper, 4);
}

// "有符号" reads the kept registers again: the Y scale follows at once.
TEST_F(PlotView, SignedReadsTheKeptRegistersAgain) {
    Window->cbbFormat->setCurrentIndex(2);
    Window->cbbFormatChange(Window->cbbFormat);
    Recorder.Received(std::string("\x01\x03\x04\x00\x0A\xFF\xF6\x1B\x87", 9), nullptr, 0);
    Recorder.EndOpenFrame();
    DrawNow();
    EXPECT_GT(Window->Plot->yAxis->range().upper, 65000);
    Window->chkSigned->setChecked(true);
    DrawNow();
    EXPECT_LT(Window->Plot->yAxis->range().upper, 100);
    EXPECT_LT(Window->Plot->yAxis->range().lower, -9);
}

// The status line in English is in one case style.
TEST_F(PlotView, TheEnglishStatusLineIsInOneCaseStyle) {
    ASSERT_TRUE(ApplyLanguage(TLanguage::English));
    Lines("1\n", 0);
    DrawNow();
    const QString Status = Window->lblStatus->text();
    ApplyLanguage(TLanguage::Chinese);
    EXPECT_EQ(Status.toStdString(), "Sets 1  Skipped 0  Errors 0  Dropped 0");
}

// float32 values export in float's shortest form: 0.1, not 0.10000000149011612.
TEST_F(PlotView, Float32ValuesExportInTheirShortestForm) {
    Window->cbbFormat->setCurrentIndex(1);
    Window->cbbFormatChange(Window->cbbFormat);
    const std::string Tail("\x00\x00\x80\x7f", 4);
    std::string Frame;
    for (const float Value : {0.1f, -2.7f}) {
        char Bytes[4];
        std::memcpy(Bytes, &Value, 4);
        Frame.append(Bytes, 4);
    }
    Lines(Tail + Frame + Tail + Frame + Tail, Second);
    ASSERT_EQ(Feed.Store().Size(), 2u);
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("wave.csv"));
    Window->ChooseSaveFile = [&](QWidget*, QString&) { return File; };
    Window->btnExport->click();
    QFile Csv(File);
    ASSERT_TRUE(Csv.open(QIODevice::ReadOnly));
    Csv.readLine();
    EXPECT_EQ(Csv.readLine().toStdString(), "0.000,0.1,-2.7\n");
}

// What a bound costs in memory is said before it is taken: 10 M sets of 32 channels.
TEST_F(PlotView, TheBoundsMemoryIsSaidBeforeItIsTaken) {
    Lines(Numbers(32, 1), 0);
    DrawNow();
    auto* Edit = Window->edtMostSets->findChild<QLineEdit*>();
    ASSERT_NE(Edit, nullptr);
    Edit->selectAll();
    Edit->insert(QStringLiteral("10000000")); // typed, not yet confirmed
    EXPECT_EQ(Window->lblMemory->text().toStdString(), "约 2.6 GB");
    EXPECT_EQ(Feed.Store().Limit(), TWaveStore::DefaultLimit) << "not taken yet";
}
