#pragma once
// The window "脚本": an editor for a Lua script (open and save .lua files), "运行" and "停止",
// and an output pane with what the script prints and how it ended; an error's line is marked
// in the editor. The script runs on the main window's port, and only when "运行" is clicked or
// the command line asked for it.

#include "ScriptEngineUnit.h"
#include "ScriptWindowPortUnit.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TfrmMain;

class TfrmScript : public QWidget {
    Q_OBJECT

public:
    static constexpr int MostOutputLines = 10000;

    // Window and Recorder must outlive this window.
    TfrmScript(TfrmMain& Window, TTrafficRecorder& Recorder, QWidget* Parent = nullptr);
    ~TfrmScript() override;

    // Handlers.
    void btnOpenFileClick(QObject* Sender);
    void btnSaveFileClick(QObject* Sender);
    void btnRunClick(QObject* Sender);
    void btnStopClick(QObject* Sender);

    // Loads FileName into the editor (not run); a failure shows in the output pane. False then.
    bool LoadFile(const QString& FileName);
    // The editor's file; empty for a script not yet saved.
    const QString& FileName() const { return FFileName; }
    // args[1]... of the runs of the editor's file, until another is opened.
    void SetArgs(const QStringList& Args) { FArgs = Args; }
    TScriptEngine& Engine() { return FEngine; }

    // The file dialogs: the chosen path, empty when cancelled. Tests replace them.
    std::function<QString(QWidget* Owner)> ChooseOpenFile;
    std::function<QString(QWidget* Owner)> ChooseSaveFile;

    // Controls, each also named by its objectName.
    QPushButton* btnOpenFile;
    QPushButton* btnSaveFile;
    QPushButton* btnRun;
    QPushButton* btnStop;
    QLabel* lblFile;
    QPlainTextEdit* edtScript;
    QPlainTextEdit* mmoOutput;
    QLabel* lblState;

protected:
    void changeEvent(QEvent* Event) override;

private:
    void ScriptEnded(const TScriptEnd& End);
    void ShowRunning(bool Running);
    void ShowFileName();
    void MarkLine(int Line);
    void Output(const QString& Text);

    TScriptWindowPort FPort;
    TScriptEngine FEngine;
    QString FFileName;
    QStringList FArgs;
};
