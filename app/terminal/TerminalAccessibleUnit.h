#pragma once
// What a screen reader finds in the console's screen: a text of the visible rows, one line each
// (blank rows kept, a wide character once, each line's time in front while the times show),
// with the cursor at its place, read through Qt's accessible text interface; text an assistive
// tool inserts is typed into the terminal.

// Installs the console screen's accessibility, once.
void InstallTerminalAccessibility();
