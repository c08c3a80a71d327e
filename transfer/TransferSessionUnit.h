#pragma once
// Joins an engine to a port: the port's received bytes go in, the engine's output goes out
// through Send, a timer of the owner thread wakes the engine at its deadlines. Owner thread
// only; the port is never touched here, only the two functions the owner gives.

#include "TransferEngineUnit.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class TTransferSession : public QObject {
public:
    // Send: hands bytes to the port; false when it refused them (the transfer then fails).
    TTransferSession(std::unique_ptr<TTransferEngine> Engine,
                     std::function<bool(const uint8_t*, size_t)> Send, QObject* Parent = nullptr);
    ~TTransferSession() override;

    void Start();
    void Received(const uint8_t* Data, size_t Length);
    void Cancel();
    // The port was closed or lost: the transfer ends at once, without waiting for the other side.
    void PortGone();
    void Decide(TSinkDecision Decision);

    TTransferEngine& Engine() { return *FEngine; }
    // Milliseconds since Start.
    int64_t Elapsed() const { return FClock.isValid() ? FClock.elapsed() : 0; }
    // Running, or lingering after our cancel: the port's bytes still belong to the transfer.
    bool HoldsPort() const { return !FEnded; }

    // Something changed (progress, a decision wanted, the end). Called once the end is final.
    std::function<void()> OnChange;
    std::function<void()> OnEnd;

private:
    TMs Now() const;
    void Pump();
    void Tick();
    void End();

    std::unique_ptr<TTransferEngine> FEngine;
    std::function<bool(const uint8_t*, size_t)> FSend;
    QTimer FTimer;
    QTimer FLinger;
    QElapsedTimer FClock;
    bool FEnded = false;
    bool FSendFailed = false;
};
