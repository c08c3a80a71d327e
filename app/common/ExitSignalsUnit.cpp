#include "ExitSignalsUnit.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Handled[] = {SIGINT, SIGTERM, SIGHUP};

int ReadEnd = -1;
int WriteEnd = -1;
volatile sig_atomic_t InterruptSeen = 0;

// Only async-signal-safe calls: a write of one byte (a full pipe drops it, the notice is the
// same), and _exit for the second Ctrl+C.
void Handle(int Number) {
    const int SavedErrno = errno;
    if (Number == SIGINT) {
        if (InterruptSeen)
            ::_exit(TExitSignals::InterruptedTwiceExitCode);
        InterruptSeen = 1;
    }
    const unsigned char Byte = static_cast<unsigned char>(Number);
    [[maybe_unused]] const ssize_t Written = ::write(WriteEnd, &Byte, 1);
    errno = SavedErrno;
}

void SetHandler(void (*Handler)(int)) {
    struct sigaction Action {};
    Action.sa_handler = Handler;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    for (int Number : Handled)
        ::sigaction(Number, &Action, nullptr);
}

} // namespace

TExitSignals::TExitSignals(QObject* Owner) : QObject(Owner) {
    int Ends[2];
    if (::pipe2(Ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals then keep their default: they end the program as before
    ReadEnd = Ends[0];
    WriteEnd = Ends[1];
    InterruptSeen = 0;
    FNotifier = new QSocketNotifier(ReadEnd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { PipeReadable(); });
    SetHandler(Handle);
}

TExitSignals::~TExitSignals() {
    if (FNotifier == nullptr)
        return;
    SetHandler(SIG_DFL);
    delete FNotifier;
    ::close(ReadEnd);
    ::close(WriteEnd);
    ReadEnd = WriteEnd = -1;
}

void TExitSignals::PipeReadable() {
    unsigned char Numbers[16];
    ssize_t Got;
    while ((Got = ::read(ReadEnd, Numbers, sizeof(Numbers))) > 0)
        for (ssize_t Index = 0; Index < Got; ++Index)
            if (OnSignal)
                OnSignal(Numbers[Index]);
}
