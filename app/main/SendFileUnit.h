#pragma once
// Loading a text file into the send box, and the browse dialog's filter.

#include <QString>

// The browse dialog's filter, written as pairs "caption|patterns" joined by "|", with the
// patterns of one caption separated by ";".
extern const QString SendFileFilter;
// Its source text, for the filter in the interface's language.
extern const char* const SendFileFilterSource;

// Turns such a filter into QFileDialog's form: "caption (pattern pattern);;caption (...)".
QString ToQtFileFilter(const QString& Filter);

// The file's text for the send box, with "\n" between lines. A file that is valid UTF-8 (a
// byte-order mark is dropped) is read as UTF-8; any other file is read as code page 936, the
// program's own code page, so that files from either kind of editor load as written. Raises
// Exception "Cannot open file \"<path>\". <reason>" when it cannot be read.
QString LoadSendFileText(const QString& FileName);
