#pragma once
// The window "文件传输": send or receive files over the open port with XMODEM, XMODEM-CRC,
// XMODEM-1K, YMODEM, ZMODEM (lrzsz) or as raw paced bytes. While a transfer runs the main
// window holds its own sends and gives the port's received bytes to the transfer.

#include "TransferSessionUnit.h"
#include "TransferTextUnit.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class ITransferSink;
class ITransferSource;

// What the window needs of the main window.
struct TTransferPort {
    // Takes the port for a transfer (holds the main window's sends); false with a reason when
    // there is no open port.
    std::function<bool(QString& Why)> Begin;
    std::function<void()> End;
    std::function<bool(const uint8_t*, size_t)> Send;
    std::function<void(const std::string& RowUtf8)> Record;
};

class TfrmTransfer : public QWidget {
    Q_OBJECT

public:
    explicit TfrmTransfer(TTransferPort Port, QWidget* Parent = nullptr);
    ~TfrmTransfer() override;

    void btnStartClick(QObject* Sender);
    void btnCancelClick(QObject* Sender);
    void btnAddClick(QObject* Sender);
    void btnFolderClick(QObject* Sender);
    void ProtocolChange();

    // The port's received bytes while a transfer holds it.
    void Received(const uint8_t* Data, size_t Length);
    bool Running() const { return FSession != nullptr; }
    // The port was closed or its device lost: a running transfer ends.
    void PortGone();
    TTransferSession* Session() const { return FSession.get(); }
    // The last transfer's outcome as shown.
    QString LastOutcome() const { return FLastOutcome; }
    // Files to send and the receive folder, as the user chose them.
    void AddFiles(const QStringList& Paths);
    TTransferProtocol Protocol() const;

    // Dialogs; tests replace them.
    std::function<QStringList(QWidget*)> ChooseFiles;
    std::function<QString(QWidget*)> ChooseFolder;
    std::function<bool(QWidget*, const QString& Name)> AskOverwrite;
    std::function<void(QWidget*, const QString& Text)> ShowError;
    // The protocol's time-outs (tests shorten them).
    TTransferTimeouts Timeouts;

    QRadioButton* rbSend;
    QRadioButton* rbRecv;
    QComboBox* cbbProtocol;
    QListWidget* lstFiles;
    QPushButton* btnAdd;
    QLineEdit* edtFolder;
    QPushButton* btnFolder;
    QLineEdit* edtFileName;
    QCheckBox* chkDropPadding;
    QCheckBox* chkVerbose;
    QLineEdit* edtRate;
    QLineEdit* edtLineDelay;
    QPushButton* btnStart;
    QPushButton* btnCancel;
    QProgressBar* pbProgress;
    QLabel* lblProgress;
    QLabel* lblRetries;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void Build();
    void Retranslate();
    std::unique_ptr<TTransferEngine> MakeEngine(QString& Why);
    void SessionChanged();
    void SessionEnded();
    void ShowProgress();
    void ShowControls();

    TTransferPort FPort;
    std::unique_ptr<ITransferSource> FSource;
    std::unique_ptr<ITransferSink> FSink;
    std::unique_ptr<TTransferSession> FSession;
    bool FAsking = false;
    bool FSend = true;
    TTransferProtocol FProtocol = TTransferProtocol::XModem;
    std::string FRowName;
    int64_t FRowSize = -1;
    QString FLastOutcome;
    QString FZmodemWhy; // why ZMODEM cannot be chosen; empty when it can
    QLabel* lblFiles;
    QLabel* lblFolder;
    QLabel* lblFileName;
    QLabel* lblProtocol;
    QLabel* lblRate;
    QLabel* lblLineDelay;
};
