/*
 * Builds the terminal window and joins the emulator, the feed and the screen view through
 * callbacks set in the constructor and cleared in the destructor. Input typed on the screen,
 * pasted or entered in the line box is encoded, sent and, if asked, echoed into the emulator,
 * while the emulator's own output goes to the port untouched. The controls act through handlers
 * that change the emulator or the view and then ask for a redraw or a new status line. Find,
 * export and clear drain the feed before they touch the emulator's lines. Logging hangs on the
 * emulator's line-ended callback, which is set exactly while a log writer exists, and a timer
 * polls that writer for failure.
 */
#include "TerminalWindowUnit.h"

#include "ErrorBoxUnit.h"
#include "LanguageUnit.h"
#include "SysUtilsUnit.h"
#include "TerminalAccessibleUnit.h"
#include "TerminalViewUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The longest a failed log writer normally goes unnoticed, since CheckLog runs at this interval.
constexpr int LogLookMs = 500;

// Returns the widget so that creating, naming and assigning it fit in one expression. The texts
// arrive untranslated, through QT_TR_NOOP, because changeEvent has them translated again when the
// language changes. Caption stays null where the widget has no caption, and for a line edit, whose
// text property is the user's input.
template <class T>
T* Name(T* Widget, const char* ObjectName, const QObject* Context, const char* Accessible,
        const char* Caption = nullptr) {
    Widget->setObjectName(QLatin1String(ObjectName));
    SetKeptText(Widget, "accessibleName", Context, Accessible);
    if (Caption != nullptr)
        SetKeptText(Widget, "text", Context, Caption);
    return Widget;
}

} // namespace

// BuildControls has to run before the callbacks are set, because it creates pnlScreen, and before
// ShowStatus, which reads edtFind and writes lblStatus.
TfrmTerminal::TfrmTerminal(TTermEmulator& Term, TTermFeed& Feed,
                           std::function<bool(const std::string&)> Send, QWidget* Parent)
    : QWidget(Parent, Qt::Window), FTerm(Term), FFeed(Feed), FSend(std::move(Send)),
      tmrLog(new QTimer(this)) {
    setObjectName("frmTerminal");
    InstallTerminalAccessibility();
    SetKeptText(this, "windowTitle", this, QT_TR_NOOP("终端"));
    SetKeptText(this, "accessibleName", this, QT_TR_NOOP("终端"));
    BuildControls();
    resize(760, 520);
    // These bytes are already meant for the device, so they skip the encoding and the local echo
    // that SendTyped gives to keys.
    FTerm.OnOutput = [this](std::string_view Bytes) { SendRaw(std::string(Bytes)); };
    FTerm.OnBell = [this] { pnlScreen->Bell(); };
    FFeed.OnFed = [this] { pnlScreen->OutputChanged(); };
    pnlScreen->OnSend = [this](const std::string& Utf8) { SendTyped(Utf8); };
    pnlScreen->OnCopy = [this] { Copy(); };
    pnlScreen->OnPaste = [this] { Paste(QApplication::clipboard()->text()); };
    // Selecting the old text lets the next typed character replace it.
    pnlScreen->OnFind = [this] {
        edtFind->setFocus();
        edtFind->selectAll();
    };
    pnlScreen->OnFindNext = [this](bool Backward) { return FindNext(Backward); };
    pnlScreen->OnResized = [this](int, int) { ShowStatus(); };
    tmrLog->setInterval(LogLookMs);
    connect(tmrLog, &QTimer::timeout, this, [this] { CheckLog(); });
    // The defaults for the three replaceable dialogs. Callers accept an empty function: for the
    // two file choices it counts as cancelled, for ConfirmPaste as a yes.
    ChooseExportFile = [](QWidget* Owner) {
        return QFileDialog::getSaveFileName(Owner, QString(), QString(),
                                            tr("文本文件 (*.txt);;所有文件 (*)"));
    };
    // Unlike the export's dialog, this one does not ask before an existing file is chosen.
    ChooseLogFile = [](QWidget* Owner) {
        return QFileDialog::getSaveFileName(Owner, QString(), QString(),
                                            tr("文本文件 (*.txt *.log);;所有文件 (*)"), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    ConfirmPaste = [](QWidget* Owner, int Lines) {
        return QMessageBox::question(Owner, QString(), tr("粘贴 %1 行到设备？").arg(Lines)) ==
               QMessageBox::Yes;
    };
    ShowStatus();
}

// The emulator and the feed outlive the window and their callbacks capture this, so they must be
// cleared here or the next output would call into a destroyed window. OnLineEnded goes before FLog
// is destroyed with the members.
TfrmTerminal::~TfrmTerminal() {
    FTerm.OnOutput = nullptr;
    FTerm.OnBell = nullptr;
    FTerm.OnLineEnded = nullptr;
    FFeed.OnFed = nullptr;
}

// The signals are connected last, so the starting values set on the way do not run handlers, some
// of which need pnlScreen, created near the end.
void TfrmTerminal::BuildControls() {
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(4, 4, 4, 4);
    auto* Row1 = new QHBoxLayout;
    auto* Row2 = new QHBoxLayout;
    Layout->addLayout(Row1);
    Layout->addLayout(Row2);
    auto AddLabelled = [this](QHBoxLayout* Row, const char* Caption, QWidget* Control) {
        auto* Label = new QLabel(this);
        SetKeptText(Label, "text", this, Caption);
        Label->setBuddy(Control);
        Row->addWidget(Label);
        Row->addWidget(Control);
    };
    cbbEncoding = Name(new QComboBox(this), "cbbEncoding", this, QT_TR_NOOP("编码"));
    // The position matters: ApplySettings and cbbEncodingChange take index 1 as UTF-8 and anything
    // else as GBK.
    cbbEncoding->addItems({QStringLiteral("GBK"), QStringLiteral("UTF-8")});
    AddLabelled(Row1, QT_TR_NOOP("编码"), cbbEncoding);
    cbbBackspace = Name(new QComboBox(this), "cbbBackspace", this, QT_TR_NOOP("退格键"));
    // Index 1 is ^H for ApplySettings and cbbBackspaceChange, so these two items must keep their
    // order.
    cbbBackspace->addItems({QStringLiteral("DEL (0x7F)"), QStringLiteral("^H (0x08)")});
    AddLabelled(Row1, QT_TR_NOOP("退格键"), cbbBackspace);
    chkLocalEcho = Name(new QCheckBox(this), "chkLocalEcho", this, QT_TR_NOOP("本地回显"),
                        QT_TR_NOOP("本地回显"));
    Row1->addWidget(chkLocalEcho);
    chkLineMode =
        Name(new QCheckBox(this), "chkLineMode", this, QT_TR_NOOP("行模式"), QT_TR_NOOP("行模式"));
    Row1->addWidget(chkLineMode);
    chkTimestamps = Name(new QCheckBox(this), "chkTimestamps", this, QT_TR_NOOP("时间戳"),
                         QT_TR_NOOP("时间戳"));
    Row1->addWidget(chkTimestamps);
    edtScrollback = Name(new QSpinBox(this), "edtScrollback", this, QT_TR_NOOP("回滚行数"));
    // The range comes before the value, because a spin box clamps to its current range and Qt's
    // default ends at 99.
    edtScrollback->setRange(TTermEmulator::LeastScrollback, TTermEmulator::MostScrollback);
    edtScrollback->setSingleStep(1000);
    edtScrollback->setValue(TTermEmulator::DefaultScrollback);
    AddLabelled(Row1, QT_TR_NOOP("回滚行数"), edtScrollback);
    cbbScheme = Name(new QComboBox(this), "cbbScheme", this, QT_TR_NOOP("配色"));
    // The index is cast to TTermScheme and back, so the items must stand in the order of its
    // values.
    SetKeptItems(cbbScheme, this, {QT_TR_NOOP("跟随桌面"), QT_TR_NOOP("浅色"), QT_TR_NOOP("深色")});
    AddLabelled(Row1, QT_TR_NOOP("配色"), cbbScheme);
    Row1->addStretch();

    btnClear =
        Name(new QPushButton(this), "btnClear", this, QT_TR_NOOP("清屏"), QT_TR_NOOP("清屏"));
    btnReset = Name(new QPushButton(this), "btnReset", this, QT_TR_NOOP("复位终端"),
                    QT_TR_NOOP("复位终端"));
    edtFind = Name(new QLineEdit(this), "edtFind", this, QT_TR_NOOP("查找"));
    edtFind->setClearButtonEnabled(true);
    btnFind = Name(new QPushButton(this), "btnFind", this, QT_TR_NOOP("查找"), QT_TR_NOOP("查找"));
    chkRegex = Name(new QCheckBox(this), "chkRegex", this, QT_TR_NOOP("正则表达式"),
                    QT_TR_NOOP("正则表达式"));
    chkIgnoreCase = Name(new QCheckBox(this), "chkIgnoreCase", this, QT_TR_NOOP("忽略大小写"),
                         QT_TR_NOOP("忽略大小写"));
    btnExport = Name(new QPushButton(this), "btnExport", this, QT_TR_NOOP("导出..."),
                     QT_TR_NOOP("导出..."));
    chkLog = Name(new QCheckBox(this), "chkLog", this, QT_TR_NOOP("记录到文件"),
                  QT_TR_NOOP("记录到文件"));
    for (QWidget* Control : std::initializer_list<QWidget*>{
             btnClear, btnReset, edtFind, btnFind, chkRegex, chkIgnoreCase, btnExport, chkLog})
        Row2->addWidget(Control);
    Row2->addStretch();

    auto* ScreenRow = new QHBoxLayout;
    sbScroll = new QScrollBar(Qt::Vertical, this);
    sbScroll->setObjectName("sbScroll");
    SetKeptText(sbScroll, "accessibleName", this, QT_TR_NOOP("回滚"));
    pnlScreen = new TTerminalView(FTerm, sbScroll, this);
    SetKeptText(pnlScreen, "accessibleName", this, QT_TR_NOOP("终端屏幕"));
    ScreenRow->addWidget(pnlScreen, 1);
    ScreenRow->addWidget(sbScroll);
    Layout->addLayout(ScreenRow, 1);
    edtLine = Name(new QLineEdit(this), "edtLine", this, QT_TR_NOOP("行模式"));
    // The filter sees Up and Down before the line box does; eventFilter turns them into steps
    // through the history.
    edtLine->installEventFilter(this);
    // Matches chkLineMode, which starts unchecked; chkLineModeClick runs only when the box
    // changes.
    edtLine->hide();
    Layout->addWidget(edtLine);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    // The status carries file names and error texts; as plain text, a "<" in them is shown and not
    // taken for markup.
    lblStatus->setTextFormat(Qt::PlainText);
    Layout->addWidget(lblStatus);

    // These signals also fire when code changes a control, which is how ApplySettings reaches the
    // handlers. Handlers run inside RunGuarded because an exception, such as the one
    // btnExportClick throws, must not escape through Qt's event loop; a new connection needs the
    // same wrapping.
    connect(cbbEncoding, &QComboBox::currentIndexChanged, this,
            [this] { RunGuarded([this] { cbbEncodingChange(cbbEncoding); }); });
    connect(cbbBackspace, &QComboBox::currentIndexChanged, this,
            [this] { RunGuarded([this] { cbbBackspaceChange(cbbBackspace); }); });
    connect(cbbScheme, &QComboBox::currentIndexChanged, this,
            [this] { RunGuarded([this] { cbbSchemeChange(cbbScheme); }); });
    connect(chkTimestamps, &QCheckBox::toggled, this,
            [this] { RunGuarded([this] { chkTimestampsClick(chkTimestamps); }); });
    connect(chkLineMode, &QCheckBox::toggled, this,
            [this] { RunGuarded([this] { chkLineModeClick(chkLineMode); }); });
    connect(edtScrollback, &QSpinBox::valueChanged, this,
            [this] { RunGuarded([this] { edtScrollbackChange(edtScrollback); }); });
    connect(btnClear, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btnClearClick(btnClear); }); });
    connect(btnReset, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btnResetClick(btnReset); }); });
    connect(btnFind, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btnFindClick(btnFind); }); });
    connect(edtFind, &QLineEdit::returnPressed, this,
            [this] { RunGuarded([this] { btnFindClick(edtFind); }); });
    connect(btnExport, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btnExportClick(btnExport); }); });
    connect(chkLog, &QCheckBox::toggled, this,
            [this] { RunGuarded([this] { chkLogClick(chkLog); }); });
    connect(edtLine, &QLineEdit::returnPressed, this,
            [this] { RunGuarded([this] { edtLineReturn(edtLine); }); });
}

// Setting a control runs its handler only if the value differs from the present one. The emulator
// and the view are therefore set directly as well, further down, so that a setting equal to the
// control's starting value still reaches them.
void TfrmTerminal::ApplySettings(const TTermSettings& Settings) {
    cbbEncoding->setCurrentIndex(Settings.Encoding == TTermEncoding::Utf8 ? 1 : 0);
    cbbBackspace->setCurrentIndex(Settings.BackspaceSendsCtrlH ? 1 : 0);
    chkLocalEcho->setChecked(Settings.LocalEcho);
    chkLineMode->setChecked(Settings.LineMode);
    chkTimestamps->setChecked(Settings.Timestamps);
    edtScrollback->setValue(Settings.Scrollback);
    cbbScheme->setCurrentIndex(static_cast<int>(Settings.Scheme));
    pnlScreen->SetFontSize(Settings.FontSize);
    // Only remembered for CollectSettings; no log is started from the settings.
    FLogFile = Settings.LogFile;
    FHistory = Settings.History;
    // One past the newest line, so the first Up brings back the last line sent.
    FHistoryAt = static_cast<int>(FHistory.size());
    FGeometry = Settings.Geometry;
    // With no saved geometry the window keeps the size the constructor gave it.
    if (!Settings.Geometry.isEmpty())
        restoreGeometry(Settings.Geometry);
    FTerm.SetEncoding(Settings.Encoding);
    FTerm.SetScrollbackLimit(Settings.Scrollback);
    pnlScreen->BackspaceSendsCtrlH = Settings.BackspaceSendsCtrlH;
    pnlScreen->SetTimestamps(Settings.Timestamps);
    ApplyScheme();
}

// Reads most values from the emulator and the view, which hold what is in effect; local echo and
// line mode live only in their check boxes.
void TfrmTerminal::CollectSettings(TTermSettings& Settings) const {
    // A window that is not visible hands back the geometry it was given by ApplySettings.
    Settings.Geometry = isVisible() ? saveGeometry() : FGeometry;
    Settings.Encoding = FTerm.Encoding();
    Settings.BackspaceSendsCtrlH = pnlScreen->BackspaceSendsCtrlH;
    Settings.LocalEcho = chkLocalEcho->isChecked();
    Settings.LineMode = chkLineMode->isChecked();
    Settings.Timestamps = pnlScreen->Timestamps();
    Settings.Scrollback = FTerm.ScrollbackLimit();
    Settings.FontSize = pnlScreen->FontSize();
    Settings.Scheme = FScheme;
    Settings.LogFile = FLogFile;
    Settings.History = FHistory;
}

void TfrmTerminal::cbbEncodingChange(QObject* /*Sender*/) {
    FTerm.SetEncoding(cbbEncoding->currentIndex() == 1 ? TTermEncoding::Utf8 : TTermEncoding::Gbk);
}

void TfrmTerminal::cbbBackspaceChange(QObject* /*Sender*/) {
    pnlScreen->BackspaceSendsCtrlH = cbbBackspace->currentIndex() == 1;
}

void TfrmTerminal::cbbSchemeChange(QObject* /*Sender*/) {
    // A combo box without a choice reports -1, which the clamp turns into 0 before the cast.
    FScheme = static_cast<TTermScheme>(std::clamp(cbbScheme->currentIndex(), 0, 2));
    ApplyScheme();
}

// The desktop's scheme: dark when its window colour is darker than its text.
void TfrmTerminal::ApplyScheme() {
    const QPalette& Palette = palette();
    // For example, a base of lightness 30 under text of 230 counts as dark, and 255 under 0 as
    // light; equal values count as light.
    const bool DesktopDark =
        Palette.color(QPalette::Base).lightness() < Palette.color(QPalette::Text).lightness();
    pnlScreen->SetDark(FScheme == TTermScheme::Dark ||
                       (FScheme == TTermScheme::Desktop && DesktopDark));
}

void TfrmTerminal::chkTimestampsClick(QObject* /*Sender*/) {
    pnlScreen->SetTimestamps(chkTimestamps->isChecked());
}

// The focus follows the mode, so typing goes to the line box or straight to the device without a
// click.
void TfrmTerminal::chkLineModeClick(QObject* /*Sender*/) {
    edtLine->setVisible(chkLineMode->isChecked());
    if (chkLineMode->isChecked())
        edtLine->setFocus();
    else
        pnlScreen->setFocus();
}

void TfrmTerminal::edtScrollbackChange(QObject* /*Sender*/) {
    FTerm.SetScrollbackLimit(edtScrollback->value());
    // A new limit can change which lines exist, so the view is told at once and does not wait for
    // the next output.
    pnlScreen->OutputChanged();
}

void TfrmTerminal::Clear() {
    // Output the feed still holds goes in before the clear, or it would appear on the emptied
    // screen afterwards.
    FFeed.Drain();
    FTerm.Clear();
    // The hits name lines that are now gone. The find's text stays, so the next FindNext searches
    // afresh.
    FHits.clear();
    FCurrentHit = -1;
    pnlScreen->SetHits({}, -1);
    pnlScreen->ScrollBy(0);
    pnlScreen->OutputChanged();
    ShowStatus();
}

void TfrmTerminal::btnClearClick(QObject* /*Sender*/) {
    Clear();
}

void TfrmTerminal::btnResetClick(QObject* /*Sender*/) {
    FTerm.Reset();
    pnlScreen->OutputChanged();
}

void TfrmTerminal::btnFindClick(QObject* /*Sender*/) {
    FFeed.Drain();
    // An error from an earlier search would otherwise stay in the status line, where it hides the
    // count.
    FFindError.clear();
    FHits = TermFindAll(FTerm, {edtFind->text(), chkRegex->isChecked(), chkIgnoreCase->isChecked()},
                        &FFindError);
    // The first hit at or after the view's top, else the last one.
    FCurrentHit = FHits.empty() ? -1 : static_cast<int>(FHits.size()) - 1;
    for (size_t Index = 0; Index < FHits.size(); ++Index) {
        if (FHits[Index].Line >= pnlScreen->TopLine()) {
            FCurrentHit = static_cast<int>(Index);
            break;
        }
    }
    pnlScreen->SetHits(FHits, FCurrentHit);
    ShowStatus();
}

bool TfrmTerminal::FindNext(bool Backward) {
    if (edtFind->text().isEmpty())
        return false;
    // No hits are held, so a whole search is run; the key counts as taken even if that finds
    // nothing.
    if (FHits.empty()) {
        btnFindClick(btnFind);
        return true;
    }
    const int Count = static_cast<int>(FHits.size());
    // Wraps at both ends. Going back adds Count - 1 so the sum never turns negative: with 5 hits,
    // back from 0 gives 4 % 5 = 4, and forward from 4 gives 5 % 5 = 0.
    FCurrentHit = (FCurrentHit + (Backward ? Count - 1 : 1)) % Count;
    pnlScreen->SetHits(FHits, FCurrentHit);
    ShowStatus();
    return true;
}

void TfrmTerminal::Copy() {
    // Without a selection the whole buffer is copied, scrollback included, with times if the
    // screen shows them.
    const QString Text = pnlScreen->HasSelection()
                             ? pnlScreen->SelectedText()
                             : QString::fromStdString(TermLinesText(FTerm, 0, FTerm.LineCount() - 1,
                                                                    pnlScreen->Timestamps()));
    QApplication::clipboard()->setText(Text);
}

// A paste of several lines asks first: a wrong one could run as commands on the device.
void TfrmTerminal::Paste(const QString& Text) {
    if (Text.isEmpty())
        return;
    QString Lines = Text;
    // Line ends become a lone CR, as the Enter key sends. CRLF must be replaced first, or its LF
    // would become a second CR and send an extra empty line.
    Lines.replace(QLatin1String("\r\n"), QLatin1String("\r"))
        .replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // Text after the last CR counts as a line: "a\nb" has one CR and gives 2, "a\nb\n" has two and
    // also gives 2, and "ls\n" gives 1 and is sent without a question.
    const int LineCount = static_cast<int>(Lines.count(QLatin1Char('\r'))) +
                          (Lines.endsWith(QLatin1Char('\r')) ? 0 : 1);
    if (LineCount > 1 && ConfirmPaste && !ConfirmPaste(this, LineCount))
        return;
    SendTyped(Lines.toStdString());
}

void TfrmTerminal::btnExportClick(QObject* /*Sender*/) {
    const QString FileName = ChooseExportFile ? ChooseExportFile(this) : QString();
    if (FileName.isEmpty())
        return;
    FFeed.Drain();
    const std::string Text =
        pnlScreen->HasSelection()
            ? pnlScreen->SelectedText().toStdString() + "\n"
            : TermLinesText(FTerm, 0, FTerm.LineCount() - 1, pnlScreen->Timestamps());
    QFile File(FileName);
    // A short write counts as a failure. The flush is checked too, because QFile buffers and a
    // full disk may only show up there.
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        File.write(Text.data(), static_cast<qint64>(Text.size())) !=
            static_cast<qint64>(Text.size()) ||
        !File.flush())
        throw Exception("Unable to write to " + FileName.toStdString());
}

void TfrmTerminal::chkLogClick(QObject* /*Sender*/) {
    if (!chkLog->isChecked()) {
        StopLog();
        return;
    }
    // Already logging: a second writer must not replace the one in use.
    if (FLog)
        return;
    const QString FileName = ChooseLogFile ? ChooseLogFile(this) : QString();
    if (FileName.isEmpty()) {
        // The dialog was cancelled. With the signals blocked, unchecking the box does not come
        // back into this handler as a request to stop.
        const QSignalBlocker Blocker(chkLog);
        chkLog->setChecked(false);
        return;
    }
    StartLog(FileName);
}

// Each line goes to the log as it ends, written by the log's own thread as the traffic log is.
void TfrmTerminal::StartLog(const QString& FileName) {
    std::string Error;
    FLog = TLogWriter::Open(FileName.toStdString(), Error);
    // The reason for the last failure stays in the status line until a new log is tried.
    FLogFailure.clear();
    if (!FLog) {
        FLogFailure = QString::fromLocal8Bit(Error.c_str());
        const QSignalBlocker Blocker(chkLog);
        chkLog->setChecked(false);
        ShowStatus();
        return;
    }
    // Set only once the file has opened, so a failed try does not replace the remembered name.
    FLogFile = FileName.toStdString();
    // The callback uses FLog unchecked, so it may be set only after a successful open and must be
    // cleared before FLog is reset.
    FTerm.OnLineEnded = [this](const std::string& Text, int64_t TimeNs) {
        FLog->Add(TermLogLine(Text, TimeNs));
    };
    tmrLog->start();
    ShowStatus();
}

void TfrmTerminal::StopLog() {
    // Detached before the writer is destroyed, since the callback dereferences FLog.
    FTerm.OnLineEnded = nullptr;
    FLog.reset();
    tmrLog->stop();
    ShowStatus();
}

// The writer fails on its own thread: the window looks twice a second, and shows why.
void TfrmTerminal::CheckLog() {
    if (!FLog)
        return;
    // A copy, because StopLog destroys the writer.
    const std::string Failure = FLog->Failure();
    if (Failure.empty())
        return;
    FLogFailure = QString::fromLocal8Bit(Failure.c_str());
    StopLog();
    // The log has already stopped; without the blocker the box's signal would run StopLog again.
    const QSignalBlocker Blocker(chkLog);
    chkLog->setChecked(false);
    ShowStatus();
}

void TfrmTerminal::SendRaw(const std::string& Bytes) {
    // Without a send function the bytes are dropped, though local echo still works.
    if (FSend)
        FSend(Bytes);
}

// The common path for keys, pastes and the line box. The echo is made from the encoded bytes,
// because the emulator decodes its input with that same encoding.
void TfrmTerminal::SendTyped(const std::string& Utf8) {
    const std::string Bytes = EncodeTyped(Utf8, FTerm.Encoding());
    SendRaw(Bytes);
    if (chkLocalEcho->isChecked()) {
        std::string Echo;
        // A bare CR would only return the cursor to the line's start, so "ls\r" is echoed as
        // "ls\r\n". Testing single bytes cannot split a character, since neither GBK nor UTF-8
        // uses 0x0D inside a multibyte one.
        for (const char Byte : Bytes)
            Echo += Byte == '\r' ? std::string("\r\n") : std::string(1, Byte);
        // This goes past the feed and its OnFed callback, so the view has to be told separately.
        FTerm.Feed(Echo, TCommTime::Now().RealNs);
        pnlScreen->OutputChanged();
    }
}

void TfrmTerminal::edtLineReturn(QObject* /*Sender*/) {
    const std::string Line = edtLine->text().toStdString();
    SendTyped(Line);
    // The ending is sent as it stands, not through SendTyped; CRLF is used when no NewLine is set.
    // An empty line sends the ending alone.
    SendRaw(NewLine ? NewLine() : std::string("\r\n"));
    // Empty lines and a repeat of the last line are not kept: sending a, a, b stores a, b. Past
    // the limit the oldest line is dropped.
    if (!Line.empty() && (FHistory.empty() || FHistory.back() != Line)) {
        FHistory.push_back(Line);
        if (FHistory.size() > static_cast<size_t>(TTermSettings::MostHistory))
            FHistory.erase(FHistory.begin());
    }
    // Back to one past the newest, wherever Up and Down had led.
    FHistoryAt = static_cast<int>(FHistory.size());
    edtLine->clear();
}

// Up and Down in the line box walk the lines sent.
bool TfrmTerminal::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == edtLine && Event->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        if ((Key == Qt::Key_Up || Key == Qt::Key_Down) && !FHistory.empty()) {
            const int Count = static_cast<int>(FHistory.size());
            // The place runs from 0 to Count, where Count stands for an empty box. With 3 lines
            // and the place at 3, Up gives 2, 1, 0 and stays at 0; Down climbs back to 3 and
            // clears the box.
            FHistoryAt = std::clamp(FHistoryAt + (Key == Qt::Key_Up ? -1 : 1), 0, Count);
            edtLine->setText(FHistoryAt < Count
                                 ? QString::fromStdString(FHistory[static_cast<size_t>(FHistoryAt)])
                                 : QString());
            // Handled here, so the line box does not see the key.
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// Rebuilds the whole line from the present state, so callers only need to call it after a change.
void TfrmTerminal::ShowStatus() {
    QString Text = QStringLiteral("%1×%2").arg(FTerm.Cols()).arg(FTerm.Rows());
    // A find error takes the place of the count. The index is shown from 1: hit 0 of 3 reads "1 /
    // 3", and no hits read "0 / 0".
    if (!FFindError.isEmpty())
        Text += QStringLiteral("  ") + tr("查找：") + FFindError;
    else if (!edtFind->text().isEmpty() && (FCurrentHit >= 0 || FHits.empty()))
        Text += QStringLiteral("  ") +
                tr("%1 / %2 处").arg(FHits.empty() ? 0 : FCurrentHit + 1).arg(FHits.size());
    // A failure is shown in preference to the log's file name.
    if (!FLogFailure.isEmpty())
        Text += QStringLiteral("  ") + tr("记录到文件失败：") + FLogFailure;
    else if (FLog)
        Text += QStringLiteral("  ") + tr("记录到 ") + QString::fromStdString(FLogFile);
    lblStatus->setText(Text);
}

void TfrmTerminal::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::LanguageChange) {
        RetranslateKept(this);
        // The status is put together with tr, not kept text, so it must be built again in the new
        // language.
        ShowStatus();
    } else if (Event->type() == QEvent::PaletteChange) {
        // Matters when the scheme follows the desktop; a fixed light or dark scheme comes out the
        // same.
        ApplyScheme();
    }
}
