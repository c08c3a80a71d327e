#pragma once
// The send list's window settings, in a section of their own of Config.ini ([SendList]): where
// the window stands, and "循环", "次数" and "等待应答". A file without the section gets none
// unless the window was opened.

#include <QByteArray>

#include <string>

struct TSendListSettings {
    bool Present = false; // the file had the section
    QByteArray Geometry;  // QWidget::saveGeometry
    bool Loop = false;
    int Rounds = 0;
    bool WaitAnswer = false;
};

TSendListSettings LoadSendListSettings(const std::string& IniFileName);
// Raises Exception "Unable to write to <path>" as the other sections' saving does.
void SaveSendListSettings(const std::string& IniFileName, const TSendListSettings& Settings);
