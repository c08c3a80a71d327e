// The main window from the keyboard: Tab leaves the receive and send boxes, Alt and a letter
// clicks a button, F5 and Ctrl+Enter send from anywhere in the window.

#include "MainUnit.h"

#include "ErrorBoxUnit.h"
#include "MnemonicUnit.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

void TfrmMain::BuildKeys() {
    // The send box never took a tab typed by hand; Tab and Shift+Tab move on instead.
    mmoRecv->setTabChangesFocus(true);
    mmoSend->setTabChangesFocus(true);
    // Letters of the English captions, none twice: "Clear coUnters", "CHecksum", "BREaK", ...
    GiveMnemonics({{btnZero, 'U'},     {btnClear, 'L'},     {btnClearFile, 'F'}, {btnCheck, 'H'},
                   {btnBmpDraw, 'M'},  {btnTraffic, 'T'},   {btnSendList, 'I'},  {btnPlot, 'P'},
                   {btnTerminal, 'N'}, {btnReplies, 'Y'},   {btnScript, 'C'},    {btnTransfer, 'E'},
                   {btnExit, 'X'},     {btnOpen, 'O'},      {btnSend, 'S'},      {btnBrowser, 'B'},
                   {chkAutoSend, 'A'}, {chkWithSpace, 'W'}, {chkDTR, 'D'},       {chkRTS, 'R'},
                   {btnBreak, 'K'},    {chkRS485, '4'}});
    // As the button does, and also while it is disabled (the Enter key sends then too).
    for (const QKeySequence& Keys :
         {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_Return),
          QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* Shortcut = new QShortcut(Keys, this);
        connect(Shortcut, &QShortcut::activated, this,
                [this] { RunGuarded([this] { btnSendClick(btnSend); }); });
    }
}
