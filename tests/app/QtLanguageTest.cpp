// Qt's own texts follow the interface, which is Chinese: the file dialog behind "浏览..." and the
// buttons Qt makes must not speak English inside a Chinese window.

#include "QtLanguageUnit.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool HasChinese(const QString& Text) {
    static const QRegularExpression Han(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    return Text.contains(Han);
}

// The texts of a widget tree's labels and buttons, where a user reads Qt's words.
QStringList VisibleWords(const QWidget& Root) {
    QStringList Words;
    for (const QLabel* Label : Root.findChildren<QLabel*>())
        if (!Label->text().isEmpty())
            Words << Label->text();
    for (const QPushButton* Button : Root.findChildren<QPushButton*>())
        if (!Button->text().isEmpty())
            Words << Button->text();
    return Words;
}

// Qt's catalogue installed as main() installs it once the application exists, and taken away
// after each test: the command-line tests read Qt's English texts, as the program prints them
// before it has an application.
class QtLanguage : public testing::Test {
protected:
    void SetUp() override { Translator = InstallQtChineseTexts(); }
    void TearDown() override {
        if (Translator != nullptr)
            QCoreApplication::removeTranslator(Translator);
        delete Translator;
    }
    QTranslator* Translator = nullptr;
};

} // namespace

TEST_F(QtLanguage, TheChineseCatalogueIsInstalledWithTheProgram) {
    // A missing package fails here rather than leaving the dialogs English unseen.
    ASSERT_NE(Translator, nullptr) << QtCatalogueFolder().toStdString();
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

TEST_F(QtLanguage, TheFileDialogSpeaksChinese) {
    QFileDialog Dialog(nullptr, QStringLiteral("打开"), QDir::tempPath());
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    Dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList Words = VisibleWords(Dialog);
    ASSERT_FALSE(Words.isEmpty());
    for (const char* English :
         {"Look in:", "File name:", "Files of type:", "&Open", "Open", "Cancel"})
        EXPECT_FALSE(Words.contains(QString::fromLatin1(English))) << English;
    EXPECT_TRUE(std::any_of(Words.begin(), Words.end(), HasChinese))
        << Words.join('|').toStdString();
}

TEST_F(QtLanguage, TheErrorBoxKeepsOneButtonCaptionedInChinese) {
    // As QMessageBox::critical builds the error box.
    QMessageBox Box(QMessageBox::Critical, QStringLiteral("Velmora"), QStringLiteral("x"),
                    QMessageBox::Ok);
    const QList<QAbstractButton*> Buttons = Box.buttons();
    ASSERT_EQ(Buttons.size(), 1);
    EXPECT_EQ(Buttons.front()->text(), QStringLiteral("确定"));
}
