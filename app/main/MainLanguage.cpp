// The interface's language in the main window: the toolbar's menu "语言 / Language", the
// [Interface] section of Config.ini, and the texts made from the window's state, made again
// after a change.

#include "MainUnit.h"

#include "LanguageUnit.h"
#include "PlotWindowUnit.h"
#include "SendListUnit.h"
#include "TrafficWindowUnit.h"

#include "CodePageUnit.h"
#include "ErrorBoxUnit.h"
#include "StatusTextUnit.h"
#include "SysParametersUnit.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr int LanguageButtonHeight = 44;
constexpr int LanguageButtonWidth = 73;

} // namespace

// The button's caption and the language names stand in both languages, so that a user who
// reads only one of them finds the way back.
void TfrmMain::BuildLanguageButton() {
    btnLanguage = new QToolButton(ToolBar1);
    btnLanguage->setObjectName(QStringLiteral("btnLanguage"));
    btnLanguage->setText(QStringLiteral("语言 / Language"));
    btnLanguage->setIcon(
        QIcon::fromTheme(QStringLiteral("preferences-desktop-locale"),
                         QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView)));
    btnLanguage->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnLanguage->setAutoRaise(true);
    btnLanguage->setMinimumWidth(LanguageButtonWidth);
    btnLanguage->setFixedHeight(LanguageButtonHeight);
    btnLanguage->setPopupMode(QToolButton::InstantPopup);
    auto* Menu = new QMenu(btnLanguage);
    Menu->setObjectName(QStringLiteral("pmLanguage"));
    auto* Group = new QActionGroup(Menu);
    mniChinese = Menu->addAction(QStringLiteral("中文"));
    mniChinese->setObjectName(QStringLiteral("mniChinese"));
    mniEnglish = Menu->addAction(QStringLiteral("English"));
    mniEnglish->setObjectName(QStringLiteral("mniEnglish"));
    for (QAction* Action : {mniChinese, mniEnglish}) {
        Action->setCheckable(true);
        Group->addAction(Action);
    }
    mniChinese->setChecked(true);
    btnLanguage->setMenu(Menu);
    ToolBar1->addWidget(btnLanguage);
    connect(mniChinese, &QAction::triggered, this,
            [this] { RunGuarded([this] { ChooseLanguage(TLanguage::Chinese); }); });
    connect(mniEnglish, &QAction::triggered, this,
            [this] { RunGuarded([this] { ChooseLanguage(TLanguage::English); }); });
}

// Instead of the saved language, before the window is shown; the file keeps its own.
void TfrmMain::LanguageAtStart(std::optional<TLanguage> Language) {
    if (Language)
        ShowLanguage(*Language);
}

void TfrmMain::ChooseLanguage(TLanguage Language) {
    FLanguageChosen = true;
    ShowLanguage(Language);
}

void TfrmMain::ShowLanguage(TLanguage Language) {
    ApplyLanguage(Language);
    (Language == TLanguage::English ? mniEnglish : mniChinese)->setChecked(true);
    // The event reaches every window later; this one and those it owns follow at once.
    RetranslateWindow();
}

void TfrmMain::LoadLanguage() {
    ShowLanguage(LoadLanguageSetting(SysParameters->IniFileName()));
}

void TfrmMain::SaveLanguage(bool SaveSettings) {
    if (SaveSettings && FLanguageChosen)
        SaveLanguageSetting(SysParameters->IniFileName(), CurrentLanguage());
}

void TfrmMain::changeEvent(QEvent* Event) {
    QMainWindow::changeEvent(Event);
    if (Event->type() == QEvent::LanguageChange)
        RetranslateWindow();
}

void TfrmMain::ShowPortStateLive(std::function<void()> Show) {
    Show();
    FPortStateAgain = std::move(Show);
}

void TfrmMain::RetranslateWindow() {
    RetranslateKept(this);
    // Wider words widen the toolbar's buttons: the window grows so that all of them show.
    if (const int Needed = ToolBar1->sizeHint().width(); width() < Needed)
        resize(Needed, height());
    FRecvCountCaption = Utf8ToGbk(tr("接收字节数：").toStdString());
    ShowSendCount();
    ShowLampTips();
    SetStatusText(statHint, FRecvCountCaption + std::to_string(RecvCount), 1);
    // A copy: showing the state again replaces the one kept.
    if (std::function<void()> Again = FPortStateAgain)
        ShowPortStateLive(std::move(Again));
    if (FLogPanel >= 0)
        TrafficLogChanged();
    for (QWidget* Window :
         std::initializer_list<QWidget*>{FTrafficWindow.get(), FPlotWindow.get(), frmSendList})
        if (Window != nullptr) {
            QEvent Change(QEvent::LanguageChange);
            QApplication::sendEvent(Window, &Change);
        }
}
