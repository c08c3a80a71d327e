/*
 * Both choosers pass an empty start directory and the same two filters to Qt's static dialogs,
 * which return an empty string on cancel.
 */
#include "CsvDialogUnit.h"

#include <QFileDialog>

namespace {

const QString FileFilter = QStringLiteral("CSV (*.csv);;* (*)");

} // namespace

QString ChooseCsvToOpen(QWidget* Owner, const QString& Title) {
    return QFileDialog::getOpenFileName(Owner, Title, QString(), FileFilter);
}

QString ChooseCsvToSave(QWidget* Owner, const QString& Title) {
    return QFileDialog::getSaveFileName(Owner, Title, QString(), FileFilter);
}
