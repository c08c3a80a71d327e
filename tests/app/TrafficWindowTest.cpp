// The traffic window: opened from the button "报文" (the main window's texts and toolbar stay as
// they were), its model's filter, find and copy, the log from the window and from the command
// line, and its settings in a section of their own.

#include "CodePageUnit.h"
#include "ConvertUnit.h"
#include "TrafficCellUnit.h"
#include "TrafficRecorderUnit.h"
#include "TrafficWindowUnit.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

std::string Bytes(const char* Hex) {
    const TBytes Data = HexToBytes(Hex);
    return std::string(Data.begin(), Data.end());
}

class TrafficWindow : public TWindowTest {
protected:
    TfrmTraffic& OpenTraffic() {
        Run(&TfrmMain::btnTrafficClick);
        TfrmTraffic* Traffic = Window->TrafficWindow();
        EXPECT_NE(Traffic, nullptr);
        Traffic->setUpdatesEnabled(false); // never painted, as the main window in these tests
        return *Traffic;
    }
    TTrafficRecorder& Recorder() { return *TrafficRecorder; }
};

// The names and texts of the toolbar's items, in order; the separator as "|".
std::vector<std::string> ToolBarItems(const QToolBar* Bar) {
    std::vector<std::string> Items;
    for (QAction* Action : Bar->actions()) {
        QWidget* Item = Bar->widgetForAction(Action);
        if (const auto* Button = qobject_cast<QToolButton*>(Item))
            Items.push_back(Button->objectName().toStdString() + " " + Utf8(Button->text()));
        else
            Items.push_back("|");
    }
    return Items;
}

TEST_F(TrafficWindow, ButtonAfterThePlotOpensTheWindowAndRaisesItWhenOpen) {
    WriteConfig("/dev/velmora-no-port");
    StartWindow();
    const std::vector<std::string> Expected = {
        "btnZero 计数清零",      "btnClear 清空接收区",
        "btnClearFile 清空文件", "btnCheck CS校验",
        "btnBmpDraw BMP描点",    "btnTraffic 报文",
        "btnSendList 多条发送",  "btnPlot 波形",
        "btnTerminal 终端",      "|",
        "btnExit 退出",          "btnLanguage 语言 / Language"};
    EXPECT_EQ(ToolBarItems(Window->ToolBar1), Expected);
    // The windows that act on the port sit in a row of their own, under the first.
    const std::vector<std::string> SecondRow = {"btnReplies 自动应答", "btnScript 脚本",
                                                "btnTransfer 文件传输"};
    EXPECT_EQ(ToolBarItems(Window->ToolBar2), SecondRow);
    EXPECT_GT(Window->ToolBar2->y(), Window->ToolBar1->y());
    const QSize MainSize = Window->size();
    const std::string PanelText = Panel(0);

    TfrmTraffic& Traffic = OpenTraffic();
    EXPECT_TRUE(Traffic.isVisible());
    EXPECT_EQ(Utf8(Traffic.windowTitle()), "报文记录");
    EXPECT_EQ(Utf8(Traffic.Model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString()),
              "间隔(ms)");
    Traffic.hide();
    Run(&TfrmMain::btnTrafficClick);
    EXPECT_EQ(Window->TrafficWindow(), &Traffic); // the same window, shown again
    EXPECT_TRUE(Traffic.isVisible());
    EXPECT_EQ(Window->size(), MainSize);
    EXPECT_EQ(Panel(0), PanelText);
    EXPECT_EQ(Window->findChild<QWidget*>(QStringLiteral("frmTraffic")), nullptr); // its own window
}

TEST_F(TrafficWindow, ReceiveBoxCountersAndCaptureFileAreAsWithoutIt) {
    TPtyDevice Device;
    WriteConfig(Device.SlavePath());
    StartWindow();
    OpenTraffic();
    ASSERT_TRUE(Device.Send("AB\x01"));
    ASSERT_TRUE(PumpUntil([&] { return Window->RecvCount == 3; }));
    EXPECT_TRUE(WaitForReceiveBox());
    EXPECT_EQ(Utf8(Window->mmoRecv->toPlainText()), "41 42 01 ");
    EXPECT_EQ(Panel(1), "接收字节数：3");
    EXPECT_EQ(Window->RecvText, "41 42 01 ");
    ASSERT_TRUE(PumpUntil([&] { return Recorder().BytesReceived() == 3; }));
}

TEST_F(TrafficWindow, SendsAndAnswersAreRowsOfTheModel) {
    TPtyDevice Device;
    WriteConfig(Device.SlavePath());
    StartWindow();
    TfrmTraffic& Traffic = OpenTraffic();
    Window->mmoSend->setPlainText(QStringLiteral("01 03 00 00 00 01 84 0A"));
    Run(&TfrmMain::btnSendClick);
    ASSERT_EQ(Device.Receive(8).size(), 8u);
    ASSERT_TRUE(Device.Send(Bytes("01 03 02 00 00 B8 44")));
    ASSERT_TRUE(PumpUntil([&] {
        Traffic.tmrSyncTimer();
        return Traffic.Model->rowCount() >= 2; // the record began with the button: no open
    }));
    TTrafficModel& Model = *Traffic.Model;
    const int Last = Model.rowCount() - 1;
    EXPECT_EQ(Utf8(Model.data(Model.index(Last - 1, TTrafficModel::ColDirection), Qt::DisplayRole)
                       .toString()),
              "发");
    EXPECT_EQ(
        Utf8(Model.data(Model.index(Last, TTrafficModel::ColHex), Qt::DisplayRole).toString()),
        "01 03 02 00 00 B8 44");
    Traffic.chkModbus->click();
    EXPECT_EQ(
        Utf8(Model.data(Model.index(Last, TTrafficModel::ColNote), Qt::DisplayRole).toString()),
        "地址 01 功能 03 CRC正确");
    EXPECT_EQ(Window->SendCount, 8);
}

// Rows put into the record directly: two sends, two answers (one with a wrong CRC), an event.
class TrafficModel : public TrafficWindow {
protected:
    void SetUp() override {
        TrafficWindow::SetUp();
        WriteConfig("/dev/velmora-no-port");
        StartWindow();
        Traffic = &OpenTraffic();
        Recorder().Clear();
        Traffic->btnClearClick();
        const TCommTime Now = TCommTime::Now();
        Recorder().Sent(Bytes("01 03 00 00 00 01 84 0A"), Now);
        Recorder().Sent(Bytes("41 42 43"), Now);
        const TReadMark Mark{0, Now, Now.MonoNs};
        Recorder().Received(Bytes("01 03 02 00 00 B8 45"), &Mark, 1);
        Recorder().Event("note", Now);
        Recorder().Received(Bytes("01 03 02 00 00 B8 44"), &Mark, 1);
        Recorder().Event("end", Now);
        Traffic->tmrSyncTimer();
    }
    TfrmTraffic* Traffic = nullptr;
};

TEST_F(TrafficModel, FilterShowsTheRowsOfItsKind) {
    TTrafficModel& Model = *Traffic->Model;
    const struct {
        const char* Filter;
        int Rows;
    } Cases[] = {{"全部", 6}, {"收", 2}, {"发", 2}, {"CRC错误", 1}, {"全部", 6}};
    for (const auto& Case : Cases) {
        Traffic->cbbFilter->setCurrentText(QString::fromUtf8(Case.Filter));
        EXPECT_EQ(Model.rowCount(), Case.Rows) << Case.Filter;
    }
    Traffic->cbbFilter->setCurrentText(QStringLiteral("CRC错误"));
    ASSERT_NE(Model.Frame(0), nullptr);
    EXPECT_EQ(Model.Frame(0)->Bytes, Bytes("01 03 02 00 00 B8 45"));
    // New rows pass the filter as they come.
    const TCommTime Now = TCommTime::Now();
    Recorder().Sent(Bytes("01 03"), Now);
    Recorder().Sent(Bytes("01 03 00 00 00 01 84 0B"), Now);
    Traffic->tmrSyncTimer();
    EXPECT_EQ(Model.rowCount(), 2);
}

TEST_F(TrafficModel, FindTakesHexBytesOrTextAndWraps) {
    TTrafficModel& Model = *Traffic->Model;
    Traffic->edtFind->setText(QStringLiteral("b8 44"));
    EXPECT_FALSE(Model.Matches(2));
    EXPECT_TRUE(Model.Matches(4));
    Traffic->FindNext(false);
    EXPECT_EQ(Traffic->tblRows->currentIndex().row(), 4);
    Traffic->FindNext(false); // the only match: found again
    EXPECT_EQ(Traffic->tblRows->currentIndex().row(), 4);
    Traffic->edtFind->setText(QStringLiteral("0103"));
    Traffic->FindNext(true); // back from row 4: row 2, then 0
    EXPECT_EQ(Traffic->tblRows->currentIndex().row(), 2);
    Traffic->FindNext(true);
    EXPECT_EQ(Traffic->tblRows->currentIndex().row(), 0);
    Traffic->FindNext(true); // wraps to the last match
    EXPECT_EQ(Traffic->tblRows->currentIndex().row(), 4);
    Traffic->edtFind->setText(QStringLiteral("ABC")); // not hex: text
    Traffic->FindNext(false);
    EXPECT_EQ(Traffic->tblRows->currentIndex().row(), 1);
    EXPECT_NE(Utf8(Traffic->edtDetail->text()).find(" 发 3 41 42 43"), std::string::npos);
}

TEST_F(TrafficModel, CopyGivesTheSelectedRowsAsLogLines) {
    Traffic->tblRows->selectRow(1);
    Traffic->tblRows->selectionModel()->select(
        Traffic->Model->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Traffic->CopySelection();
    const std::string Text = Utf8(QApplication::clipboard()->text());
    const size_t Line = Text.find('\n');
    ASSERT_NE(Line, std::string::npos);
    EXPECT_EQ(Text.substr(23, Line - 23), " 发 3 41 42 43");
    EXPECT_EQ(Text.substr(Line + 1 + 23), " — note\n");
}

// Between two syncs the ring may drop rows the table still shows (a stream fills its bytes in a
// few rows): painting, finding, copying or showing such a row finds nothing there, and the next
// sync takes it away, with or without a filter.
TEST_F(TrafficModel, RowsDroppedBeforeTheNextSyncShowNothingUntilItTakesThemAway) {
    TTrafficModel& Model = *Traffic->Model;
    for (const char* Filter : {"全部", "发"}) {
        SCOPED_TRACE(Filter);
        Traffic->cbbFilter->setCurrentText(QString::fromUtf8(Filter));
        Traffic->btnClearClick();
        Recorder().Ring().SetByteLimit(TFrameRing::DefaultByteLimit);
        Recorder().Sent(Bytes("41 42 43"), TCommTime::Now());
        Recorder().Sent(Bytes("41 42 44"), TCommTime::Now());
        Traffic->tmrSyncTimer();
        ASSERT_EQ(Model.rowCount(), 2);
        Traffic->edtFind->setText(QStringLiteral("41 42"));
        Traffic->tblRows->selectRow(0);
        Recorder().Ring().SetLimit(TFrameRing::LeastLimit);
        Recorder().Ring().SetByteLimit(TFrameRing::LeastByteLimit);
        Recorder().Sent(std::string(TFrameRing::LeastByteLimit, 'A'), TCommTime::Now());
        ASSERT_EQ(Recorder().Ring().Size(), 1u); // both rows shown have gone from the ring

        ASSERT_EQ(Model.rowCount(), 2);
        for (int Row = 0; Row < 2; ++Row) {
            EXPECT_EQ(Model.Frame(Row), nullptr);
            EXPECT_FALSE(
                Model.data(Model.index(Row, TTrafficModel::ColHex), Qt::DisplayRole).isValid());
            EXPECT_FALSE(Model.Matches(Row));
        }
        EXPECT_EQ(Model.FindNext(0, false), -1);
        QApplication::clipboard()->clear();
        Traffic->CopySelection();
        EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
        Traffic->ShowDetail();
        EXPECT_TRUE(Traffic->edtDetail->text().isEmpty());

        Traffic->tmrSyncTimer();
        ASSERT_EQ(Model.rowCount(), 1);
        ASSERT_NE(Model.Frame(0), nullptr);
        EXPECT_EQ(Model.Frame(0)->Bytes.size(), TFrameRing::LeastByteLimit);
    }
}

TEST_F(TrafficModel, PauseHoldsTheRowsAndGoOnBringsThemUpToDate) {
    Traffic->btnPauseClick();
    EXPECT_EQ(Utf8(Traffic->btnPause->text()), "继续");
    Recorder().Sent("x", TCommTime::Now());
    Traffic->tmrSyncTimer();
    EXPECT_EQ(Traffic->Model->rowCount(), 6);
    Traffic->btnPauseClick();
    EXPECT_EQ(Utf8(Traffic->btnPause->text()), "暂停");
    EXPECT_EQ(Traffic->Model->rowCount(), 7);
    EXPECT_NE(Utf8(Traffic->lblStatus->text()).find("保留 7 行，丢弃 0 行"), std::string::npos);
}

// While rows keep coming the table is brought up to date less often; a sync without new rows
// goes back to the status line's pace, and the first row after it brings the next sync within a
// frame, so that it shows at once. The status line goes on counting at its own pace either way.
TEST_F(TrafficModel, SyncsLessOftenWhileRowsKeepComingAndWithinAFrameOfTheFirstRow) {
    QTimer& Timer = *Traffic->tmrSync;
    ASSERT_TRUE(Timer.isActive());
    EXPECT_EQ(Timer.interval(), TfrmTraffic::BusySyncIntervalMs); // SetUp's sync brought rows
    Traffic->tmrSyncTimer();
    EXPECT_EQ(Timer.interval(), TfrmTraffic::QuietSyncIntervalMs);
    Recorder().Received("open", nullptr, 0); // a frame that has not ended is no row yet
    EXPECT_EQ(Timer.interval(), TfrmTraffic::QuietSyncIntervalMs);
    Recorder().Sent("x", TCommTime::Now()); // ends it: two rows
    EXPECT_EQ(Timer.interval(), TfrmTraffic::SyncIntervalMs);
    EXPECT_TRUE(Timer.isActive());
    Traffic->tmrSyncTimer();
    EXPECT_EQ(Timer.interval(), TfrmTraffic::BusySyncIntervalMs);
    // The status line's pace, a quarter of a second, is at most the quiet tick and three busy
    // ones: by then it counts every row.
    int Rows = Traffic->Model->rowCount();
    bool Counted = false;
    for (int Tick = 1; Tick <= 4 && !Counted; ++Tick) {
        Recorder().Sent("x", TCommTime::Now());
        Traffic->tmrSyncTimer();
        EXPECT_EQ(Traffic->Model->rowCount(), ++Rows);
        EXPECT_EQ(Timer.interval(), TfrmTraffic::BusySyncIntervalMs);
        Counted = Utf8(Traffic->lblStatus->text()).find("保留 " + std::to_string(Rows) + " 行") !=
                  std::string::npos;
    }
    EXPECT_TRUE(Counted) << Utf8(Traffic->lblStatus->text());
    Traffic->btnPauseClick(); // held rows do not count as coming
    Recorder().Sent("x", TCommTime::Now());
    Traffic->tmrSyncTimer();
    EXPECT_EQ(Timer.interval(), TfrmTraffic::QuietSyncIntervalMs);
}

// A stream with no quiet in it shows as it comes: the frame still taking bytes is the last row,
// "…" for its interval, and gives its place to its row once it ends.
TEST_F(TrafficModel, FrameStillTakingBytesShowsAsTheLastRow) {
    TTrafficModel& Model = *Traffic->Model;
    const int Kept = Model.rowCount();
    const auto Cell = [&](int Row, int Column) {
        return Utf8(Model.data(Model.index(Row, Column), Qt::DisplayRole).toString());
    };
    const TCommTime Start = TCommTime::Now();
    const TReadMark First{0, Start, Start.MonoNs};
    Recorder().Received("ab", &First, 1);
    Traffic->tmrSyncTimer();
    ASSERT_EQ(Model.rowCount(), Kept + 1);
    EXPECT_EQ(Cell(Kept, TTrafficModel::ColInterval), "…");
    EXPECT_EQ(Cell(Kept, TTrafficModel::ColDirection), "收");
    EXPECT_EQ(Cell(Kept, TTrafficModel::ColHex), "61 62");
    EXPECT_EQ(Recorder().Ring().Size(), static_cast<size_t>(Kept)); // not a row of the record yet

    Recorder().Sent("x", Start); // ends it: its row, then the send
    Traffic->tmrSyncTimer();
    ASSERT_EQ(Model.rowCount(), Kept + 2);
    EXPECT_EQ(Cell(Kept, TTrafficModel::ColHex), "61 62");
    EXPECT_NE(Cell(Kept, TTrafficModel::ColInterval), "…");
    EXPECT_EQ(Cell(Kept + 1, TTrafficModel::ColDirection), "发");
}

// The open row takes new bytes at most four times a second, and shows only where received rows
// do.
TEST_F(TrafficModel, OpenRowFollowsItsFrameAtMostFourTimesASecond) {
    TTrafficModel& Model = *Traffic->Model;
    const int Kept = Model.rowCount();
    const auto Hex = [&] {
        return Utf8(
            Model.data(Model.index(Model.rowCount() - 1, TTrafficModel::ColHex), Qt::DisplayRole)
                .toString());
    };
    const TCommTime Start = TCommTime::Now();
    const auto Read = [&](const char* Bytes, int64_t AtMs) {
        TCommTime When = Start;
        When.MonoNs += AtMs * 1'000'000;
        When.RealNs += AtMs * 1'000'000;
        const TReadMark Mark{0, When, When.MonoNs};
        Recorder().Received(Bytes, &Mark, 1);
    };
    const int64_t Now = Start.MonoNs;
    const int64_t Every = TTrafficModel::OpenRowEveryNs;
    Read("ab", 0);
    Model.Sync(false, Now);
    ASSERT_TRUE(Model.IsOpenRow(Kept));
    Read("cd", 5);
    Model.Sync(false, Now + Every - 1);
    EXPECT_EQ(Hex(), "61 62");
    EXPECT_EQ(Model.OpenRowDue(), Now + Every);
    Model.Sync(false, Now + Every);
    EXPECT_EQ(Hex(), "61 62 63 64");

    const struct {
        const char* Filter;
        bool Shown;
    } Cases[] = {{"发", false}, {"CRC错误", false}, {"收", true}};
    for (const auto& [Filter, Shown] : Cases) {
        SCOPED_TRACE(Filter);
        Traffic->cbbFilter->setCurrentText(QString::fromUtf8(Filter));
        Model.Sync(false, Now + 2 * Every);
        ASSERT_GT(Model.rowCount(), 0);
        EXPECT_EQ(Model.IsOpenRow(Model.rowCount() - 1), Shown);
        EXPECT_EQ(Model.OpenRowDue().has_value(), Shown);
    }
    EXPECT_EQ(Model.Serial(Model.rowCount() - 1), TTrafficModel::NoSerial);
    EXPECT_EQ(Recorder().Ring().Size(), static_cast<size_t>(Kept));
}

// The table's cells are painted with their texts cut to what the cell can show, and without the
// style's measuring: pixel for pixel as the style paints the whole texts, in every column, at any
// width, selected or not, with the focus or not.
TEST_F(TrafficModel, CellsPaintAsTheirWholeTextsDo) {
    std::string Binary, Text;
    for (int Byte = 0; Byte < 200; ++Byte) {
        Binary += static_cast<char>(Byte * 37 + 11);
        Text += static_cast<char>("Temperature 21.5 C, iiii WWWW ...; "[Byte % 35]);
    }
    Recorder().Sent(Binary, TCommTime::Now());
    Recorder().Sent(Text, TCommTime::Now());
    Traffic->tmrSyncTimer();
    QTableView& Table = *Traffic->tblRows;
    const TTrafficModel& Model = *Traffic->Model;
    const int Last = Model.rowCount() - 1;
    const TLeastAdvances Least{QFontMetrics(Table.font())};
    const QString Hex = Model.index(Last, TTrafficModel::ColHex).data().toString();
    ASSERT_LT(TextForWidth(Hex, 300, Least).size(), Hex.size()); // the cut is real
    const auto Paint = [&](const QAbstractItemDelegate& Delegate, const QModelIndex& Cell,
                           int Width, QStyle::State State) {
        QImage Image(Width + 4, 24, QImage::Format_RGB32);
        Image.fill(Qt::white);
        QStyleOptionViewItem Option;
        Option.initFrom(&Table);
        Option.widget = &Table;
        Option.rect = QRect(2, 2, Width, 20);
        Option.textElideMode = Qt::ElideRight;
        Option.state |= State;
        QPainter Painter(&Image);
        Delegate.paint(&Painter, Option, Cell);
        return Image;
    };
    const QStyledItemDelegate Plain;
    for (const int Row : {Last - 1, Last}) {
        for (int Column = 0; Column < Model.columnCount(); ++Column) {
            const QModelIndex Cell = Model.index(Row, Column);
            for (int Width = 0; Width < 400; ++Width) {
                for (const QStyle::State State :
                     {QStyle::State_None, QStyle::State_Selected, QStyle::State_HasFocus}) {
                    EXPECT_TRUE(Paint(*Table.itemDelegate(), Cell, Width, State) ==
                                Paint(Plain, Cell, Width, State))
                        << "row " << Row << " column " << Column << " width " << Width << " state "
                        << State;
                }
            }
        }
    }
}

TEST_F(TrafficModel, ViewFollowsTheNewestRowAtTheBottomAndHoldsStillAboveIt) {
    QScrollBar* Bar = Traffic->tblRows->verticalScrollBar();
    const auto AddRows = [&] {
        for (int Index = 0; Index < 300; ++Index)
            Recorder().Sent("x", TCommTime::Now());
        Traffic->tmrSyncTimer();
        QCoreApplication::processEvents();
    };
    AddRows();
    ASSERT_GT(Bar->maximum(), 0);
    EXPECT_EQ(Bar->value(), Bar->maximum());
    Bar->setValue(10); // the user looks further up
    AddRows();
    EXPECT_EQ(Bar->value(), 10);
    EXPECT_FALSE(Traffic->Following());
    Bar->setValue(Bar->maximum()); // and back at the bottom
    AddRows();
    EXPECT_EQ(Bar->value(), Bar->maximum());
    EXPECT_TRUE(Traffic->Following());
}

TEST_F(TrafficModel, ExportWritesEveryKeptRowAsLogTextOrCsv) {
    Traffic->cbbFilter->setCurrentText(QStringLiteral("收")); // the export is not filtered
    Traffic->ChooseExportFile = [this](QWidget*, QString& Filter) {
        Filter = QStringLiteral("CSV (*.csv)");
        return QString::fromStdString(Path("rows.csv"));
    };
    Traffic->btnExportClick();
    const std::string Csv = ReadFile(Path("rows.csv"));
    EXPECT_EQ(std::count(Csv.begin(), Csv.end(), '\n'), 7);
    EXPECT_EQ(Csv.rfind("时间,间隔(ms),方向,长度,十六进制,字符,说明\r\n", 0), 0u);
    Traffic->ChooseExportFile = [this](QWidget*, QString&) {
        return QString::fromStdString(Path("rows.log"));
    };
    Traffic->btnExportClick();
    const std::string Log = ReadFile(Path("rows.log"));
    EXPECT_EQ(std::count(Log.begin(), Log.end(), '\n'), 6);
    EXPECT_NE(Log.find(" — end\n"), std::string::npos);
}

TEST_F(TrafficModel, LogThatFailsIsShownOnceInTheStatusLineAndStops) {
    Traffic->ChooseLogFile = [](QWidget*) { return QStringLiteral("/dev/full"); };
    Traffic->chkLog->click();
    EXPECT_TRUE(Traffic->chkLog->isChecked());
    Recorder().Sent("x", TCommTime::Now());
    ASSERT_TRUE(PumpUntil([&] {
        Traffic->tmrSyncTimer();
        return !Traffic->chkLog->isChecked();
    }));
    EXPECT_NE(Utf8(Traffic->lblStatus->text()).find("记录到文件失败：No space left on device"),
              std::string::npos);
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(TrafficWindow, SettingsLiveInTheirOwnSectionOnlyOnceUsed) {
    WriteConfig("/dev/velmora-no-port");
    StartWindow();
    CloseWindow();
    EXPECT_EQ(ReadFile(ConfigPath).find("[Traffic]"), std::string::npos);

    StartWindow();
    TfrmTraffic& Traffic = OpenTraffic();
    Traffic.spnGap->setValue(7);
    Traffic.chkModbus->click();
    Traffic.cbbFilter->setCurrentIndex(2);
    Traffic.spnMostRows->setValue(5000);
    CloseWindow();
    const std::string Config = ReadFile(ConfigPath);
    EXPECT_NE(Config.find("[Param]\nComName=/dev/velmora-no-port"), std::string::npos);
    EXPECT_NE(Config.find("[Traffic]\nOpen=1\n"), std::string::npos);

    // Open at exit: open again, as it was (shown, so not painted: see StartWindow).
    Window = std::make_unique<TfrmMain>(ConfigPath);
    Window->setUpdatesEnabled(false);
    Window->show();
    ASSERT_NE(Window->TrafficWindow(), nullptr);
    TfrmTraffic& Again = *Window->TrafficWindow();
    Again.setUpdatesEnabled(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Again.isVisible());
    EXPECT_EQ(Again.spnGap->value(), 7);
    EXPECT_TRUE(Again.chkModbus->isChecked());
    EXPECT_EQ(Again.cbbFilter->currentIndex(), 2);
    EXPECT_EQ(Recorder().Ring().Limit(), 5000u);
    EXPECT_TRUE(Recorder().Modbus());
}

// The bytes the kept rows may hold have no control in the window: Config.ini sets them, and
// they are saved back as they were.
TEST_F(TrafficWindow, BytesKeptComeFromTheSectionAndStayThere) {
    WriteConfig("/dev/velmora-no-port");
    WriteFile(ConfigPath, ReadFile(ConfigPath) + "[Traffic]\nMostBytes=4194304\n");
    StartWindow();
    EXPECT_EQ(Recorder().Ring().ByteLimit(), size_t{4} << 20);
    OpenTraffic().spnMostRows->setValue(5000);
    CloseWindow();
    const std::string Config = ReadFile(ConfigPath);
    EXPECT_NE(Config.find("\nMostRows=5000\n"), std::string::npos);
    EXPECT_NE(Config.find("\nMostBytes=4194304\n"), std::string::npos);
}

TEST_F(TrafficWindow, LogFromTheCommandLineHasTheFirstOpen) {
    TPtyDevice Device;
    WriteConfig(Device.SlavePath());
    Window = std::make_unique<TfrmMain>(ConfigPath);
    Window->LogAtStart(Path("traffic.log"));
    Window->setUpdatesEnabled(false);
    Window->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Device.Send("hi"));
    ASSERT_TRUE(PumpUntil([&] { return Window->RecvCount == 2; }));
    CloseWindow(); // the port closes, the log writes what it has
    const std::string Log = ReadFile(Path("traffic.log"));
    EXPECT_NE(Log.find("— " + Device.SlavePath() + " 串口已打开 波特率 9600"), std::string::npos)
        << Log;
    EXPECT_NE(Log.find(" 收 2 68 69\n"), std::string::npos) << Log;
}

TEST_F(TrafficWindow, LogOfTheLastExitGoesOnUnlessTheCommandLineNamesAnother) {
    WriteFile(ConfigPath, "[Param]\nComName=/dev/velmora-no-port\n[Traffic]\nLogFile=" +
                              Path("last.log") + "\n");
    Window = std::make_unique<TfrmMain>(ConfigPath);
    Window->LogAtStart(""); // as main() does without --log
    Window->setUpdatesEnabled(false);
    Window->show();
    QCoreApplication::processEvents();
    CloseWindow();
    EXPECT_NE(ReadFile(Path("last.log")).find(" 打开串口失败 "), std::string::npos);
    EXPECT_NE(ReadFile(ConfigPath).find("LogFile=" + Path("last.log")), std::string::npos);
    const std::string Last = ReadFile(Path("last.log"));

    Window = std::make_unique<TfrmMain>(ConfigPath);
    Window->LogAtStart(Path("named.log"));
    Window->setUpdatesEnabled(false);
    Window->show();
    QCoreApplication::processEvents();
    CloseWindow();
    EXPECT_EQ(ReadFile(Path("last.log")), Last); // --log named another file
    EXPECT_NE(ReadFile(Path("named.log")).find(" 打开串口失败 "), std::string::npos);
}

TEST_F(TrafficWindow, LogFromTheCommandLineThatCannotStartIsReported) {
    WriteConfig("/dev/velmora-no-port");
    Window = std::make_unique<TfrmMain>(ConfigPath);
    Window->LogAtStart(Path("no-such-folder/traffic.log"));
    Window->setUpdatesEnabled(false);
    Window->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_NE(Utf8(Errors[0]).find("记录到文件失败："), std::string::npos);
    EXPECT_NE(Panel(0).find("打开串口失败"), std::string::npos); // the open went ahead
}

} // namespace
