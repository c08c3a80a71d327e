#pragma once
// The file dialogs of the tables' "导入..." and "导出..." (CSV files, or any file).

#include <QString>

class QWidget;

QString ChooseCsvToOpen(QWidget* Owner, const QString& Title);
QString ChooseCsvToSave(QWidget* Owner, const QString& Title);
