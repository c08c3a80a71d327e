// Writing status bar panels.

#include "CodePageUnit.h"
#include "EventCount.h"
#include "StatusTextUnit.h"
#include "SysUtilsUnit.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <string>

namespace {

// A shown window with a status bar of the given height (0: as the bar likes) and two panels.
struct TShownBar {
    explicit TShownBar(int Height) {
        Bar = new QStatusBar(&Window);
        if (Height > 0)
            Bar->setFixedHeight(Height);
        AddStatusPanel(Bar, 150);
        AddStatusPanel(Bar, 150);
        Window.setStatusBar(Bar);
        Window.resize(500, 200);
        Window.show();
        for (int Turn = 0; Turn < 5; ++Turn)
            QApplication::processEvents();
    }
    QMainWindow Window;
    QStatusBar* Bar;
};

// The counts change with every received block: in a bar of fixed height, a panel's new text only
// repaints the panel, and neither the bar nor the window is laid out again for it.
TEST(StatusTextTest, NewTextInABarOfFixedHeightLaysNothingOut) {
    TShownBar Shown(19);
    QLabel* Panel = StatusPanel(Shown.Bar, 1);
    const QRect Where = Panel->geometry();
    EXPECT_GT(Where.height(), 0);
    TEventCount Requests(QEvent::LayoutRequest);
    Shown.Window.installEventFilter(&Requests);
    Shown.Bar->installEventFilter(&Requests);
    for (const char* Text : {"接收字节数：1", "接收字节数：123456789012345", "", "发送字节数：0"}) {
        SetStatusText(Shown.Bar, Utf8ToGbk(Text), 1);
        QApplication::processEvents();
        EXPECT_EQ(StatusPanelText(Shown.Bar, 1), Utf8ToGbk(Text));
        EXPECT_EQ(Panel->geometry(), Where) << Text;
        EXPECT_EQ(Requests.Count, 0) << Text;
    }
}

// A bar whose height follows its content keeps panels whose height follows the bar.
TEST(StatusTextTest, PanelsOfABarOfFreeHeightKeepAFreeHeight) {
    TShownBar Shown(0);
    const QLabel* Panel = StatusPanel(Shown.Bar, 0);
    EXPECT_NE(Panel->minimumHeight(), Panel->maximumHeight());
}

TEST(StatusTextTest, AddsPanelsUpToTheIndex) {
    QStatusBar Bar;
    AddStatusPanel(&Bar, 150);
    AddStatusPanel(&Bar, 150);
    SetStatusText(&Bar, Utf8ToGbk("发送字节数：7"), 3);
    EXPECT_EQ(StatusPanelCount(&Bar), 4);
    EXPECT_EQ(StatusPanelText(&Bar, 3), Utf8ToGbk("发送字节数：7"));
    EXPECT_EQ(StatusPanelText(&Bar, 2), "");
    SetStatusText(&Bar, "x", 0);
    EXPECT_EQ(StatusPanelCount(&Bar), 4);
    EXPECT_EQ(StatusPanelText(&Bar, 0), "x");
}

TEST(StatusTextTest, SimpleModeShowsOneMessageWhateverTheIndex) {
    QStatusBar Bar;
    Bar.setProperty(SimplePanelProperty, true);
    SetStatusText(&Bar, Utf8ToGbk("串口已关闭"), 5);
    EXPECT_EQ(Bar.currentMessage(), QStringLiteral("串口已关闭"));
    EXPECT_EQ(StatusPanelCount(&Bar), 0);
}

TEST(StatusTextTest, NegativeIndexFailsAndAddsNothing) {
    QStatusBar Bar;
    EXPECT_THROW(SetStatusText(&Bar, "x", -1), Exception);
    EXPECT_EQ(StatusPanelCount(&Bar), 0);
}

} // namespace
