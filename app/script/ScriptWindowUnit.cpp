/*
 * Edits a script, runs it and shows what it prints and how it ended. A run hands the editor's
 * text, saved or not, to the engine; printed lines come back through OnPrint to the output box,
 * and the end through OnEnd to ScriptEnded, which restores the buttons, marks the error's line and
 * sets the state text. FFileName is the file behind the editor, set only once a load or save has
 * succeeded. The engine's text is GBK, so it is converted on the way in and out.
 */
#include "ScriptWindowUnit.h"

#include "CodePageUnit.h"
#include "ErrorBoxUnit.h"
#include "LanguageUnit.h"
#include "ScriptRunUnit.h"
#include "SysUtilsUnit.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

const char* const ScriptFilter = QT_TRANSLATE_NOOP("TfrmScript", "Lua 脚本 (*.lua);;全部文件 (*)");

QPushButton* Button(QWidget* Parent, const char* Name, const char* Caption) {
    auto* Made = new QPushButton(Parent);
    Made->setObjectName(QLatin1String(Name));
    SetKeptText(Made, "text", Parent, Caption);
    SetKeptText(Made, "accessibleName", Parent, Caption);
    return Made;
}

} // namespace

TfrmScript::TfrmScript(TfrmMain& Window, TTrafficRecorder& Recorder, QWidget* Parent)
    : QWidget(Parent, Qt::Window), FPort(Window), FEngine(FPort, Recorder, this) {
    setObjectName(QStringLiteral("frmScript"));
    SetKeptText(this, "windowTitle", this, QT_TR_NOOP("脚本"));
    SetKeptText(this, "accessibleName", this, QT_TR_NOOP("脚本"));
    resize(640, 560);

    btnOpenFile = Button(this, "btnOpenFile", QT_TR_NOOP("打开..."));
    btnSaveFile = Button(this, "btnSaveFile", QT_TR_NOOP("保存"));
    btnRun = Button(this, "btnRun", QT_TR_NOOP("运行"));
    btnStop = Button(this, "btnStop", QT_TR_NOOP("停止"));
    lblFile = new QLabel(this);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblFile->setTextFormat(Qt::PlainText);
    auto* Buttons = new QHBoxLayout;
    for (QPushButton* Each : {btnOpenFile, btnSaveFile, btnRun, btnStop})
        Buttons->addWidget(Each);
    Buttons->addWidget(lblFile, 1);

    const QFont Fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    edtScript = new QPlainTextEdit(this);
    edtScript->setObjectName(QStringLiteral("edtScript"));
    SetKeptText(edtScript, "accessibleName", this, QT_TR_NOOP("脚本内容"));
    edtScript->setFont(Fixed);
    edtScript->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoOutput = new QPlainTextEdit(this);
    mmoOutput->setObjectName(QStringLiteral("mmoOutput"));
    SetKeptText(mmoOutput, "accessibleName", this, QT_TR_NOOP("输出"));
    mmoOutput->setFont(Fixed);
    mmoOutput->setReadOnly(true);
    // The oldest lines go once the limit is passed, so endless printing does not grow the box
    // without bound.
    mmoOutput->setMaximumBlockCount(MostOutputLines);
    auto* Split = new QSplitter(Qt::Vertical, this);
    Split->addWidget(edtScript);
    Split->addWidget(mmoOutput);
    Split->setStretchFactor(0, 3);
    Split->setStretchFactor(1, 1);
    lblState = new QLabel(this);
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setTextFormat(Qt::PlainText);

    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Buttons);
    Layout->addWidget(Split, 1);
    Layout->addWidget(lblState);

    // A default only: the handler calls whatever the member holds, so it can be replaced. tr runs
    // at each call and so follows the language.
    ChooseOpenFile = [](QWidget* Owner) {
        return QFileDialog::getOpenFileName(Owner, QString(), QString(), tr(ScriptFilter));
    };
    ChooseSaveFile = [](QWidget* Owner) {
        return QFileDialog::getSaveFileName(Owner, QString(), QString(), tr(ScriptFilter));
    };
    FEngine.OnPrint = [this](const std::string& Line) {
        Output(QString::fromStdString(GbkToUtf8(Line)));
    };
    FEngine.OnEnd = [this](const TScriptEnd& End) { ScriptEnded(End); };
    auto Guard = [this](void (TfrmScript::*Handler)(QObject*), QObject* Sender) {
        return [this, Handler, Sender] { RunGuarded([&] { (this->*Handler)(Sender); }); };
    };
    connect(btnOpenFile, &QPushButton::clicked, this,
            Guard(&TfrmScript::btnOpenFileClick, btnOpenFile));
    connect(btnSaveFile, &QPushButton::clicked, this,
            Guard(&TfrmScript::btnSaveFileClick, btnSaveFile));
    connect(btnRun, &QPushButton::clicked, this, Guard(&TfrmScript::btnRunClick, btnRun));
    connect(btnStop, &QPushButton::clicked, this, Guard(&TfrmScript::btnStopClick, btnStop));
    // lblState is still empty here, so this also sets the first state text.
    ShowRunning(false);
    ShowFileName();
}

TfrmScript::~TfrmScript() {
    // FEngine is a member and outlives this body, while both callbacks hold this; a script ending
    // during the engine's destruction would otherwise call into a window being torn down.
    FEngine.OnEnd = nullptr; // the window is going: nothing to show
    FEngine.OnPrint = nullptr;
}

void TfrmScript::btnOpenFileClick(QObject* /*Sender*/) {
    const QString Chosen = ChooseOpenFile(this);
    // Arguments belong to the script they were given for, so opening another file drops them; a
    // cancelled or failed open keeps them. LoadFile itself leaves FArgs alone.
    if (!Chosen.isEmpty() && LoadFile(Chosen))
        FArgs.clear();
}

bool TfrmScript::LoadFile(const QString& FileName) {
    // The file is read before setPlainText is called, so a failure leaves the editor, the name and
    // the mark as they were. It is reported in the output box and by the false result instead of
    // being thrown.
    try {
        edtScript->setPlainText(
            QString::fromStdString(ScriptFileText(QFile::encodeName(FileName).toStdString())));
    } catch (const std::exception& Error) {
        Output(QString::fromStdString(Error.what()));
        return false;
    }
    FFileName = FileName;
    ShowFileName();
    MarkLine(0);
    return true;
}

// UTF-8, as Lua's own tools write; the file is replaced whole or not at all.
void TfrmScript::btnSaveFileClick(QObject* /*Sender*/) {
    QString Target = FFileName;
    if (Target.isEmpty())
        Target = ChooseSaveFile(this);
    if (Target.isEmpty())
        return;
    QSaveFile File(Target);
    const QByteArray Bytes = edtScript->toPlainText().toUtf8();
    // A short write counts as a failure too. Target is not replaced before commit, and FFileName
    // changes only after it, so a script whose first save failed still shows as unsaved.
    if (!File.open(QIODevice::WriteOnly) || File.write(Bytes) != Bytes.size() || !File.commit())
        throw Exception(Utf8ToGbk(
            (tr("无法保存 ") + Target + QStringLiteral(": ") + File.errorString()).toStdString()));
    FFileName = Target;
    ShowFileName();
}

void TfrmScript::btnRunClick(QObject* /*Sender*/) {
    MarkLine(0);
    // The file's name without its folder: scripts/a.lua gives a.lua.
    const std::string Name = Utf8ToGbk(
        (FFileName.isEmpty() ? tr("脚本") : QFileInfo(FFileName).fileName()).toStdString());
    std::vector<std::string> Args;
    for (const QString& Arg : FArgs)
        Args.push_back(Utf8ToGbk(Arg.toStdString()));
    // Comes before Start, so that an end reported from within Start would still have the last word
    // on the buttons.
    ShowRunning(true);
    FEngine.Start(Utf8ToGbk(edtScript->toPlainText().toStdString()), Name, Args);
}

void TfrmScript::btnStopClick(QObject* /*Sender*/) {
    FEngine.Stop();
}

void TfrmScript::ScriptEnded(const TScriptEnd& End) {
    ShowRunning(false);
    if (!End.Message.empty())
        Output(QString::fromStdString(GbkToUtf8(End.Message)));
    MarkLine(End.Line);
    const QString Status = QString::number(End.Status);
    switch (End.Kind) {
    case TScriptEndKind::Finished:
    case TScriptEndKind::Exited:
        // The number is passed apart from the caption, which holds only the words to translate.
        SetKeptText(lblState, "text", this, QT_TR_NOOP("已结束，状态 "), Status);
        break;
    case TScriptEndKind::Failed:
        SetKeptText(lblState, "text", this, QT_TR_NOOP("出错，状态 "), Status);
        break;
    case TScriptEndKind::Stopped:
        SetKeptText(lblState, "text", this, QT_TR_NOOP("已停止"));
        break;
    }
}

void TfrmScript::ShowRunning(bool Running) {
    btnRun->setEnabled(!Running);
    btnStop->setEnabled(Running);
    // At the end of a run the label still holds the running text, which ScriptEnded then replaces.
    // Only an empty label, as at construction, gets the idle text.
    if (Running)
        SetKeptText(lblState, "text", this, QT_TR_NOOP("运行中"));
    else if (lblState->text().isEmpty())
        SetKeptText(lblState, "text", this, QT_TR_NOOP("未运行"));
}

void TfrmScript::ShowFileName() {
    // A path has no translation, hence SetFixedText for it.
    if (FFileName.isEmpty())
        SetKeptText(lblFile, "text", this, QT_TR_NOOP("（未保存）"));
    else
        SetFixedText(lblFile, "text", FFileName);
}

// The error's line is selected in the editor and scrolled to; 0 clears the mark.
void TfrmScript::MarkLine(int Line) {
    QList<QTextEdit::ExtraSelection> Marks;
    if (Line > 0 && Line <= edtScript->blockCount()) {
        QTextEdit::ExtraSelection Mark;
        Mark.format.setBackground(QColor(255, 215, 215));
        Mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        Mark.cursor = QTextCursor(edtScript->document()->findBlockByNumber(Line - 1));
        Marks << Mark;
        edtScript->setTextCursor(Mark.cursor);
        edtScript->centerCursor();
    }
    // Reached in every case: an empty list removes the previous mark.
    edtScript->setExtraSelections(Marks);
}

void TfrmScript::Output(const QString& Text) {
    mmoOutput->appendPlainText(Text);
}

void TfrmScript::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::LanguageChange)
        RetranslateKept(this);
}
