#pragma once
// ZMODEM through Debian's lrzsz: sz or rz as a child process whose standard input and output
// are pipes that the program joins to the port (never the port itself: lrzsz drains and
// flushes its terminal at exit, and its last bytes would be lost). Its standard error carries
// its progress. Not a pure engine: it is driven by the child, so it tells its driver of new
// output through OnOutput. Owner thread only (QProcess).
// rz writes into a hidden folder of its own inside the chosen one; once it has ended well, each
// file moves to the chosen folder, under a new name ("name.1") where one of its name exists.

#include "TransferEngineUnit.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

class TLrzszRunner : public QObject, public TTransferEngine {
public:
    // Send: sz with Files; receive: rz into Folder.
    TLrzszRunner(bool Send, QStringList Files, QString Folder, QObject* Parent = nullptr);
    ~TLrzszRunner() override;
    void Start(TMs Now) override;
    void Input(const uint8_t* Data, size_t Length, TMs Now) override;
    void Poll(TMs) override {}
    void Cancel(TMs Now) override;

    // Whether sz and rz are in ProgramDir(); Why names the first one missing.
    static bool Available(QString* Why = nullptr);
    // The folder sz and rz are run from: Debian's /usr/bin, never a search of PATH, so what runs
    // does not depend on the environment; tests point it at a folder of their own.
    static QString& ProgramDir();
    // Progress from a piece of lrzsz's standard error ("Bytes Sent:  1024/ 4096" and the like).
    static bool ParseProgress(const QString& Text, int64_t& Done, int64_t& Size, QString& Name);

    std::function<void()> OnOutput; // new bytes for the line, or the state changed

private:
    void ReadOutput();
    void ReadErrors();
    void Ended(int ExitCode, bool Crashed);

    bool FSend;
    QStringList FFiles;
    QString FFolder;
    void MoveReceived();
    QProcess* FProcess = nullptr;
    QString FWorkDir; // rz's own folder inside FFolder: files appear in FFolder only when whole
    QString FErrors;
    bool FCancelled = false;
};
