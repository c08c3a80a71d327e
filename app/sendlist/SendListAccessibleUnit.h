#pragma once
// What a screen reader finds in the send list's table. Qt's own table cells offer one action,
// which selects the cell, and do not say that a tick cell can be ticked. Here the cells of "选用"
// and "十六进制" are checkable and toggle their tick, the cells of the "发送" column are buttons
// that send their row (as a click on the cell does), and every cell can take the focus. The
// children are laid out as Qt's own table lays them out (a corner and the column headers, then
// each row behind its row header), since the view names its focused cell by that order.

// Installs the accessibility of the send list's tables, once; a table whose model is a
// TSendListModel gets it when it is first asked for.
void InstallSendListAccessibility();
