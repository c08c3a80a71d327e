/*
 * Drives one engine over one descriptor in a single loop: Between acts, pending output is written,
 * the end is checked, poll waits, and what arrived is fed before the engine's own Poll. A lost
 * line only clears LineOpen; the engine then ends by its deadlines or by the limit.
 */
#include "TransferPumpUnit.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

TMs TransferNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {
bool WriteAll(int Fd, const std::vector<uint8_t>& Bytes) {
    size_t Done = 0;
    while (Done < Bytes.size()) {
        const ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0 && errno == EAGAIN) {
            pollfd Out{Fd, POLLOUT, 0};
            ::poll(&Out, 1, 100);
            continue;
        }
        if (N <= 0)
            return false;
        Done += static_cast<size_t>(N);
    }
    return true;
}
} // namespace

TTransferState RunOnFd(TTransferEngine& Engine, int Fd, TMs Limit,
                       const std::function<void(TTransferEngine&)>& Between) {
    TMs End = TransferNow() + Limit;
    bool Lingering = false;
    Engine.Start(TransferNow());
    bool LineOpen = true;
    uint8_t Buffer[4096];
    while (true) {
        if (Between)
            Between(Engine);
        if (LineOpen && !WriteAll(Fd, Engine.TakeOutput()))
            LineOpen = false;
        const TMs Now = TransferNow();
        // Output went out just above, so the engine's last bytes are written before the loop ends.
        // Only our own cancel on an open line goes on from here.
        if (Engine.Finished() && (Engine.Failure() != TTransferFailure::Cancelled || !LineOpen))
            break;
        if (Engine.Finished() && !Lingering) {
            // Our cancel: the other side is heard a while longer, and cancelled again if it
            // goes on.
            Lingering = true;
            End = Now + TTransferEngine::CancelLinger;
        }
        // Reached at the limit or at the end of the linger. At the limit the cancel is written
        // once, with no linger after it.
        if (Now >= End) {
            if (!Engine.Finished())
                Engine.Cancel(Now);
            if (LineOpen)
                WriteAll(Fd, Engine.TakeOutput());
            break;
        }
        // The nearest event sets the wait: with 5000 ms left and a deadline 300 ms ahead it is
        // 300, or 20 when Between is set, so that Between runs often. A deadline already past
        // gives 0.
        TMs Wait = End - Now;
        if (Engine.Deadline() >= 0)
            Wait = std::min(Wait, std::max<TMs>(0, Engine.Deadline() - Now));
        if (Between)
            Wait = std::min<TMs>(Wait, 20);
        pollfd In{Fd, POLLIN, 0};
        // Without a line, poll only sleeps; a hung-up descriptor would report ready at once and
        // spin the loop.
        const int Ready = LineOpen ? ::poll(&In, 1, static_cast<int>(Wait))
                                   : ::poll(nullptr, 0, static_cast<int>(Wait));
        if (Ready > 0 && (In.revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
            if (N > 0)
                Engine.Feed(Buffer, static_cast<size_t>(N), TransferNow());
            else if (N == 0 || (errno != EINTR && errno != EAGAIN))
                LineOpen = false;
        }
        Engine.Poll(TransferNow());
    }
    return Engine.State();
}
