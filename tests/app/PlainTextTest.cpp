// Text from outside (typed by the user, held by a file, sent by a device) is shown as it is:
// markup in it is never rendered.

#include "ErrorBoxUnit.h"
#include "RadioGroupUnit.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace {

class PlainTextTest : public TWindowTest {
protected:
    void SetUp() override {
        TWindowTest::SetUp();
        WriteConfig(Path("no-such-port"));
        StartWindow();
    }
    void ExpectEveryPanelPlain() {
        const QList<QLabel*> Panels = Window->statHint->findChildren<QLabel*>();
        ASSERT_FALSE(Panels.isEmpty());
        for (const QLabel* Panel : Panels) {
            SCOPED_TRACE(Utf8(Panel->objectName()));
            EXPECT_EQ(Panel->textFormat(), Qt::PlainText);
        }
    }
};

TEST_F(PlainTextTest, MarkupInABaudTextOrAPortNameShowsInPanel0AsTyped) {
    Window->cbbBaud->setEditText(QStringLiteral("<b>"));
    Window->btnOpen->click();
    EXPECT_EQ(Panel(0), "打开串口失败 '<b>' is not a valid integer value");

    Window->cbbBaud->setEditText(QStringLiteral("9600"));
    Window->cbbCOMName->setEditText(QStringLiteral("<i>x</i>"));
    Window->btnOpen->click();
    EXPECT_EQ(Panel(0).rfind("打开串口失败 ", 0), 0u) << Panel(0);
    ExpectEveryPanelPlain();
}

TEST_F(PlainTextTest, MarkupInAHexTokenReachesTheErrorBoxAsText) {
    Window->mmoSend->setPlainText(QStringLiteral("<p>"));
    Window->rgSend->SetItemIndex(1);
    Window->btnSend->setEnabled(true);
    Window->btnSend->click();
    EXPECT_EQ(Errors, QStringList{QStringLiteral("'$<p>' is not a valid integer value.")});
}

// The real box, not the test hook: it is read while it is up, then closed. Only the first tick
// looks for it; every tick closes any dialog still up, so a box that is not found fails the
// test at once instead of waiting for the test's time-out.
TEST(ErrorBoxPlainText, BoxShowsMarkupAsText) {
    SetErrorBoxHook(nullptr);
    Qt::TextFormat Format = Qt::AutoText;
    QString Shown;
    bool Seen = false;
    bool Looked = false;
    QTimer Closer;
    QObject::connect(&Closer, &QTimer::timeout, [&] {
        if (!Looked) {
            Looked = true;
            if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Seen = true;
                Format = Box->textFormat();
                Shown = Box->text();
            }
        }
        for (QWidget* Widget : QApplication::topLevelWidgets())
            if (auto* Dialog = qobject_cast<QDialog*>(Widget); Dialog && Dialog->isVisible())
                Dialog->reject();
    });
    Closer.start(0);
    ShowErrorBox("'$<p>' is not a valid integer value");
    Closer.stop();
    ASSERT_TRUE(Seen) << "no message box was up when the box's loop ran";
    EXPECT_EQ(Format, Qt::PlainText);
    EXPECT_EQ(Shown, QStringLiteral("'$<p>' is not a valid integer value."));
}

} // namespace
