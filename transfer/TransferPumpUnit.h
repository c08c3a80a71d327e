#pragma once
// Runs an engine on a file descriptor (a socket pair or a pipe to the other side) until it
// finishes: for the tests against lrzsz and for the bench, where no port and no event loop is
// wanted. The window's transfers go through TTransferSession instead.

#include "TransferEngineUnit.h"

#include <functional>

// The monotonic clock in milliseconds, as the engines count time.
TMs TransferNow();

// Feeds the engine from Fd and writes its output to Fd until it has finished or Limit ms have
// passed (then it is cancelled). Each time round, Between (when set) may act on the engine (a
// test cancels there, or answers a decision). Returns the engine's state at the end.
TTransferState RunOnFd(TTransferEngine& Engine, int Fd, TMs Limit,
                       const std::function<void(TTransferEngine&)>& Between = {});
