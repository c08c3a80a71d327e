#pragma once
// The control lines of a port on another machine that speaks RFC 2217: DTR, RTS, the break and
// the flow control go to the server as SET-CONTROL commands, and the modem lines are the ones the
// server reports in NOTIFY-MODEMSTATE. The server's port has no RS-485 mode that a client can ask
// for. A raw TCP port has no line control at all.
//
// Thread safety: the owner thread only, as for every line control of the port object
// (CommLineControl.h). The port object hands each NOTIFY-MODEMSTATE in on that thread too, so the
// watcher is called there.

#include "CommLineControl.h"

#include <functional>
#include <optional>
#include <vector>

class TNetLineControl : public ICommLineControl {
public:
    // Queues one com-port command for the server. Setting names it for the list of the settings
    // the server did not confirm; null: no confirmation is expected.
    using TSendCommand =
        std::function<void(uint8_t Code, std::vector<uint8_t> Value, const char* Setting)>;
    explicit TNetLineControl(TSendCommand Send) : FSend(std::move(Send)) {}

    // Each is queued and counts as done: whether the server confirms is for the port object's
    // one-second rule.
    TLineResult SetDtr(bool Raised) override;
    TLineResult SetRts(bool Raised) override;
    TLineResult SetBreak(bool On) override;
    TLineResult SetFlow(TFlowControl Flow) override;
    TLineResult SetRs485(bool On) override; // unsupported: RFC 2217 has no such mode

    // The lines are unknown until the server first reports them: the watcher is called first
    // then, not at the start.
    void StartModemWatch(TModemWatcher Watcher) override;
    void StopModemWatch() override;

    // Asks the server to report every change of the four lines (SET-MODEMSTATE-MASK); servers
    // answer with the lines as they are now.
    void AskForModemLines();
    // A NOTIFY-MODEMSTATE value from the server: the watcher hears of lines that changed.
    void ServerModemState(uint8_t State);
    // The lines a NOTIFY-MODEMSTATE value reports.
    static TModemLines LinesOf(uint8_t State);

private:
    TLineResult Control(uint8_t Value, const char* Setting);

    TSendCommand FSend;
    TModemWatcher FWatcher;
    std::optional<TModemLines> FLast; // as last reported to the watcher
};
