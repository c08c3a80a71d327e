/*
 * Runs sz or rz as a child process and carries bytes between its pipes and the transfer engine.
 * Input feeds the child, ReadOutput emits what it writes for the line, and ReadErrors turns its
 * messages into progress. When the child exits, Ended settles the result, and for a receive
 * MoveReceived first brings the files out of the working folder. Cancel settles the result itself
 * and then kills the child, so the exit that follows changes nothing.
 */
#include "LrzszRunnerUnit.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdio.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

TLrzszRunner::TLrzszRunner(bool Send, QStringList Files, QString Folder, QObject* Parent)
    : QObject(Parent), FSend(Send), FFiles(std::move(Files)), FFolder(std::move(Folder)) {}

TLrzszRunner::~TLrzszRunner() {
    if (FProcess != nullptr && FProcess->state() != QProcess::NotRunning) {
        // The signals are cut first, so that the kill does not call back into an object being
        // destroyed. The wait gives the child time to go before its folder is removed.
        FProcess->disconnect();
        FProcess->kill();
        FProcess->waitForFinished(2000);
    }
    // What rz left of a failed or cancelled transfer goes with its folder.
    if (!FWorkDir.isEmpty())
        QDir(FWorkDir).removeRecursively();
}

QString& TLrzszRunner::ProgramDir() {
    // The one shared value is returned by reference, so an assignment through it holds for later
    // calls of Available and Start.
    static QString Dir = QStringLiteral("/usr/bin");
    return Dir;
}

bool TLrzszRunner::Available(QString* Why) {
    // Both programs must be there, whichever direction is wanted. Why receives the full path and
    // is left untouched on success.
    for (const char* Name : {"/sz", "/rz"}) {
        const QString Program = ProgramDir() + QString::fromLatin1(Name);
        if (!QFileInfo(Program).isExecutable()) {
            if (Why != nullptr)
                *Why = Program;
            return false;
        }
    }
    return true;
}

void TLrzszRunner::Start(TMs /*Now*/) {
    FProcess = new QProcess(this);
    QStringList Arguments;
    // -b binary; -vv progress on standard error. rz never overwrites (it renames nothing, it
    // refuses), and is restricted to its folder: a name that climbs out is cut to its last part.
    Arguments << QStringLiteral("-b") << QStringLiteral("-vv");
    // The "--" ends the options, so a file whose name starts with a dash is still taken as a file.
    if (FSend)
        Arguments << QStringLiteral("--") << FFiles;
    else
        Arguments << QStringLiteral("-R") << QStringLiteral("-p");
    // The folder is made inside the chosen one, which keeps both on one file system; the rename in
    // MoveReceived could not cross to another. mkdtemp writes the final name into the buffer. If
    // it fails, FWorkDir stays empty and the destructor has nothing to remove.
    if (!FSend) {
        char Template[4096];
        std::snprintf(Template, sizeof Template, "%s/.velmora-zmodem-XXXXXX",
                      FFolder.toLocal8Bit().constData());
        if (::mkdtemp(Template) == nullptr) {
            Fail(TTransferFailure::FileError, "无法创建文件");
            return;
        }
        FWorkDir = QString::fromLocal8Bit(Template);
        FProcess->setWorkingDirectory(FWorkDir);
    }
    connect(FProcess, &QProcess::readyReadStandardOutput, this, [this] { ReadOutput(); });
    connect(FProcess, &QProcess::readyReadStandardError, this, [this] { ReadErrors(); });
    connect(FProcess, &QProcess::finished, this, [this](int Code, QProcess::ExitStatus Status) {
        Ended(Code, Status == QProcess::CrashExit);
    });
    // QProcess does not send finished for a program that never started, so that case is brought to
    // Ended here. A crash does send finished and is left to the handler above.
    connect(FProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError Error) {
        if (Error == QProcess::FailedToStart)
            Ended(-1, true);
    });
    FProcess->start(ProgramDir() + (FSend ? QStringLiteral("/sz") : QStringLiteral("/rz")),
                    Arguments);
}

void TLrzszRunner::Input(const uint8_t* Data, size_t Length, TMs /*Now*/) {
    if (FProcess != nullptr && FProcess->state() == QProcess::Running)
        FProcess->write(reinterpret_cast<const char*>(Data), static_cast<qint64>(Length));
}

void TLrzszRunner::ReadOutput() {
    const QByteArray Bytes = FProcess->readAllStandardOutput();
    // After a cancel the child's output is still read but thrown away, so that nothing follows the
    // cancel sequence onto the line.
    if (!FCancelled)
        Emit(reinterpret_cast<const uint8_t*>(Bytes.constData()),
             static_cast<size_t>(Bytes.size()));
    if (OnOutput)
        OnOutput();
}

bool TLrzszRunner::ParseProgress(const QString& Text, int64_t& Done, int64_t& Size, QString& Name) {
    static const QRegularExpression Count(
        QStringLiteral("Bytes (?:Sent|received):\\s*(\\d+)\\s*/\\s*(\\d+)"));
    static const QRegularExpression File(QStringLiteral("(?:Sending|Receiving):?\\s+(\\S+)"));
    // The last match in the text wins, as it is the newest. "Bytes Sent: 1024/ 4096" gives Done
    // 1024 and Size 4096. Without a match the arguments keep their values, and a file name alone
    // does not make the result true.
    bool Found = false;
    auto Counts = Count.globalMatch(Text);
    while (Counts.hasNext()) {
        const auto Match = Counts.next();
        Done = Match.captured(1).toLongLong();
        Size = Match.captured(2).toLongLong();
        Found = true;
    }
    auto Files = File.globalMatch(Text);
    while (Files.hasNext())
        Name = Files.next().captured(1);
    return Found;
}

void TLrzszRunner::ReadErrors() {
    // A message may arrive split over two reads, so new text is added to the kept tail and the
    // whole is parsed again. Ended also takes its failure text from this tail.
    FErrors += QString::fromLocal8Bit(FProcess->readAllStandardError());
    int64_t Done = 0, Size = 0;
    QString Name;
    if (ParseProgress(FErrors, Done, Size, Name)) {
        FProgress.FileDone = Done;
        FProgress.FileSize = Size;
        FProgress.TotalDone =
            Done; // lrzsz counts each file afresh; the bar shows the file under way
    }
    if (!Name.isEmpty())
        FProgress.FileName = Name.toStdString();
    // Only the tail is needed for the next pieces.
    if (FErrors.size() > 4096)
        FErrors = FErrors.right(1024);
    if (OnOutput)
        OnOutput();
}

void TLrzszRunner::Ended(int ExitCode, bool Crashed) {
    // A cancel has already settled the result by the time the killed child reports its exit.
    if (Finished())
        return;
    if (FCancelled)
        Fail(TTransferFailure::Cancelled);
    else if (ExitCode == 0 && !Crashed) {
        FProgress.TotalDone = FProgress.FileDone;
        // The files are moved before success is declared, and a move that fails turns the result
        // into a failure, hence the second check.
        MoveReceived();
        if (!Finished())
            Succeed();
    } else
        Fail(TTransferFailure::ProgramEnded, FErrors.right(200).trimmed().toStdString());
    if (OnOutput)
        OnOutput();
}

void TLrzszRunner::MoveReceived() {
    if (FWorkDir.isEmpty())
        return;
    const QDir Work(FWorkDir);
    // Hidden files are listed too; otherwise a received dot file would be deleted with the working
    // folder.
    for (const QString& Name : Work.entryList(QDir::Files | QDir::Hidden)) {
        const QByteArray From = Work.filePath(Name).toLocal8Bit();
        bool Moved = false;
        // The names tried are "a.bin", "a.bin.1" and so on up to "a.bin.999". RENAME_NOREPLACE
        // makes the check and the move one step, so a file that appears in between is not
        // overwritten. Only a taken name leads to another attempt; other errors end the search.
        // After a failure the remaining files are still moved.
        for (int Attempt = 0; Attempt < 1000 && !Moved; ++Attempt) {
            const QString Target = FFolder + QLatin1Char('/') + Name +
                                   (Attempt == 0 ? QString() : QStringLiteral(".%1").arg(Attempt));
            if (::renameat2(AT_FDCWD, From.constData(), AT_FDCWD, Target.toLocal8Bit().constData(),
                            RENAME_NOREPLACE) == 0) {
                ++FProgress.Files;
                Moved = true;
            } else if (errno != EEXIST) {
                break;
            }
        }
        // A file that found no free name goes with rz's folder: never a success then.
        if (!Moved && !Finished())
            Fail(TTransferFailure::FileError, "无法改名");
    }
}

void TLrzszRunner::Cancel(TMs /*Now*/) {
    if (Finished())
        return;
    // The order matters: the flag stops further child output, clearing drops what was waiting so
    // that the cancel sequence goes first, and the result is settled before the kill brings Ended.
    FCancelled = true;
    FOutput.clear();
    auto Sequence = CancelSequence();
    Emit(Sequence.data(), Sequence.size());
    Fail(TTransferFailure::Cancelled);
    if (FProcess != nullptr)
        FProcess->kill(); // its own cancel would go to the pipe; ours went to the line
}
