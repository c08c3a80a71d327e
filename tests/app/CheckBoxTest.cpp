// Every check box of every window acts on its state, however the state changed. A screen reader
// ticks a box through its accessibility action "Toggle", which calls toggle(): that emits
// toggled() and no clicked(), as the space key's path does not either when a program ticks it.
// Ticked that way, each box does what a click does.

#include "CodePageUnit.h"
#include "CommUnit.h"
#include "MeterUnit.h"
#include "SendListModelUnit.h"
#include "SendListUnit.h"
#include "TrafficRecorderUnit.h"
#include "TrafficWindowUnit.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <map>
#include <set>

namespace {

class CheckBoxTest : public TWindowTest {
protected:
    void SetUp() override {
        TWindowTest::SetUp();
        WriteConfig("/dev/velmora-no-port");
        StartWindow();
        Run(&TfrmMain::btnTrafficClick);
        Traffic = Window->TrafficWindow();
        ASSERT_NE(Traffic, nullptr);
        Traffic->setUpdatesEnabled(false);
        Traffic->ChooseLogFile = [this](QWidget*) { return QString::fromStdString(LogPath()); };
        Window->btnSendList->click();
        List = Window->frmSendList;
        ASSERT_NE(List, nullptr);
        List->setUpdatesEnabled(false);
    }
    // The port object the window drives; it keeps the lines it is given while closed.
    TComm* Port() const { return Window->Meter != nullptr ? Window->Meter->Comm() : nullptr; }
    std::string LogPath() const { return Path("traffic.log"); }

    TfrmTraffic* Traffic = nullptr;
    TfrmSendList* List = nullptr;
};

// Ticks or clears Box as a screen reader does.
void ToggleAsAssistiveTool(QCheckBox* Box) {
    QAccessibleInterface* Face = QAccessible::queryAccessibleInterface(Box);
    ASSERT_NE(Face, nullptr);
    QAccessibleActionInterface* Actions = Face->actionInterface();
    ASSERT_NE(Actions, nullptr);
    ASSERT_TRUE(Actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    Actions->doAction(QAccessibleActionInterface::toggleAction());
}

TEST_F(CheckBoxTest, EveryCheckBoxActsWhenTickedThroughItsAccessibilityAction) {
    // What shows that a box acted, ticked (true) and cleared again (false).
    using TActed = std::function<bool(bool Ticked)>;
    const std::map<QCheckBox*, TActed> Cases = {
        {Window->chkAutoSend,
         [&](bool Ticked) { return Window->tmrAutoSend->isActive() == Ticked; }},
        {Window->chkWithSpace,
         [&](bool Ticked) {
             Window->RecvText.clear();
             Notify("\x01\x02");
             return Window->RecvText == (Ticked ? "01 02 " : "0102");
         }},
        {Traffic->chkModbus,
         [&](bool Ticked) {
             return TrafficRecorder->Modbus() == Ticked && Traffic->spnGap->isEnabled() != Ticked;
         }},
        {Traffic->chkLog,
         [&](bool Ticked) {
             // Ticked: the file is asked for and the log starts; cleared: the log has ended.
             if (Ticked)
                 return Exists(LogPath());
             TrafficRecorder->Event("after-cleared", TCommTime::Now());
             return ReadFile(LogPath()).find(" after-cleared\n") == std::string::npos;
         }},
        {Window->chkDTR,
         [&](bool Ticked) {
             return Port() != nullptr && Port()->DtrControl() == (Ticked ? TDtrControl::DtrEnable
                                                                         : TDtrControl::DtrDisable);
         }},
        {Window->chkRTS,
         [&](bool Ticked) {
             return Port() != nullptr && Port()->RtsControl() == (Ticked ? TRtsControl::RtsEnable
                                                                         : TRtsControl::RtsDisable);
         }},
        {Window->chkRS485,
         [&](bool Ticked) { return Port() != nullptr && Port()->Rs485() == Ticked; }},
        {List->chkLoop, [&](bool Ticked) { return List->spnRounds->isEnabled() == Ticked; }},
        {List->chkWaitAnswer,
         [&](bool Ticked) {
             TSendItem Pause;
             Pause.Selected = true;
             Pause.Delay = 60000;
             List->SetItems({Pause});
             List->btnRunClick(List->btnRun);
             const bool Waits = List->Sequence().Options().WaitForAnswer;
             List->btnStopClick(List->btnStop);
             return Waits == Ticked;
         }},
    };
    // Every check box of every window has its case.
    std::set<QCheckBox*> All;
    for (QWidget* Owner : std::initializer_list<QWidget*>{Window.get(), Traffic, List}) {
        for (QCheckBox* Box : Owner->findChildren<QCheckBox*>())
            All.insert(Box);
    }
    std::set<QCheckBox*> Covered;
    for (const auto& Case : Cases)
        Covered.insert(Case.first);
    EXPECT_EQ(All, Covered);

    for (const auto& [Box, Acted] : Cases) {
        SCOPED_TRACE(Box->objectName().toStdString());
        for (int Turn = 0; Turn < 2; ++Turn) {
            const bool Ticked = !Box->isChecked();
            ToggleAsAssistiveTool(Box);
            ASSERT_EQ(Box->isChecked(), Ticked);
            EXPECT_TRUE(Acted(Ticked)) << (Ticked ? "ticked" : "cleared");
        }
    }
    EXPECT_TRUE(Errors.isEmpty()) << Utf8(Errors.join(u'\n'));
}

} // namespace
