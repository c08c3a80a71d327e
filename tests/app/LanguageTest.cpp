// The interface's language: in English no window shows a Chinese character (texts, tooltips,
// menus, headings, accessible names), back in Chinese every text is as it was; the choice is
// kept in [Interface] of Config.ini, --lang holds for one run; Qt's own texts follow; the files
// the program writes keep their Chinese words whatever the language.

#include "CommandLineUnit.h"
#include "IniFileUnit.h"
#include "LanguageUnit.h"
#include "PlotWindowUnit.h"
#include "SendListUnit.h"
#include "TrafficModelUnit.h"
#include "TrafficTextUnit.h"
#include "TrafficWindowUnit.h"
#include "WaveCsvUnit.h"
#include "WaveStoreUnit.h"
#include "WindowFixture.h"

#include <qcustomplot.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

// Han characters, CJK punctuation and full-width forms.
bool HasCjk(const QString& Text) {
    // Static, so the pattern is compiled once although the function is called for each text
    // collected. The ranges are wider than Han alone: a full-width colon (U+FF1A) left in an
    // otherwise English text counts as Chinese too.
    static const QRegularExpression Cjk(
        QStringLiteral("[\\x{2E80}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}]"));
    return Text.contains(Cjk);
}

// The language menu names each language in its own words, in both languages.
bool IsLanguageChoice(const QObject* Object) {
    // Starts at the object itself and climbs, so the button btnLanguage and whatever hangs below
    // it are left out of the collected texts.
    for (const QObject* At = Object; At != nullptr; At = At->parent())
        if (At->objectName() == QLatin1String("btnLanguage"))
            return true;
    // The Chinese entry is known by its own name, wherever its parent chain leads.
    return Object->objectName() == QLatin1String("mniChinese");
}

// One text as collected from a window. Where does not depend on the language, so it can pair the
// Chinese and the English form of a text; it need not be unique, as the items of one combo box
// share it.
struct TShownText {
    QString Where; // the object and what of it
    QString Text;
    // Lets two whole collections be compared with ==, which then covers place, wording and order.
    bool operator==(const TShownText& Other) const = default;
};

// Empty texts are not recorded. A text that turns empty in translation therefore shows up as a
// smaller collection, which the tests check by size.
void Add(std::vector<TShownText>& Texts, const QObject* Object, const char* What,
         const QString& Text) {
    if (!Text.isEmpty() && !IsLanguageChoice(Object))
        Texts.push_back({Object->objectName() + QLatin1Char('.') + QLatin1String(What), Text});
}

void AddWidget(std::vector<TShownText>& Texts, const QWidget* Widget) {
    // A child widget's windowTitle is not shown to the user, so titles are read from real windows.
    if (Widget->isWindow())
        Add(Texts, Widget, "windowTitle", Widget->windowTitle());
    Add(Texts, Widget, "toolTip", Widget->toolTip());
    Add(Texts, Widget, "accessibleName", Widget->accessibleName());
    Add(Texts, Widget, "accessibleDescription", Widget->accessibleDescription());
    if (const auto* Button = qobject_cast<const QAbstractButton*>(Widget))
        Add(Texts, Widget, "text", Button->text());
    if (const auto* Label = qobject_cast<const QLabel*>(Widget))
        Add(Texts, Widget, "text", Label->text());
    if (const auto* Group = qobject_cast<const QGroupBox*>(Widget))
        Add(Texts, Widget, "title", Group->title());
    if (const auto* Edit = qobject_cast<const QLineEdit*>(Widget)) {
        Add(Texts, Widget, "text", Edit->text());
        Add(Texts, Widget, "placeholderText", Edit->placeholderText());
    }
    if (const auto* Spin = qobject_cast<const QAbstractSpinBox*>(Widget))
        Add(Texts, Widget, "specialValueText", Spin->specialValueText());
    // Reads the whole list, not just the current item, since a user sees the others on opening the
    // box.
    if (const auto* Box = qobject_cast<const QComboBox*>(Widget))
        for (int Index = 0; Index < Box->count(); ++Index)
            Add(Texts, Widget, "item", Box->itemText(Index));
    // A view may have no model yet; the check keeps columnCount from being called on null.
    if (const auto* View = qobject_cast<const QAbstractItemView*>(Widget); View && View->model())
        for (int Column = 0; Column < View->model()->columnCount(); ++Column)
            Add(Texts, Widget, "heading",
                View->model()->headerData(Column, Qt::Horizontal).toString());
}

// What a user reads in a window and everything under it, in a fixed order.
std::vector<TShownText> ShownTexts(const QWidget* Root) {
    std::vector<TShownText> Texts;
    AddWidget(Texts, Root);
    // findChildren searches the whole tree below Root, so nested widgets need no recursion here.
    for (const QWidget* Widget : Root->findChildren<QWidget*>())
        AddWidget(Texts, Widget);
    for (const QAction* Action : Root->findChildren<QAction*>()) {
        Add(Texts, Action, "text", Action->text());
        Add(Texts, Action, "toolTip", Action->toolTip());
    }
    // The axis labels are drawn by the plot and are not widgets, so the searches above can't find
    // them.
    if (const auto* Plot = qobject_cast<const TfrmPlot*>(Root)) {
        Add(Texts, Plot, "xAxis", Plot->Plot->xAxis->label());
        Add(Texts, Plot, "yAxis", Plot->Plot->yAxis->label());
    }
    return Texts;
}

// GoogleTest finds this by argument lookup in the type's own namespace, and then prints readable
// texts when a comparison of collections fails.
void PrintTo(const TShownText& Shown, std::ostream* Out) {
    *Out << (Shown.Where + QStringLiteral(": ") + Shown.Text).toStdString();
}

// Where the texts of Shown stand that Other lacks.
QStringList Missing(const std::vector<TShownText>& Shown, const std::vector<TShownText>& Other) {
    // Compares by place, not by text, because the wording differs between the languages. Each
    // match uses up one entry of Others, so repeats are counted: three "box.item" against two
    // leaves the third one reported.
    QStringList Wheres;
    QStringList Others;
    for (const TShownText& Text : Other)
        Others << Text.Where;
    for (const TShownText& Text : Shown)
        if (!Others.removeOne(Text.Where))
            Wheres << Text.Where + QStringLiteral(": ") + Text.Text;
    return Wheres;
}

// Returns the place along with the text, so that a failing test names the control that still lacks
// a translation.
QStringList Chinese(const std::vector<TShownText>& Texts) {
    QStringList Found;
    for (const TShownText& Shown : Texts)
        if (HasCjk(Shown.Text))
            Found << Shown.Where + QStringLiteral(": ") + Shown.Text;
    return Found;
}

// Words Qt's file dialog shows, as a user reads them.
QStringList DialogWords() {
    QFileDialog Dialog(nullptr, QString(), QDir::tempPath());
    // A native dialog belongs to the platform and has no Qt labels or buttons to read; this makes
    // Qt build its own, with its own translated words.
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList Words;
    for (const QLabel* Label : Dialog.findChildren<QLabel*>())
        Words << Label->text();
    for (const QPushButton* Button : Dialog.findChildren<QPushButton*>())
        Words << Button->text();
    return Words;
}

// Collects texts from the four windows together. OpenEveryWindow has to run before Windows or
// EveryShownText, because the three clicks are what open the traffic, send-list and plot windows
// whose pointers are read there.
class LanguageTest : public TWindowTest {
protected:
    // The main window with the traffic, send-list and plot windows open, each with a text made
    // from its state (the send list's status line).
    void OpenEveryWindow() {
        Run(&TfrmMain::btnTrafficClick);
        Run(&TfrmMain::btnSendListClick);
        Run(&TfrmMain::btnPlotClick);
        // The tests read properties, not pixels, so painting is switched off; the texts still
        // change as usual.
        for (QWidget* Shown : Windows())
            Shown->setUpdatesEnabled(false);
        Window->frmSendList->btnRun->click(); // an empty list: "没有选用的条目"
        Window->PlotWindow()->Draw();         // its status line and axis, before any timer
        QCoreApplication::processEvents();
    }
    // The fixed order matters: collections made before and after a change of language are compared
    // element by element.
    std::vector<QWidget*> Windows() const {
        return {Window.get(), Window->TrafficWindow(), Window->frmSendList, Window->PlotWindow()};
    }
    std::vector<TShownText> EveryShownText() const {
        std::vector<TShownText> All;
        for (const QWidget* Shown : Windows()) {
            const std::vector<TShownText> Texts = ShownTexts(Shown);
            All.insert(All.end(), Texts.begin(), Texts.end());
        }
        return All;
    }
    void Choose(TLanguage Language) {
        Window->ChooseLanguage(Language);
        QCoreApplication::processEvents(); // the windows hear the change of language
    }
    std::string ConfigLanguage() const {
        // The fallback "(none)" tells a missing key from one that was written with an empty value.
        return TIniFile(ConfigPath).ReadString("Interface", "Language", "(none)");
    }
};

} // namespace

// Goes from Chinese to English and back with all four windows open, so texts that were made from
// state before the change are tested as well as fixed captions.
TEST_F(LanguageTest, EnglishShowsNoChineseAndChineseComesBackAsItWas) {
    TPtyDevice Device;
    WriteConfig(Device.SlavePath());
    StartWindow();
    OpenEveryWindow();
    const std::vector<TShownText> Before = EveryShownText();
    // Without any Chinese at the start, the check for leftovers in English would pass without
    // proving anything.
    ASSERT_FALSE(Chinese(Before).isEmpty());
    // Asserted first, so that a catalogue that won't load is reported as such and not as a long
    // list of untranslated texts. Before is gathered ahead of this call and so holds the Chinese
    // texts.
    ASSERT_TRUE(ApplyLanguage(TLanguage::English)) << "the English catalogue is built in";

    Choose(TLanguage::English);
    const std::vector<TShownText> English = EveryShownText();
    // Equal counts mean that no text vanished or appeared with the change. On failure the two
    // lists show the surplus on either side.
    EXPECT_EQ(English.size(), Before.size())
        << Missing(English, Before).join('\n').toStdString() << "\n--\n"
        << Missing(Before, English).join('\n').toStdString();
    const QStringList Untranslated = Chinese(English);
    EXPECT_TRUE(Untranslated.isEmpty()) << Untranslated.join('\n').toStdString();
    EXPECT_EQ(Utf8(Window->btnOpen->text()), "Close");
    // This button shows both names in either language and is left out of the collection, so it is
    // checked here.
    EXPECT_EQ(Utf8(Window->btnLanguage->text()), "语言 / Language");
    EXPECT_TRUE(Window->mniEnglish->isChecked());

    Choose(TLanguage::Chinese);
    EXPECT_EQ(EveryShownText(), Before);
    EXPECT_TRUE(Window->mniChinese->isChecked());
}

TEST_F(LanguageTest, TheOpenButtonStillOpensAndClosesInEnglish) {
    TPtyDevice Device;
    WriteConfig(Device.SlavePath());
    StartWindow();
    Choose(TLanguage::English);
    // "Close" straight after the start shows that the window has opened the port of the test
    // device; the first click below therefore closes it.
    EXPECT_EQ(Utf8(Window->btnOpen->text()), "Close");
    Window->btnOpen->click();
    EXPECT_EQ(Utf8(Window->btnOpen->text()), "Open");
    EXPECT_EQ(Panel(0), "Port closed");
    Window->btnOpen->click();
    EXPECT_EQ(Utf8(Window->btnOpen->text()), "Close");
    EXPECT_EQ(Panel(0), Device.SlavePath() + " port opened") << Panel(0);
    Choose(TLanguage::Chinese);
    // No click comes between this and the English text above: the panel's message is made again
    // from the port's state, not just looked up when the port opens.
    EXPECT_EQ(Panel(0), Device.SlavePath() + "串口已打开");
    EXPECT_EQ(Panel(1), "接收字节数：0");
}

TEST_F(LanguageTest, QtOwnTextsFollowTheLanguage) {
    WriteConfig(Path("no-such-port"));
    StartWindow();
    const QStringList ChineseWords = DialogWords();
    EXPECT_TRUE(std::any_of(ChineseWords.begin(), ChineseWords.end(), HasCjk))
        << ChineseWords.join('|').toStdString();
    // A second sign that the dialog is translated: some Chinese word alone would still allow an
    // English Cancel button.
    EXPECT_FALSE(ChineseWords.contains(QStringLiteral("Cancel")));
    Choose(TLanguage::English);
    const QStringList EnglishWords = DialogWords();
    EXPECT_FALSE(std::any_of(EnglishWords.begin(), EnglishWords.end(), HasCjk))
        << EnglishWords.join('|').toStdString();
    EXPECT_TRUE(EnglishWords.contains(QStringLiteral("Cancel")));
}

TEST_F(LanguageTest, TheMenuChoiceIsSavedAndTheCommandLineOneIsNot) {
    WriteConfig(Path("no-such-port"));
    StartWindow();
    EXPECT_TRUE(Window->mniChinese->isChecked()) << "Chinese without a saved choice";
    CloseWindow();
    // The default must not be written as if chosen, so the key stays absent after a run without a
    // choice.
    EXPECT_EQ(ConfigLanguage(), "(none)") << "nothing chosen, nothing written";

    StartWindow();
    Choose(TLanguage::English);
    CloseWindow();
    EXPECT_EQ(ConfigLanguage(), "en");

    StartWindow();
    // A new window takes the saved "en" by itself; nothing in this run has called Choose.
    EXPECT_EQ(CurrentLanguage(), TLanguage::English);
    EXPECT_TRUE(Window->mniEnglish->isChecked());
    EXPECT_EQ(Utf8(Window->btnSend->text()), "Send");
    // Overrides the saved choice for this run, as the button text shows, while the file must still
    // hold "en" after closing.
    Window->LanguageAtStart(TLanguage::Chinese); // --lang zh_CN
    EXPECT_EQ(Utf8(Window->btnSend->text()), "发送");
    CloseWindow();
    EXPECT_EQ(ConfigLanguage(), "en") << "--lang holds for one run";

    // Written between two runs, after the window has closed and before the next one starts and
    // reads it.
    TIniFile(ConfigPath).WriteString("Interface", "Language", "fr");
    StartWindow();
    EXPECT_EQ(CurrentLanguage(), TLanguage::Chinese) << "an unknown value gives Chinese";
}

TEST_F(LanguageTest, FilesKeepTheirChineseWordsInEnglish) {
    TPtyDevice Device;
    WriteConfig(Device.SlavePath());
    StartWindow();
    Choose(TLanguage::English);
    Run(&TfrmMain::btnTrafficClick);
    TfrmTraffic& Traffic = *Window->TrafficWindow();
    Traffic.setUpdatesEnabled(false);
    Window->btnOpen->click(); // closed and opened again: two rows of the record
    Window->btnOpen->click();
    // Sync runs ahead of each count, so the model takes in new frames on every poll; the comma
    // leaves the count as the lambda's result.
    ASSERT_TRUE(PumpUntil([&] { return Traffic.Model->Sync(), Traffic.Model->rowCount() >= 2; }));
    // The port was closed and then opened, so the newest row is the one that records the opening.
    const int Row = Traffic.Model->rowCount() - 1;
    const TTrafficFrame* Opened = Traffic.Model->Frame(Row);
    ASSERT_NE(Opened, nullptr);
    // The table shows the row in English; the log, the copy and the export write it as ever.
    const QString Shown = Traffic.Model->index(Row, TTrafficModel::ColNote).data().toString();
    EXPECT_TRUE(Shown.contains(QStringLiteral("port opened"))) << Utf8(Shown);
    EXPECT_FALSE(HasCjk(Shown)) << Utf8(Shown);
    // Made from the same frame whose note the table has just shown in English, so the wording is
    // chosen on output and not stored in the record.
    EXPECT_NE(LogLine(*Opened, false).find("串口已打开"), std::string::npos);
    EXPECT_EQ(CsvHeading(), "时间,间隔(ms),方向,长度,十六进制,字符,说明\r\n");
    // The table's counterpart of the direction column, which the CSV heading above still calls
    // "方向".
    EXPECT_EQ(Utf8(Traffic.Model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString()),
              "Dir");
    CloseWindow();
    const std::string Config = ReadFile(ConfigPath);
    EXPECT_NE(Config.find("[Param]"), std::string::npos);
    EXPECT_NE(Config.find("Language=en"), std::string::npos);
}

TEST_F(LanguageTest, ThePlotsCsvKeepsItsChineseHeadingsInEnglish) {
    WriteConfig(Path("no-such-port"));
    StartWindow();
    Choose(TLanguage::English);
    TWaveStore Store(1000);
    // One sample with two values, which gives the heading its two numbered channels.
    const double Values[] = {1.5, 2};
    Store.Add(0, Values, 2);
    std::ostringstream Csv;
    WriteWaveCsv(Store, Csv);
    EXPECT_EQ(Csv.str().substr(0, Csv.str().find('\n')), "时间(s),通道 1,通道 2");
}

// An unknown or empty language never stops the start: the action stays Run, Chinese is used and a
// warning is given.
TEST(LanguageCommandLine, LangHoldsForOneRunAndAnUnknownOneGivesChineseWithAWarning) {
    struct TCase {
        QStringList Arguments;
        // Empty when --lang is absent, which differs from asking for Chinese: the saved choice can
        // then apply.
        std::optional<TLanguage> Language;
        bool Warns;
    };
    const TCase Cases[] = {
        {{}, std::nullopt, false},
        {{"--lang", "en"}, TLanguage::English, false},
        {{"--lang=zh_CN"}, TLanguage::Chinese, false},
        {{"--lang", "de"}, TLanguage::Chinese, true},
        {{"--lang", ""}, TLanguage::Chinese, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Arguments.join(' ').toStdString());
        const TCommandLine Line = ParseCommandLine(QStringList{"velmora"} + Case.Arguments);
        EXPECT_EQ(Line.Action, TCommandLineAction::Run);
        EXPECT_EQ(Line.Language, Case.Language);
        EXPECT_EQ(!Line.Warning.isEmpty(), Case.Warns) << Line.Warning.toStdString();
        if (Case.Warns) {
            EXPECT_TRUE(Line.Warning.endsWith('\n'));
        }
    }
    EXPECT_TRUE(ParseCommandLine({"velmora", "--help"}).Text.contains("--lang <language>"));
}

// Two different captions of the main window's groups and check boxes stay two in English: a
// user told "tick Auto send in Timed send" must find one control, not two called the same.
TEST_F(LanguageTest, DifferentCaptionsOfTheMainWindowStayDifferentInEnglish) {
    TPtyDevice Device;
    WriteConfig(Device.SlavePath());
    StartWindow();
    // Takes the group titles, and the texts of objects named chk..., which includes a check box's
    // tooltip as well as its caption. Used for both languages, so equal positions mean the same
    // control.
    auto Captions = [this] {
        std::vector<TShownText> Found;
        for (const TShownText& Shown : ShownTexts(Window.get()))
            if (Shown.Where.startsWith(QLatin1String("chk")) ||
                Shown.Where.endsWith(QLatin1String(".title")))
                Found.push_back(Shown);
        return Found;
    };
    // This local name hides the function Chinese for the rest of the test.
    const std::vector<TShownText> Chinese = Captions();
    ASSERT_TRUE(ApplyLanguage(TLanguage::English));
    Choose(TLanguage::English);
    const std::vector<TShownText> English = Captions();
    // Has to stop the test on failure, as the loops below use one index for both collections.
    ASSERT_EQ(English.size(), Chinese.size());
    // Visits each pair once: four captions give six pairs. Captions that are already the same in
    // Chinese may share their English.
    for (size_t A = 0; A < English.size(); ++A)
        for (size_t B = A + 1; B < English.size(); ++B) {
            if (Chinese[A].Text != Chinese[B].Text) {
                EXPECT_NE(English[A].Text, English[B].Text)
                    << Chinese[A].Where.toStdString() << " and " << Chinese[B].Where.toStdString();
            }
        }
    // The group is reached through the check box inside it, so this also holds the two controls
    // named in the user's instructions together.
    const auto* AutoGroup = qobject_cast<const QGroupBox*>(Window->chkAutoSend->parentWidget());
    ASSERT_NE(AutoGroup, nullptr);
    EXPECT_EQ(Utf8(AutoGroup->title()), "Timed send");
}
