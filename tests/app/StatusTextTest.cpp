// Writing status bar panels.

#include "CodePageUnit.h"
#include "StatusTextUnit.h"
#include "SysUtilsUnit.h"

#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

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
