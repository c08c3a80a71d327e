#pragma once
// The window "多条发送": a list of prepared sends, each sent by its own button or in a sequence,
// once or round after round, paced by delays or by the device's answers.
//
// Sends go through the main window's send path (TSendListPort::Send), so they open a closed port
// as the send box does and count in its counters. Every handler raises its failures; Qt calls
// them through RunGuarded, so a failure ends in the error box.

#include "SendListFileUnit.h"
#include "SendSequenceUnit.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;
class TAnswerWatch;
class TComm;
class TMeter;
class TSendListModel;

// What the window needs of the main window.
struct TSendListPort {
    // Hands the bytes to the port as the send box does; false when nothing was handed over.
    std::function<bool(const TBytes& Bytes)> Send;
    // The main window's meter, whose received blocks tell when an answer has come.
    std::function<TMeter*()> Meter;
};

class TfrmSendList : public QWidget {
    Q_OBJECT

public:
    static constexpr int MostRounds = 1000000; // "次数"

    TfrmSendList(TSendListPort Port, QWidget* Parent);
    ~TfrmSendList() override;

    // The window's place and the sequence's options, kept between runs.
    void ApplySettings(const struct TSendListSettings& Settings);
    void CollectSettings(struct TSendListSettings& Settings) const;

    std::vector<TSendItem> Items() const;
    void SetItems(std::vector<TSendItem> Items);
    // Shows Text (GBK) in the status line, such as why the kept list could not be read.
    void ShowStatus(const std::string& Text);

    // Commands.
    void btnAddClick(QObject* Sender);
    void btnDeleteClick(QObject* Sender);
    void btnUpClick(QObject* Sender);
    void btnDownClick(QObject* Sender);
    void btnImportClick(QObject* Sender);
    void btnExportClick(QObject* Sender);
    void btnRunClick(QObject* Sender);
    void btnStopClick(QObject* Sender);
    // The "发送" button of row Row (from 0).
    void SendRow(int Row);
    // The port was closed or lost (PortClosed, PortLost): a running sequence ends.
    void PortGone(TSequenceEnd Reason);
    // A write to Port failed (the main window hears of it first): the step that waits for its
    // bytes waits no more.
    void SendFailed(QObject* Port, int ErrorCode);

    const TSendSequence& Sequence() const { return FSequence; }
    QString StatusText() const;

    // The file dialogs of "导入..." and "导出...": the chosen path, empty when cancelled. Tests
    // replace them.
    std::function<QString(QWidget* Owner)> ChooseImportFile;
    std::function<QString(QWidget* Owner)> ChooseExportFile;

    // Controls, each also named by its objectName.
    QTableView* tblItems;
    TSendListModel* Model;
    QPushButton* btnAdd;
    QPushButton* btnDelete;
    QPushButton* btnUp;
    QPushButton* btnDown;
    QPushButton* btnImport;
    QPushButton* btnExport;
    QPushButton* btnRun;
    QCheckBox* chkLoop;
    QSpinBox* spnRounds;
    QCheckBox* chkWaitAnswer;
    QPushButton* btnStop;
    QLabel* lblStatus;
    QTimer* tmrSequence;
    TAnswerWatch* AnswerWatch;

protected:
    void changeEvent(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void BuildControls();
    void ConnectHandlers();
    int CurrentRow() const;
    void SelectRow(int Row);
    std::vector<TSequenceStep> SelectedSteps() const;
    void SendStep(const TSequenceStep& Step);
    void SequenceChanged();
    void ShowSequenceStatus();
    void UpdateButtons();
    // A step's time is over only once the port has written its bytes: a pause or a wait shorter
    // than the line needs never piles blocks up in the port's queue.
    void WatchWrite();
    void PortWritten();
    // A write of the port failed: nothing more goes until it is opened again.
    void PortSendFailed(int ErrorCode);
    void UnwatchWrite();
    void tmrSequenceTimer();

    TSendListPort FPort;
    TSendSequence FSequence;
    // Shows the status line again in the language shown; null for a text that stays.
    std::function<void()> FStatusAgain;
    QPointer<TComm> FWatchedPort; // whose OnSendDataEmpty leads here, and failed writes
    bool FWritePending = false;   // the last step's bytes are still in the port's queue
    bool FTimeUpWhileWriting = false;
    std::chrono::steady_clock::time_point FTimerDue; // when tmrSequence's delay is over
    std::string FSendFailure; // why the port's last write failed, until a send goes again
};
