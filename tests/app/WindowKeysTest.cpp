// The main window and the send list from the keyboard: Tab and Shift+Tab leave the receive and
// send boxes (no tab is typed into the send box), every button has an Alt key of its own, a
// letter of its English caption, and F5 or Ctrl+Enter sends.

#include "LanguageUnit.h"
#include "RadioGroupUnit.h"
#include "SendListUnit.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

#include <gtest/gtest.h>

#include <set>

namespace {

class WindowKeysTest : public TWindowTest {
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

TEST_F(WindowKeysTest, TabAndShiftTabLeaveTheReceiveAndSendBoxes) {
    StartWindow();
    for (QPlainTextEdit* Box : {Window->mmoRecv, Window->mmoSend}) {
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
TEST_F(WindowKeysTest, EveryButtonHasAnAltKeyOfItsOwnFromItsEnglishCaption) {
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

TEST_F(WindowKeysTest, F5AndCtrlEnterSendFromAnywhereInTheWindow) {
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

} // namespace
