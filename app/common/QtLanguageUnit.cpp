/*
 * Finds Qt's Chinese catalogue by locale and prefix and installs it for the whole application.
 */
#include "QtLanguageUnit.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString QtCatalogueFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QTranslator* InstallQtChineseTexts() {
    auto* Translator = new QTranslator(QCoreApplication::instance());
    if (!Translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QtCatalogueFolder())) {
        // Deleted at once, or the failed translator would stay with its parent until the
        // application ends.
        delete Translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(Translator);
    return Translator;
}
