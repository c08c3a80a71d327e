#pragma once
// The window "终端": a terminal on the port. The device's output, emulated by libvterm, shows as
// it is read (through the feed's receive tap, not the received blocks); keys go to the port as
// a terminal sends them. Its choices are the rows above the screen; the status line shows the
// screen's size, which a serial line cannot tell the device.

#include "LogWriterUnit.h"
#include "TermEmulatorUnit.h"
#include "TermFeedUnit.h"
#include "TermSettingsUnit.h"
#include "TermTextUnit.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QTimer;
class TTerminalView;

class TfrmTerminal : public QWidget {
    Q_OBJECT
public:
    // Term and Feed must outlive the window. Send hands bytes to the port (false: not sent).
    TfrmTerminal(TTermEmulator& Term, TTermFeed& Feed, std::function<bool(const std::string&)> Send,
                 QWidget* Parent = nullptr);
    ~TfrmTerminal() override;

    void ApplySettings(const TTermSettings& Settings);
    void CollectSettings(TTermSettings& Settings) const;
    // The main window's "发送新行" ending, for the line box.
    std::function<std::string()> NewLine;

    // Handlers.
    void cbbEncodingChange(QObject* Sender);
    void cbbBackspaceChange(QObject* Sender);
    void cbbSchemeChange(QObject* Sender);
    void chkTimestampsClick(QObject* Sender);
    void chkLineModeClick(QObject* Sender);
    void edtScrollbackChange(QObject* Sender);
    void btnClearClick(QObject* Sender);
    void btnResetClick(QObject* Sender);
    void btnFindClick(QObject* Sender);
    void btnExportClick(QObject* Sender);
    void chkLogClick(QObject* Sender);
    void edtLineReturn(QObject* Sender);

    void Copy();
    void Paste(const QString& Text);
    // The next or the previous hit; false when there is no find.
    bool FindNext(bool Backward);
    int CurrentHit() const { return FCurrentHit; }
    const std::vector<TTermHit>& Hits() const { return FHits; }
    void Clear(); // "清屏"

    // Dialogs, replaceable by tests: the file to export to or log to (empty: cancelled), and
    // whether to send a paste of several lines.
    std::function<QString(QWidget* Owner)> ChooseExportFile;
    std::function<QString(QWidget* Owner)> ChooseLogFile;
    std::function<bool(QWidget* Owner, int Lines)> ConfirmPaste;

    TTerminalView* View() const { return pnlScreen; }
    const TTermEmulator& Term() const { return FTerm; }
    bool Logging() const { return FLog != nullptr; }
    TLogWriter* Log() const { return FLog.get(); }
    // The line box's lines sent, oldest first.
    const std::vector<std::string>& History() const { return FHistory; }

    QComboBox* cbbEncoding;
    QComboBox* cbbBackspace;
    QCheckBox* chkLocalEcho;
    QCheckBox* chkLineMode;
    QCheckBox* chkTimestamps;
    QSpinBox* edtScrollback;
    QComboBox* cbbScheme;
    QPushButton* btnClear;
    QPushButton* btnReset;
    QLineEdit* edtFind;
    QCheckBox* chkRegex;
    QCheckBox* chkIgnoreCase;
    QPushButton* btnFind;
    QPushButton* btnExport;
    QCheckBox* chkLog;
    QLineEdit* edtLine;
    QLabel* lblStatus;

protected:
    void changeEvent(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildControls();
    void SendTyped(const std::string& Utf8);
    void SendRaw(const std::string& Bytes);
    void ShowStatus();
    void ApplyScheme();
    void StartLog(const QString& FileName);
    void StopLog();
    void CheckLog();

    TTermEmulator& FTerm;
    TTermFeed& FFeed;
    std::function<bool(const std::string&)> FSend;
    TTerminalView* pnlScreen;
    QScrollBar* sbScroll;
    QTimer* tmrLog;
    std::vector<TTermHit> FHits;
    int FCurrentHit = -1;
    QString FFindError;
    std::unique_ptr<TLogWriter> FLog;
    QString FLogFailure;
    std::string FLogFile;
    TTermScheme FScheme = TTermScheme::Desktop;
    std::vector<std::string> FHistory;
    int FHistoryAt = 0; // the line box's place in the history while Up and Down walk it
    QByteArray FGeometry;
};
