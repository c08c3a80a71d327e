#include "TransferSessionUnit.h"

#include "LrzszRunnerUnit.h"
#include "TransferPumpUnit.h"

TTransferSession::TTransferSession(std::unique_ptr<TTransferEngine> Engine,
                                   std::function<bool(const uint8_t*, size_t)> Send,
                                   QObject* Parent)
    : QObject(Parent), FEngine(std::move(Engine)), FSend(std::move(Send)) {
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
    FLinger.setSingleShot(true);
    connect(&FLinger, &QTimer::timeout, this, [this] { End(); });
    if (auto* Runner = dynamic_cast<TLrzszRunner*>(FEngine.get()))
        Runner->OnOutput = [this] { Pump(); };
}

TTransferSession::~TTransferSession() {
    if (auto* Runner = dynamic_cast<TLrzszRunner*>(FEngine.get()))
        Runner->OnOutput = nullptr;
}

TMs TTransferSession::Now() const {
    return TransferNow();
}

void TTransferSession::Start() {
    FClock.start();
    FEngine->Start(Now());
    Pump();
}

void TTransferSession::Received(const uint8_t* Data, size_t Length) {
    if (FEnded)
        return;
    FEngine->Feed(Data, Length, Now());
    Pump();
}

void TTransferSession::Cancel() {
    if (FEnded)
        return;
    FEngine->Cancel(Now());
    Pump();
}

void TTransferSession::PortGone() {
    if (FEnded)
        return;
    FEngine->Abort(TTransferFailure::PortGone, Now());
    FEngine->TakeOutput();
    if (OnChange)
        OnChange();
    End();
}

void TTransferSession::Decide(TSinkDecision Decision) {
    FEngine->Decide(Decision, Now());
    Pump();
}

void TTransferSession::Tick() {
    if (FEnded)
        return;
    FEngine->Poll(Now());
    Pump();
}

// Writes what the engine has for the line and sets the timer to its next deadline.
void TTransferSession::Pump() {
    if (FEnded)
        return;
    std::vector<uint8_t> Out = FEngine->TakeOutput();
    for (size_t Done = 0; Done < Out.size() && !FSendFailed;) {
        const size_t Piece = std::min<size_t>(Out.size() - Done, 65535);
        if (!FSend(Out.data() + Done, Piece))
            FSendFailed = true;
        Done += Piece;
    }
    if (FSendFailed && !FEngine->Finished())
        FEngine->Cancel(Now()); // the port took nothing more: the transfer cannot go on
    if (FEngine->Finished()) {
        FTimer.stop();
        // After our cancel the other side is heard a while longer, and cancelled again.
        if (FEngine->Failure() == TTransferFailure::Cancelled && !FSendFailed) {
            if (!FLinger.isActive())
                FLinger.start(static_cast<int>(TTransferEngine::CancelLinger));
        } else
            End();
        if (OnChange)
            OnChange();
        return;
    }
    // A timer that fires before the new deadline is kept: Tick finds nothing due and sets it
    // again. A receiver's deadline moves with every piece of a block; restarting the timer for
    // each would cost more than the protocol itself.
    const TMs Deadline = FEngine->Deadline();
    const TMs Wait = std::max<TMs>(0, Deadline - Now());
    if (Deadline < 0)
        FTimer.stop();
    else if (!FTimer.isActive() || FTimer.remainingTime() > Wait)
        FTimer.start(static_cast<int>(Wait));
    if (OnChange)
        OnChange();
}

void TTransferSession::End() {
    if (FEnded)
        return;
    FEnded = true;
    FTimer.stop();
    FLinger.stop();
    if (OnEnd)
        OnEnd();
}
