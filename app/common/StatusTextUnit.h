#pragma once
// Writing to the panels of a status bar. A panel is a QLabel in the bar, named "Panel<index>".

#include <string>

class QLabel;
class QStatusBar;

// Set this dynamic property to true on a bar to put it in simple mode: one message over the
// whole bar (QStatusBar::showMessage) instead of the panels.
inline constexpr const char* SimplePanelProperty = "SimplePanel";

// Width of a panel that SetStatusText has to add.
inline constexpr int DefaultPanelWidth = 50;

// Adds a fixed-width panel at the right of the bar's panels and returns its index.
int AddStatusPanel(QStatusBar* StatusBar, int Width);
// The number of panels.
int StatusPanelCount(const QStatusBar* StatusBar);
// Panel Index itself; null when there is no such panel.
QLabel* StatusPanel(const QStatusBar* StatusBar, int Index);
// The text (GBK) of panel Index; empty when there is no such panel.
std::string StatusPanelText(const QStatusBar* StatusBar, int Index);

// Sets panel Index (from 0) to Text (GBK), first adding panels of DefaultPanelWidth while the
// bar has Index panels or fewer. In simple mode the bar's message becomes Text, whatever Index.
// Raises Exception "List index out of bounds (<Index>)" for a negative Index.
void SetStatusText(QStatusBar* StatusBar, const std::string& Text, int Index);
