// The plot's window "波形显示": its feed takes values while it is closed, it follows the newest
// sets, holds the view while paused (the sets are still kept), and exports a CSV that reads back
// as the kept numbers; the [Plot] section keeps its choices.

#include "IniFileUnit.h"
#include "PlotWindowUnit.h"
#include "TrafficRecorderUnit.h"
#include "TrafficTapUnit.h"
#include "WindowFixture.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

namespace {

class PlotWindow : public TWindowTest {
protected:
    TfrmPlot& OpenPlot() {
        Run(&TfrmMain::btnPlotClick);
        TfrmPlot* Plot = Window->PlotWindow();
        EXPECT_NE(Plot, nullptr);
        return *Plot;
    }
};

} // namespace

TEST_F(PlotWindow, OpensFollowsPausesAndExportsACsvThatReadsBack) {
    TPtyDevice Device;
    WriteConfig(Device.SlavePath());
    StartWindow();
    // Values are taken with the window closed: made by the first click here, the feed is
    // there from the start where the program keeps a traffic record (tested on the feed).
    TfrmPlot& Plot = OpenPlot();
    EXPECT_TRUE(Plot.isVisible());
    EXPECT_EQ(Utf8(Plot.windowTitle()), "波形显示");
    EXPECT_EQ(Utf8(Plot.cbbFormat->currentText()), "文本");
    EXPECT_LE(Plot.minimumSizeHint().width(), 1024) << "the window fits a screen 1024 wide";

    ASSERT_TRUE(Device.Send("温度,湿度\r\n1.5,2\r\n2.25,-3e-2\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return Plot.lblStatus->text().startsWith("组数 2 "); }));
    ASSERT_TRUE(PumpUntil([&] { return Plot.Plot->graphCount() == 2 && Plot.Draws() > 0; }));
    EXPECT_EQ(Plot.Plot->graph(0)->data()->size(), 2);
    EXPECT_EQ(Plot.Plot->graph(1)->data()->at(1)->value, -3e-2);
    const auto Followed = Plot.XRange();
    EXPECT_NEAR(Followed.second - Followed.first, 10.0, 1e-9) << "the default span of 10 s";
    EXPECT_EQ(Utf8(Plot.findChild<QCheckBox*>("chkChannel1")->text()), "温度: 2.25");

    Plot.btnPause->click();
    EXPECT_TRUE(Plot.Paused());
    // The caption carries its Alt letter, as Qt's own Chinese captions do; the name does not.
    EXPECT_EQ(Utf8(Plot.btnPause->text()), "继续(&R)");
    EXPECT_EQ(Utf8(Plot.btnPause->accessibleName()), "继续");
    ASSERT_TRUE(PumpUntil([&] { return !Plot.DrawPending(); }));
    const uint64_t DrawsPaused = Plot.Draws();
    ASSERT_TRUE(Device.Send("7,8\n"));
    ASSERT_TRUE(PumpUntil([&] { return Plot.lblStatus->text().startsWith("组数 3 "); }));
    EXPECT_EQ(Plot.Draws(), DrawsPaused) << "the curves stay while paused";
    EXPECT_EQ(Plot.Plot->graph(0)->data()->size(), 2);
    EXPECT_FALSE(Plot.CursorText(Plot.Plot->xAxis->coordToPixel(0)).isEmpty());

    const std::string CsvPath = Path("wave.csv");
    Plot.ChooseSaveFile = [&](QWidget*, QString&) { return QString::fromStdString(CsvPath); };
    Plot.btnExport->click();
    EXPECT_TRUE(Errors.isEmpty());
    std::istringstream Csv(ReadFile(CsvPath));
    std::string Line;
    std::getline(Csv, Line);
    EXPECT_EQ(Line, "时间(s),温度,湿度");
    const double Expected[][2] = {{1.5, 2}, {2.25, -3e-2}, {7, 8}};
    for (const auto& Set : Expected) {
        ASSERT_TRUE(std::getline(Csv, Line));
        std::istringstream Fields(Line);
        std::string Field;
        std::getline(Fields, Field, ',');
        EXPECT_EQ(Field.size() - Field.find('.'), 4u) << Line;
        for (const double Value : Set) {
            std::getline(Fields, Field, ',');
            double Read = 0;
            std::from_chars(Field.data(), Field.data() + Field.size(), Read);
            EXPECT_EQ(Read, Value) << Line;
        }
    }
    EXPECT_FALSE(std::getline(Csv, Line));

    Plot.btnPause->click();
    ASSERT_TRUE(PumpUntil([&] { return Plot.Plot->graph(0)->data()->size() == 3; }));
    Plot.btnClear->click();
    ASSERT_TRUE(PumpUntil([&] { return Plot.lblStatus->text().startsWith("组数 0 "); }));
}

TEST_F(PlotWindow, ChoicesAreKeptInTheirOwnSection) {
    WriteConfig("/dev/velmora-no-port");
    StartWindow();
    TfrmPlot& Plot = OpenPlot();
    Plot.cbbFormat->setCurrentIndex(2);
    Plot.cbbFormatChange(Plot.cbbFormat);
    Plot.cbbSpan->setCurrentIndex(Plot.cbbSpan->count() - 1); // "全部"
    Plot.edtMostSets->setValue(5000);
    CloseWindow();
    const TIniFile Ini(ConfigPath);
    EXPECT_EQ(Ini.ReadInteger("Plot", "Format", -1), 2);
    EXPECT_EQ(Ini.ReadInteger("Plot", "Span", -1), 0);
    EXPECT_EQ(Ini.ReadInteger("Plot", "MostSets", -1), 5000);
    EXPECT_EQ(Ini.ReadInteger("Plot", "Open", -1), 1);

    // Open at exit, the window opens again at the start, as the traffic window does.
    StartWindow();
    ASSERT_NE(Window->PlotWindow(), nullptr);
    TfrmPlot& Again = *Window->PlotWindow();
    EXPECT_TRUE(Again.isVisible());
    EXPECT_EQ(Utf8(Again.cbbFormat->currentText()), "Modbus 寄存器");
    EXPECT_EQ(Utf8(Again.cbbSpan->currentText()), "全部");
    EXPECT_EQ(Again.edtMostSets->value(), 5000);
    Again.close();
    CloseWindow();
    EXPECT_EQ(TIniFile(ConfigPath).ReadInteger("Plot", "Open", -1), 0);
    StartWindow();
    EXPECT_EQ(Window->PlotWindow(), nullptr) << "closed at exit, it stays closed";
}

// The program keeps a traffic record from its start. Values are taken from it, with the window
// closed, once the plot is in use (a format kept from an earlier run); never used, the plot
// reads no received byte, and its first opening starts the values.
TEST_F(PlotWindow, ValuesAreTakenBeforeTheWindowOpensOnlyOnceThePlotIsInUse) {
    struct TCase {
        const char* Section;
        bool FeedAtStart;
        const char* Status;      // on opening the window
        const char* StatusAfter; // after one more line
    };
    for (const TCase& Case : {TCase{"", false, "组数 0 ", "组数 1 "},
                              TCase{"\n[Plot]\nFormat=0\n", true, "组数 2 ", "组数 3 "}}) {
        SCOPED_TRACE(Case.Section);
        TTrafficRecorder Recorder;
        TrafficRecorder = &Recorder;
        const std::unique_ptr<void, void (*)(void*)> Unset(
            &Recorder, [](void*) { TrafficRecorder = nullptr; });
        TTrafficTap Tap(Recorder);
        TPtyDevice Device;
        WriteConfig(Device.SlavePath());
        WriteFile(ConfigPath, ReadFile(ConfigPath) + Case.Section);
        StartWindow();
        EXPECT_EQ(Window->PlotFeedRuns(), Case.FeedAtStart);

        ASSERT_TRUE(Device.Send("1,2\n3,4\n"));
        ASSERT_TRUE(PumpUntil([&] { return Recorder.BytesReceived() == 8; }));
        TfrmPlot& Plot = OpenPlot();
        EXPECT_TRUE(Window->PlotFeedRuns());
        const auto StatusIs = [&](const char* Text) {
            return PumpUntil(
                [&] { return Plot.lblStatus->text().startsWith(QString::fromUtf8(Text)); });
        };
        EXPECT_TRUE(StatusIs(Case.Status)) << Utf8(Plot.lblStatus->text());
        ASSERT_TRUE(Device.Send("5,6\n"));
        EXPECT_TRUE(StatusIs(Case.StatusAfter)) << Utf8(Plot.lblStatus->text());
        CloseWindow();
    }
}

TEST_F(PlotWindow, WithoutItTheSettingsFileGetsNoSection) {
    WriteConfig("/dev/velmora-no-port");
    StartWindow();
    CloseWindow();
    EXPECT_EQ(ReadFile(ConfigPath).find("[Plot]"), std::string::npos);
}
