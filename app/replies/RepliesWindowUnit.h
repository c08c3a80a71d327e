#pragma once
// The window "自动应答": the reply rules' table. The rules act whether the window is open or
// not (TReplyEngine, kept by the main window); the window edits them, shows how often each
// acted and why one cannot act, and imports and exports them in the send list's CSV form.
// Every handler raises its failures; Qt calls them through RunGuarded.

#include "ReplyEngineUnit.h"

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QTableView;
class TRepliesModel;

class TfrmReplies : public QWidget {
    Q_OBJECT

public:
    // Engine must outlive the window.
    TfrmReplies(TReplyEngine& Engine, QWidget* Parent);

    // Shows Text (GBK) in the status line, such as why the kept rules could not be read.
    void ShowStatus(const std::string& Text);
    // The engine's counts or its last failure changed.
    void EngineChanged();

    void btnAddClick(QObject* Sender);
    void btnDeleteClick(QObject* Sender);
    void btnUpClick(QObject* Sender);
    void btnDownClick(QObject* Sender);
    void btnImportClick(QObject* Sender);
    void btnExportClick(QObject* Sender);
    void btnZeroClick(QObject* Sender);

    // The file dialogs of "导入..." and "导出...": the chosen path, empty when cancelled. Tests
    // replace them.
    std::function<QString(QWidget* Owner)> ChooseImportFile;
    std::function<QString(QWidget* Owner)> ChooseExportFile;

    // Controls, each also named by its objectName.
    QTableView* tblRules;
    TRepliesModel* Model;
    QPushButton* btnAdd;
    QPushButton* btnDelete;
    QPushButton* btnUp;
    QPushButton* btnDown;
    QPushButton* btnImport;
    QPushButton* btnExport;
    QPushButton* btnZero;
    QLabel* lblStatus;

protected:
    void changeEvent(QEvent* Event) override;

private:
    void BuildControls();
    void ConnectHandlers();
    int CurrentRow() const;
    void SelectRow(int Row);
    void UpdateButtons();
    // The status line: the current rule's error, else the engine's last failure, else Text.
    void ShowCurrentStatus();

    TReplyEngine& FEngine;
    std::string FStatus; // GBK, set by ShowStatus
};
