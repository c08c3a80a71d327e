#pragma once
// A line control that records what the port object asks of its lines and plays modem-line
// changes, for the tests: pseudo-terminals have no modem lines, no break and no RS-485.
// While a TFakeLinesScope lives, every port object opened gets a fake line control that reports
// to it.

#include "CommLineControl.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TFakeLines {
public:
    // The calls so far, in order: "DTR 1", "RTS 0", "BREAK 1", "FLOW RTS/CTS", "RS485 1",
    // "WATCH", "UNWATCH", "GONE" (the line control destroyed).
    std::vector<std::string> Calls() const;
    void ClearCalls();
    // Answers the call named Name ("DTR", "RTS", "BREAK", "FLOW", "RS485") with Error from now
    // on (0: done). ENOTTY and EINVAL answer as a missing line, others as a failure.
    void Refuse(const std::string& Name, int Error);
    // What a new watch reports first; nullopt: the port cannot tell.
    void SetInitialLines(std::optional<TModemLines> Lines);
    // Calls the watcher from a thread of its own, as a driver's source does, and waits for it.
    // False when no watch is running.
    bool Play(std::optional<TModemLines> Lines);
    bool Watching() const;
    // Line controls made and not yet destroyed.
    int Alive() const;

private:
    friend class TFakeLineControl;
    TLineResult Answer(const std::string& Name, const std::string& Call);
    void Start(TModemWatcher Watcher);
    void Stop();
    void Made();
    void Gone();

    mutable std::mutex FLock;
    std::condition_variable FIdle;
    std::vector<std::string> FCalls;
    std::map<std::string, int> FRefusals;
    std::optional<TModemLines> FInitial = TModemLines{};
    TModemWatcher FWatcher;
    bool FPlaying = false;
    int FAlive = 0;
};

class TFakeLinesScope {
public:
    TFakeLinesScope();
    ~TFakeLinesScope(); // the port objects' own line controls again
    TFakeLinesScope(const TFakeLinesScope&) = delete;
    TFakeLinesScope& operator=(const TFakeLinesScope&) = delete;
    TFakeLines& operator*() { return *FLines; }
    TFakeLines* operator->() { return FLines.get(); }

private:
    std::shared_ptr<TFakeLines> FLines = std::make_shared<TFakeLines>();
};
