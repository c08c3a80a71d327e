// The main window and the send list from the keyboard: Tab and Shift+Tab leave the receive and
// send boxes (no tab is typed into the send box), every button has an Alt key of its own, a
// letter of its English caption, and F5 or Ctrl+Enter sends. And for a screen reader: the
// tables, the traffic window's filter and detail line, and the check result line have names.

#include "LanguageUnit.h"
#include "PortStateUnit.h"
#include "RadioGroupUnit.h"
#include "SendListUnit.h"
#include "TrafficModelUnit.h"
#include "TrafficWindowUnit.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTableView>

#include <gtest/gtest.h>

#include <set>

namespace {

class WindowUseTest : public TWindowTest {
protected:
    // As the keyboard sends it, with its text (a tab for both Tab keys).
    void Key(QWidget* Target, int Code, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        const QString Text = QStringLiteral("\t");
        QKeyEvent Press(QEvent::KeyPress, Code, Modifiers, Text);
        QApplication::sendEvent(Target, &Press);
        QKeyEvent Release(QEvent::KeyRelease, Code, Modifiers, Text);
        QApplication::sendEvent(Target, &Release);
        QCoreApplication::processEvents();
    }
    void Focus(QWidget* Box) {
        Window->activateWindow();
        QApplication::setActiveWindow(Window.get());
        Box->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
};

TEST_F(WindowUseTest, TabAndShiftTabLeaveTheReceiveAndSendBoxes) {
    StartWindow();
    for (QPlainTextEdit* Box : {Window->mmoRecv, static_cast<QPlainTextEdit*>(Window->mmoSend)}) {
        SCOPED_TRACE(Box->objectName().toStdString());
        const QString Before = Box->toPlainText();
        Focus(Box);
        ASSERT_EQ(QApplication::focusWidget(), Box);
        Key(Box, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), Box) << "Tab is trapped";
        EXPECT_EQ(Box->toPlainText(), Before) << "no tab character is typed";
        Focus(Box);
        Key(Box, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_NE(QApplication::focusWidget(), Box) << "Shift+Tab is trapped";
    }
    // What comes after the send box can be reached now.
    Focus(Window->mmoSend);
    Key(Window->mmoSend, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Window->btnSend);
}

// Every button of the window takes Alt and a letter of its English caption, none twice.
TEST_F(WindowUseTest, EveryButtonHasAnAltKeyOfItsOwnFromItsEnglishCaption) {
    StartWindow();
    Run(&TfrmMain::btnSendListClick);
    ASSERT_TRUE(ApplyLanguage(TLanguage::English));
    Window->ChooseLanguage(TLanguage::English);
    QCoreApplication::processEvents();
    for (QWidget* Shown :
         {static_cast<QWidget*>(Window.get()), static_cast<QWidget*>(Window->frmSendList)}) {
        std::set<QString> Keys;
        for (QAbstractButton* Button : Shown->findChildren<QAbstractButton*>()) {
            if (!Button->isVisibleTo(Shown) || Button->text().isEmpty() ||
                Button->objectName() == QLatin1String("btnLanguage") ||
                qobject_cast<const QRadioButton*>(Button) != nullptr || Button->window() != Shown)
                continue;
            SCOPED_TRACE(Button->objectName().toStdString() + " " + Utf8(Button->text()));
            const auto* Shortcut =
                Button->findChild<QShortcut*>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_NE(Shortcut, nullptr);
            const QString Alt = Shortcut->key().toString(QKeySequence::PortableText);
            ASSERT_TRUE(Alt.startsWith(QLatin1String("Alt+"))) << Utf8(Alt);
            EXPECT_TRUE(Keys.insert(Alt).second) << "taken twice: " << Utf8(Alt);
            EXPECT_TRUE(Button->text().contains(Alt.back(), Qt::CaseInsensitive));
        }
    }
    Window->ChooseLanguage(TLanguage::Chinese);
    // The key clicks its button, whatever its caption has become.
    const bool Before = Window->chkDTR->isChecked();
    auto* Dtr = Window->chkDTR->findChild<QShortcut*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(Dtr, nullptr);
    QMetaObject::invokeMethod(Dtr, "activated");
    PumpFor(std::chrono::milliseconds(300)); // the click is drawn before it acts
    EXPECT_NE(Window->chkDTR->isChecked(), Before);
}

TEST_F(WindowUseTest, F5AndCtrlEnterSendFromAnywhereInTheWindow) {
    TPtyDevice Device;
    WriteConfig(Device.SlavePath());
    StartWindow();
    Window->rgSend->SetItemIndex(0);
    Window->mmoSend->setPlainText(QStringLiteral("AB"));
    int Found = 0;
    for (QShortcut* Shortcut : Window->findChildren<QShortcut*>()) {
        const QKeySequence Keys = Shortcut->key();
        if (Keys != QKeySequence(Qt::Key_F5) && Keys != QKeySequence(Qt::CTRL | Qt::Key_Return))
            continue;
        ++Found;
        QMetaObject::invokeMethod(Shortcut, "activated");
        EXPECT_EQ(Device.Receive(2), "AB") << Utf8(Keys.toString());
    }
    EXPECT_EQ(Found, 2);
    EXPECT_EQ(Window->SendCount, 4);
}

TEST_F(WindowUseTest, TablesFilterDetailAndCheckLineHaveNamesOfTheirOwn) {
    StartWindow();
    Run(&TfrmMain::btnTrafficClick);
    Run(&TfrmMain::btnSendListClick);
    auto Name = [](QWidget* Widget) {
        QAccessibleInterface* Shown = QAccessible::queryAccessibleInterface(Widget);
        return Shown ? Utf8(Shown->text(QAccessible::Name)) : std::string();
    };
    QWidget* Traffic = Window->TrafficWindow();
    const std::vector<std::pair<QWidget*, std::string>> Named = {
        {Traffic->findChild<QWidget*>("cbbFilter"), "筛选"},
        {Traffic->findChild<QWidget*>("tblRows"), "报文记录"},
        {Traffic->findChild<QWidget*>("edtDetail"), "所选报文"},
        {Window->frmSendList->findChild<QWidget*>("tblItems"), "多条发送"},
        {Window->edtCheck, "校验结果"},
    };
    for (const auto& [Widget, Expected] : Named) {
        ASSERT_NE(Widget, nullptr) << Expected;
        EXPECT_EQ(Utf8(Widget->accessibleName()), Expected);
        // A combo box tells its current entry as its name, and its accessible name beside it.
        if (qobject_cast<QComboBox*>(Widget) == nullptr) {
            EXPECT_EQ(Name(Widget), Expected);
        }
    }
    EXPECT_NE(Name(Window->edtCheck), Name(Window->mmoSend)) << "two controls, one name";
}

// The traffic window fits beside another one: 600 pixels take it in either language, its search
// box takes a word, and its note column a Modbus check's whole note.
TEST_F(WindowUseTest, TheTrafficWindowIsUsableAt600Pixels) {
    StartWindow();
    Run(&TfrmMain::btnTrafficClick);
    TfrmTraffic* Traffic = Window->TrafficWindow();
    ASSERT_TRUE(ApplyLanguage(TLanguage::English));
    for (TLanguage Language : {TLanguage::Chinese, TLanguage::English}) {
        Window->ChooseLanguage(Language);
        QCoreApplication::processEvents();
        SCOPED_TRACE(Language == TLanguage::English ? "English" : "Chinese");
        EXPECT_LE(Traffic->minimumSizeHint().width(), 600);
        Traffic->resize(600, 420);
        QCoreApplication::processEvents();
        EXPECT_EQ(Traffic->width(), 600);
        const auto* Find = Traffic->findChild<QWidget*>("edtFind");
        ASSERT_NE(Find, nullptr);
        EXPECT_GE(Find->width(), Find->fontMetrics().horizontalAdvance("0") * 10);
        const auto* Rows = Traffic->findChild<QTableView*>("tblRows");
        ASSERT_NE(Rows, nullptr);
        const QString Note = TTrafficModel::ShownText("地址 01 功能 03 CRC错误，应为 C4 0B");
        EXPECT_GE(Rows->columnWidth(TTrafficModel::ColNote),
                  Rows->fontMetrics().horizontalAdvance(Note));
    }
    Window->ChooseLanguage(TLanguage::Chinese);
}

// A port name wider than its box shows its end, and the whole of it in the tooltip.
TEST_F(WindowUseTest, ALongPortNameShowsItsEndAndTheWholeInTheTooltip) {
    const QString Long = QStringLiteral("/tmp/velmora-lab/bench-3/ttyUSB-adapter-2");
    StartWindow(Long);
    QLineEdit* Edit = Window->cbbCOMName->lineEdit();
    ASSERT_NE(Edit, nullptr);
    EXPECT_EQ(Edit->cursorPosition(), Long.size());
    EXPECT_EQ(Utf8(PlainToolTip(Window->cbbCOMName)), Utf8(Long));
    Window->cbbCOMName->setEditText(QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(Utf8(PlainToolTip(Window->cbbCOMName)), "/dev/ttyUSB0");
}

} // namespace
