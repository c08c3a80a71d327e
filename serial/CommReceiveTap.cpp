#include "CommReceiveTap.h"

#include <algorithm>
#include <utility>

namespace {

// The listening taps. A read thread feeds them under the lock, so a tap that stops listening
// waits for a feed under way and is never reached afterwards.
std::mutex RegistryLock;
std::vector<TCommReceiveTap*> Registry;
std::atomic<size_t> Listeners{0};

constexpr size_t MostPieces = 1u << 16;

} // namespace

TCommReceiveTap::TCommReceiveTap(std::function<void()> Wake, size_t Bound)
    : FWake(std::move(Wake)), FBound(Bound) {}

TCommReceiveTap::~TCommReceiveTap() {
    Listen(false);
}

void TCommReceiveTap::Listen(bool On) {
    if (On == FListening)
        return;
    FListening = On;
    std::lock_guard Guard(RegistryLock);
    if (On)
        Registry.push_back(this);
    else
        Registry.erase(std::remove(Registry.begin(), Registry.end(), this), Registry.end());
    Listeners.store(Registry.size(), std::memory_order_relaxed);
}

TTapBatch TCommReceiveTap::Take(bool HoldWake) {
    TTapBatch Batch;
    std::lock_guard Guard(FLock);
    std::swap(Batch, FPending);
    FWakePending = HoldWake;
    return Batch;
}

void TCommReceiveTap::Append(const TComm* Port, const uint8_t* Data, size_t Count, TCommTime When) {
    bool Wake = false;
    {
        std::lock_guard Guard(FLock);
        const size_t Room = FBound - std::min(FBound, FPending.Bytes.size());
        const size_t Kept = std::min(Room, Count);
        FPending.Dropped += Count - Kept;
        // A piece a read, but never more pieces than the bound allows: past it a read's bytes
        // join the piece before, taking its time.
        const bool NewPiece = FPending.Pieces.size() < MostPieces;
        if (Kept > 0) {
            if (NewPiece)
                FPending.Pieces.push_back(TTapPiece{FPending.Bytes.size(), Port, When});
            FPending.Bytes.append(reinterpret_cast<const char*>(Data), Kept);
        }
        Wake = !FWakePending && (Kept > 0 || FPending.Dropped > 0);
        FWakePending = FWakePending || Wake;
    }
    if (Wake && FWake)
        FWake();
}

bool CommReceiveTapped() {
    return Listeners.load(std::memory_order_relaxed) > 0;
}

void CommReceiveTapFeed(const TComm* Port, const uint8_t* Data, size_t Count, TCommTime When) {
    if (Count == 0)
        return;
    std::lock_guard Guard(RegistryLock);
    for (TCommReceiveTap* Tap : Registry)
        Tap->Append(Port, Data, Count, When);
}
