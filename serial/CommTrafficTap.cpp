/*
 * Keeps the tap pointer beside an atomic flag that other threads can read.
 */
#include "CommTrafficTap.h"

#include <atomic>

namespace {

ICommTrafficTap* Tap = nullptr;
std::atomic<bool> Tapped{false};

} // namespace

void SetCommTrafficTap(ICommTrafficTap* NewTap) {
    Tap = NewTap;
    Tapped.store(NewTap != nullptr);
}

ICommTrafficTap* CommTrafficTap() {
    return Tap;
}

bool CommTrafficTapped() {
    // Relaxed is enough: the flag publishes no other data.
    return Tapped.load(std::memory_order_relaxed);
}
