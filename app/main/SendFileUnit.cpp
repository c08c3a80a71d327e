/*
 * Reads a text file whole and returns it as a QString with plain line feeds, and rewrites the
 * browse filter into the form QFileDialog takes.
 */
#include "SendFileUnit.h"

#include "CodePageUnit.h"
#include "SysUtilsUnit.h"

#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

const char* const SendFileFilterSource = QT_TRANSLATE_NOOP(
    "TfrmMain", "文本类型|*.txt|全部支持类型|*.txt;*.c;*.pas;*.cpp;*.ini;*.log;*.html;*.htm;*.xml");
const QString SendFileFilter = QString::fromUtf8(SendFileFilterSource);

QString ToQtFileFilter(const QString& Filter) {
    const QStringList Parts = Filter.split('|');
    QStringList Choices;
    // A caption at the end without patterns is dropped. "a|*.c;*.h" becomes "a (*.c *.h)".
    for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
        QString Patterns = Parts[I + 1];
        Patterns.replace(';', ' ');
        Choices << Parts[I] + QStringLiteral(" (") + Patterns + ')';
    }
    return Choices.join(QStringLiteral(";;"));
}

QString LoadSendFileText(const QString& FileName) {
    const std::string Path = FileName.toStdString();
    // Cleared so that an earlier call's error is not reported as the reason; ENOENT stands in when
    // the open sets none.
    errno = 0;
    std::ifstream File(Path, std::ios::binary);
    if (!File) {
        const int Error = errno != 0 ? errno : ENOENT;
        throw Exception(Utf8ToGbk("Cannot open file \"" + Path + "\". " + std::strerror(Error)));
    }
    const std::string Bytes{std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
    if (File.bad())
        throw Exception(Utf8ToGbk("Cannot read file \"" + Path + "\". " + std::strerror(EIO)));
    QString Text = QString::fromStdString(FileTextToUtf8(Bytes));
    // Pairs go first: otherwise each CR LF would turn into two line feeds.
    Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text.replace('\r', '\n');
    return Text;
}
