// The tty's own line control: the errors a pseudo-terminal gives for each line call, and the
// modem-line thread played through the ioctl seam (a driver that blocks in TIOCMIWAIT, has none,
// or goes away), which must end when asked however it waits.
#include "CommLineControl.h"
#include "LineProbe.h"
#include "PtyDevice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

using TKind = TLineResult::TKind;

struct TCallCase {
    const char* What;
    TLineResult (*Call)(ICommLineControl&);
    TKind Kind;
};

// What a pseudo-terminal answers: no modem lines and no RS-485, but a break it takes (the pty
// driver has no break of its own and the tty layer accepts it) and flow bits in its settings.
const TCallCase PtyCases[] = {
    {"DTR", [](ICommLineControl& L) { return L.SetDtr(false); }, TKind::Unsupported},
    {"RTS", [](ICommLineControl& L) { return L.SetRts(true); }, TKind::Unsupported},
    {"RS-485", [](ICommLineControl& L) { return L.SetRs485(true); }, TKind::Unsupported},
    {"break on", [](ICommLineControl& L) { return L.SetBreak(true); }, TKind::Done},
    {"break off", [](ICommLineControl& L) { return L.SetBreak(false); }, TKind::Done},
    {"flow", [](ICommLineControl& L) { return L.SetFlow(TFlowControl::RtsCts); }, TKind::Done},
};

TEST(TtyLines, PseudoTerminalAnswers) {
    TPtyDevice Device;
    const std::unique_ptr<ICommLineControl> Lines = MakeTtyLineControl(Device.Slave());
    for (const TCallCase& Case : PtyCases) {
        SCOPED_TRACE(Case.What);
        const TLineResult Result = Case.Call(*Lines);
        EXPECT_EQ(Result.Kind, Case.Kind) << Result.Reason;
        if (Case.Kind == TKind::Unsupported) {
            EXPECT_FALSE(Result.Reason.empty());
        }
    }
    TLineProbe Probe;
    ASSERT_TRUE(ProbeLine(Device.Slave(), Probe));
    EXPECT_TRUE(Probe.HardwareHandshake);
    EXPECT_TRUE(Lines->SetFlow(TFlowControl::XonXoff).Done());
    ASSERT_TRUE(ProbeLine(Device.Slave(), Probe));
    EXPECT_FALSE(Probe.HardwareHandshake);
    EXPECT_TRUE(Probe.XonXoffOut && Probe.XonXoffIn);
}

TEST(TtyLines, PseudoTerminalCannotTellItsLinesAndGetsNoThread) {
    TPtyDevice Device;
    const int Before = CountThreads();
    const std::unique_ptr<ICommLineControl> Lines = MakeTtyLineControl(Device.Slave());
    std::vector<std::optional<TModemLines>> Seen;
    Lines->StartModemWatch([&](std::optional<TModemLines> L) { Seen.push_back(L); });
    EXPECT_EQ(Seen, (std::vector<std::optional<TModemLines>>{std::nullopt}));
    EXPECT_EQ(CountThreads(), Before);
    Lines->StopModemWatch();
}

// A driver played through the ioctl seam: TIOCMGET gives Bits; TIOCMIWAIT sleeps until a change
// is played (interruptibly, as the kernel does) or answers WaitError.
struct TPlayedDriver {
    std::mutex Lock;
    int Bits = 0;
    int WaitError = 0;
    int GetError = 0;
    int Changed = eventfd(0, EFD_CLOEXEC);
    int Waits = 0;
    std::condition_variable Waiting;

    ~TPlayedDriver() { close(Changed); }
    void Change(int NewBits) {
        {
            std::lock_guard<std::mutex> Guard(Lock);
            Bits = NewBits;
        }
        eventfd_write(Changed, 1);
    }
};

TPlayedDriver* Driver = nullptr;

int PlayedIoctl(int /*Fd*/, unsigned long Request, void* Arg) {
    std::unique_lock<std::mutex> Guard(Driver->Lock);
    if (Request == TIOCMGET) {
        if (Driver->GetError != 0) {
            errno = Driver->GetError;
            return -1;
        }
        *static_cast<int*>(Arg) = Driver->Bits;
        return 0;
    }
    if (Request != TIOCMIWAIT) {
        errno = ENOTTY;
        return -1;
    }
    ++Driver->Waits;
    Driver->Waiting.notify_all();
    if (Driver->WaitError != 0) {
        errno = Driver->WaitError;
        return -1;
    }
    Guard.unlock();
    pollfd Change{Driver->Changed, POLLIN, 0};
    if (poll(&Change, 1, -1) < 0) {
        return -1; // EINTR: the signal the stop sends
    }
    eventfd_t Count = 0;
    eventfd_read(Driver->Changed, &Count);
    return 0;
}

class TtyModemThread : public testing::Test {
protected:
    void SetUp() override {
        Driver = &Played;
        CommLineIoctl = PlayedIoctl;
    }
    void TearDown() override {
        Lines.reset();
        CommLineIoctl = Saved;
        Driver = nullptr;
    }
    void Start() {
        Lines = MakeTtyLineControl(-1);
        Lines->StartModemWatch([this](std::optional<TModemLines> L) {
            std::lock_guard<std::mutex> Guard(SeenLock);
            Seen.push_back(L);
            SeenChanged.notify_all();
        });
    }
    bool WaitSeen(size_t Count) {
        std::unique_lock<std::mutex> Guard(SeenLock);
        return SeenChanged.wait_for(Guard, std::chrono::seconds(10),
                                    [&] { return Seen.size() >= Count; });
    }
    bool WaitInWait(int Count) {
        std::unique_lock<std::mutex> Guard(Played.Lock);
        return Played.Waiting.wait_for(Guard, std::chrono::seconds(10),
                                       [&] { return Played.Waits >= Count; });
    }

    TLineIoctlCall Saved = CommLineIoctl.load();
    TPlayedDriver Played;
    std::unique_ptr<ICommLineControl> Lines;
    std::mutex SeenLock;
    std::condition_variable SeenChanged;
    std::vector<std::optional<TModemLines>> Seen;
};

TEST_F(TtyModemThread, ReportsChangesAndEndsFromInsideTheWait) {
    Played.Bits = TIOCM_DSR;
    Start();
    ASSERT_TRUE(WaitSeen(1));
    EXPECT_EQ(Seen[0], (TModemLines{.Dsr = true}));
    Played.Change(TIOCM_DSR | TIOCM_CTS | TIOCM_CD);
    ASSERT_TRUE(WaitSeen(2));
    EXPECT_EQ(Seen[1], (TModemLines{.Cts = true, .Dsr = true, .Dcd = true}));
    ASSERT_TRUE(WaitInWait(2)); // asleep in the wait again
    Lines->StopModemWatch();    // returns only once the thread has ended
    EXPECT_EQ(Seen.size(), 2u);
}

TEST_F(TtyModemThread, LostDeviceEndsTheLampsQuietly) {
    Played.WaitError = EIO;
    Start();
    ASSERT_TRUE(WaitSeen(2));
    EXPECT_EQ(Seen[1], std::nullopt);
    Lines->StopModemWatch();
    EXPECT_EQ(Seen.size(), 2u);
}

TEST_F(TtyModemThread, WithoutTheWaitItLooksTwentyTimesASecond) {
    Played.WaitError = EINVAL;
    Start();
    ASSERT_TRUE(WaitSeen(1));
    {
        std::lock_guard<std::mutex> Guard(Played.Lock);
        Played.Bits = TIOCM_RNG;
    }
    ASSERT_TRUE(WaitSeen(2));
    EXPECT_EQ(Seen[1], (TModemLines{.Ri = true}));
    Lines->StopModemWatch();
    EXPECT_EQ(Played.Waits, 1) << "TIOCMIWAIT is asked once";
}

TEST_F(TtyModemThread, DeviceThatStopsAnsweringTheLinesEndsToo) {
    Start();
    ASSERT_TRUE(WaitInWait(1));
    {
        std::lock_guard<std::mutex> Guard(Played.Lock);
        Played.GetError = EIO;
    }
    Played.Change(0);
    ASSERT_TRUE(WaitSeen(2));
    EXPECT_EQ(Seen[1], std::nullopt);
}

} // namespace
