/*
 * Routes the line requests of port objects into one shared TFakeLines, which logs them under FLock
 * and gives the answer the test chose with Refuse. TFakeLinesScope installs a maker that wraps
 * this object in a TFakeLineControl, so several controls share one log and one watcher. Watchers
 * are called with FLock released; FPlaying and FIdle make Stop wait until a call begun by Play has
 * returned.
 */
#include "FakeLines.h"

#include <cerrno>
#include <cstring>
#include <thread>

class TFakeLineControl : public ICommLineControl {
public:
    explicit TFakeLineControl(std::shared_ptr<TFakeLines> Lines) : FLines(std::move(Lines)) {
        FLines->Made();
    }
    ~TFakeLineControl() override {
        // Stop comes first, so a watch still running is logged as UNWATCH before GONE, and no
        // callback from Play outlives the control.
        FLines->Stop();
        FLines->Gone();
    }
    TLineResult SetDtr(bool Raised) override { return Level("DTR", Raised); }
    TLineResult SetRts(bool Raised) override { return Level("RTS", Raised); }
    TLineResult SetBreak(bool On) override { return Level("BREAK", On); }
    TLineResult SetFlow(TFlowControl Flow) override {
        const char* Names[] = {"无", "RTS/CTS", "XON/XOFF"};
        // The value of Flow indexes Names, so the order of the names must follow TFlowControl.
        return FLines->Answer("FLOW", std::string("FLOW ") + Names[static_cast<int>(Flow)]);
    }
    TLineResult SetRs485(bool On) override { return Level("RS485", On); }
    void StartModemWatch(TModemWatcher Watcher) override { FLines->Start(std::move(Watcher)); }
    void StopModemWatch() override { FLines->Stop(); }

private:
    TLineResult Level(const char* Name, bool On) {
        return FLines->Answer(Name, std::string(Name) + (On ? " 1" : " 0"));
    }
    std::shared_ptr<TFakeLines> FLines;
};

std::vector<std::string> TFakeLines::Calls() const {
    std::lock_guard<std::mutex> Lock(FLock);
    return FCalls;
}

void TFakeLines::ClearCalls() {
    std::lock_guard<std::mutex> Lock(FLock);
    FCalls.clear();
}

void TFakeLines::Refuse(const std::string& Name, int Error) {
    std::lock_guard<std::mutex> Lock(FLock);
    FRefusals[Name] = Error;
}

void TFakeLines::SetInitialLines(std::optional<TModemLines> Lines) {
    std::lock_guard<std::mutex> Lock(FLock);
    FInitial = Lines;
}

// Refused calls are logged too. Refusals are looked up by the bare Name, so Refuse("DTR", EIO)
// makes both "DTR 1" and "DTR 0" answer Failed.
TLineResult TFakeLines::Answer(const std::string& Name, const std::string& Call) {
    std::lock_guard<std::mutex> Lock(FLock);
    FCalls.push_back(Call);
    const auto Found = FRefusals.find(Name);
    if (Found == FRefusals.end() || Found->second == 0) {
        return TLineResult::Ok();
    }
    const int Error = Found->second;
    const bool Missing = Error == ENOTTY || Error == EINVAL;
    return {Missing ? TLineResult::TKind::Unsupported : TLineResult::TKind::Failed, Error,
            std::strerror(Error)};
}

void TFakeLines::Start(TModemWatcher Watcher) {
    std::optional<TModemLines> Initial;
    {
        std::lock_guard<std::mutex> Lock(FLock);
        FCalls.push_back("WATCH");
        Initial = FInitial;
        // Without initial lines this watcher is told so once and not kept, so Play cannot reach it
        // later.
        if (Initial) {
            FWatcher = Watcher;
        }
    }
    Watcher(Initial); // on the caller's thread, as the tty's source does
}

void TFakeLines::Stop() {
    std::unique_lock<std::mutex> Lock(FLock);
    // A watcher that called this from within Play would wait forever, as FPlaying falls only after
    // the watcher returns.
    FIdle.wait(Lock, [this] { return !FPlaying; });
    if (FWatcher) {
        FCalls.push_back("UNWATCH");
        FWatcher = nullptr;
    }
}

bool TFakeLines::Play(std::optional<TModemLines> Lines) {
    TModemWatcher Watcher;
    {
        std::lock_guard<std::mutex> Lock(FLock);
        if (!FWatcher) {
            return false;
        }
        Watcher = FWatcher;
        // Set under the same lock as the copy of the watcher, so Stop cannot slip in between and
        // return with the callback still to come.
        FPlaying = true;
        if (!Lines) {
            FWatcher = nullptr; // a source that can tell no more ends
        }
    }
    std::thread([&] { Watcher(Lines); }).join();
    std::lock_guard<std::mutex> Lock(FLock);
    FPlaying = false;
    FIdle.notify_all();
    return true;
}

bool TFakeLines::Watching() const {
    std::lock_guard<std::mutex> Lock(FLock);
    return static_cast<bool>(FWatcher);
}

int TFakeLines::Alive() const {
    std::lock_guard<std::mutex> Lock(FLock);
    return FAlive;
}

void TFakeLines::Made() {
    std::lock_guard<std::mutex> Lock(FLock);
    ++FAlive;
}

void TFakeLines::Gone() {
    std::lock_guard<std::mutex> Lock(FLock);
    --FAlive;
    FCalls.push_back("GONE");
}

TFakeLinesScope::TFakeLinesScope() {
    // The lambda and each control share ownership of FLines, so a control that outlives the scope
    // can still report to it.
    SetCommLineControlMaker([Lines = FLines](int /*Fd*/) -> std::unique_ptr<ICommLineControl> {
        return std::make_unique<TFakeLineControl>(Lines);
    });
}

TFakeLinesScope::~TFakeLinesScope() {
    SetCommLineControlMaker(nullptr);
}
