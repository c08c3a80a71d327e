#pragma once
// Qt's own texts (file dialogs, the line edits' context menus, the buttons Qt makes) in the
// interface's language. The window's texts are Chinese, so Qt's are too: without its catalogue
// a file dialog says "Look in:" and "Cancel" inside a Chinese window.

#include <QString>

class QTranslator;

// The folder Qt's catalogues are installed in (Debian's qt6-translations-l10n).
QString QtCatalogueFolder();

// Loads qtbase's Chinese catalogue into the application. Returns the installed translator (owned
// by the application), or null when the catalogue is not there: Qt's texts then stay English and
// the program runs on.
QTranslator* InstallQtChineseTexts();
