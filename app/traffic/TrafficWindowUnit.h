#pragma once
// The traffic window "报文记录": the record's rows in a table that follows the newest row while
// it is scrolled to the bottom and holds still while the user looks further up; pause, clear,
// frame gap, Modbus RTU, filter, find, copy, export, the continuous log, a status line and a
// detail line with the whole current row.
//
// The handlers carry the names of the controls and events they serve; Qt runs them through
// RunGuarded (ErrorBoxUnit).

#include "TrafficLogUnit.h"
#include "TrafficModelUnit.h"
#include "TrafficSettingsUnit.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;

// The log's owner outlives the window: the log goes on while the window is closed.
class TTrafficLogHolder {
public:
    explicit TTrafficLogHolder(TTrafficRecorder& Recorder) : FRecorder(Recorder) {}
    ~TTrafficLogHolder();
    // Starts the log into FileName (appending); false with the reason in Error.
    bool Start(const std::string& FileName, std::string& Error);
    void Stop();
    bool Running() const { return FLog != nullptr; }
    const std::string& FileName() const { return FFileName; }
    // Lines the log could not queue while the disk fell behind.
    uint64_t DroppedLines() const { return FLog ? FLog->Writer().DroppedLines() : 0; }
    // Looks whether the log has stopped on a failure; if it has, it is let go (its name is no
    // longer the log's) and OnChanged runs.
    void CheckFailure();
    // Waits until what is queued is written, then looks for a failure.
    void Flush();
    // The failure that stopped the log, once: empty afterwards and while it works.
    std::string TakeFailure();
    // The failure that stopped the log last and the file it was writing; empty once a log starts.
    const std::string& LastFailure() const { return FLastFailure; }
    const std::string& FailedFileName() const { return FFailedFileName; }
    // Runs when the log starts, stops, or is found stopped by a failure.
    std::function<void()> OnChanged;

private:
    void Changed();

    TTrafficRecorder& FRecorder;
    std::unique_ptr<TTrafficLog> FLog;
    std::string FFileName;
    std::string FUntakenFailure;
    std::string FLastFailure;
    std::string FFailedFileName;
};

class TfrmTraffic : public QWidget, private ITrafficListener {
    Q_OBJECT

public:
    // The table is brought up to date within a frame at 60 Hz of the first row after a quiet
    // spell, five times a second while rows keep coming, and otherwise at the status line's pace
    // (its counts of bytes go on while a frame stays open).
    static constexpr int SyncIntervalMs = 16;
    static constexpr int BusySyncIntervalMs = 200;
    static constexpr int QuietSyncIntervalMs = 240;

    TfrmTraffic(TTrafficRecorder& Recorder, TTrafficLogHolder& Log, QWidget* Parent = nullptr);
    ~TfrmTraffic() override;

    void ApplySettings(const TTrafficSettings& Settings);
    // "Modbus RTU" was switched: the owner's port may want another read interval.
    std::function<void()> OnModbusChange;
    // The settings as they stand (Open and LogFile are the owner's).
    void CollectSettings(TTrafficSettings& Settings) const;

    void btnPauseClick();
    void btnClearClick();
    void spnGapChange(int Value);
    void chkModbusClick();
    void cbbFilterChange(int Index);
    void edtFindChange(const QString& Text);
    void FindNext(bool Backwards);
    void CopySelection();
    void btnExportClick();
    void chkLogClick();
    void spnMostRowsChange(int Value);
    // One frame's work: new and dropped rows, the status line; sets when the next one comes.
    void tmrSyncTimer();
    // The detail line: the whole current row.
    void ShowDetail();

    // The file dialogs: an empty name is a cancel. Tests replace them.
    std::function<QString(QWidget* Owner, QString& SelectedFilter)> ChooseExportFile;
    std::function<QString(QWidget* Owner)> ChooseLogFile;

    TTrafficModel* Model;
    QPushButton* btnPause;
    QPushButton* btnClear;
    QSpinBox* spnGap;
    QCheckBox* chkModbus;
    QComboBox* cbbFilter;
    QLineEdit* edtFind;
    QPushButton* btnExport;
    QCheckBox* chkLog;
    QSpinBox* spnMostRows;
    QTableView* tblRows;
    QLineEdit* edtDetail;
    QLabel* lblStatus;
    QTimer* tmrSync;
    bool Following() const { return FFollowing; }

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FrameClosed(const TTrafficFrame& Frame) override;
    int NoteColumnWidth() const;
    void FitHexColumn();
    void BuildControls();
    void ConnectHandlers();
    void ShowStatus();
    void RowsRangeChange();
    void RowsScroll(int Value);
    void ExportTo(const QString& FileName, bool Csv);
    void ShowLogRunning(bool Running);

    TTrafficRecorder& FRecorder;
    TTrafficLogHolder& FLog;
    bool FPaused = false;
    int FStatusDueMs = 0;   // until the status line is shown again
    bool FFollowing = true; // scrolled to the newest row: the view follows it
    // Why the log stopped (its system text), shown in the status line once it happened.
    QString FLogFailure;
};
