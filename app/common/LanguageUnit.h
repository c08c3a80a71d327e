#pragma once
// The interface's language: Chinese, the texts as written, or English from the program's own
// catalogue. Qt's own texts (file dialogs, the buttons Qt makes) follow it: qtbase's Chinese
// catalogue is loaded for Chinese only.
//
// A text that a window sets once and that must follow a change of language is set through
// SetKeptText: its source stays on the object, and RetranslateKept sets every such text of a
// window again when the window hears QEvent::LanguageChange. Texts made from the window's state
// (status lines, counters) are made again by the window itself.

#include <QString>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QObject;

enum class TLanguage { Chinese, English };

// "zh_CN" or "en", as Config.ini and --lang write them.
QString LanguageCode(TLanguage Language);
// The language of a code; nullopt for any other text.
std::optional<TLanguage> LanguageFromCode(const QString& Code);

// Installs the catalogues of Language and removes the others; every window then gets a
// QEvent::LanguageChange. False when a catalogue was not found (the texts then stay as written).
bool ApplyLanguage(TLanguage Language);
// The language last applied; Chinese before any.
TLanguage CurrentLanguage();
// Removes every catalogue ApplyLanguage installed: Qt's and the program's texts as written.
void RemoveLanguageCatalogues();

// [Interface] Language of Config.ini: Chinese when missing or not a known code.
TLanguage LoadLanguageSetting(const std::string& IniFileName);
// Writes [Interface] Language. Raises Exception as the other sections' saving does.
void SaveLanguageSetting(const std::string& IniFileName, TLanguage Language);

// Sets Property of Target to the translation of Source in Context's class (its tr()) followed by
// After (a value, a name: not translated), and keeps both on Target for RetranslateKept.
void SetKeptText(QObject* Target, const char* Property, const QObject* Context, const char* Source,
                 const QString& After = QString());
// Sets Property to Text, which no change of language touches.
void SetFixedText(QObject* Target, const char* Property, const QString& Text);
// The source of Property's kept text; empty when none is kept.
QString KeptSource(const QObject* Target, const char* Property);
// Sets the items of Box likewise; the chosen position stays.
void SetKeptItems(QComboBox* Box, const QObject* Context, const std::vector<const char*>& Sources);
// Sets again every kept text of Root and of the objects under it.
void RetranslateKept(QObject* Root);
