#pragma once
// The signals that ask the program to end (SIGINT from Ctrl+C, SIGTERM, SIGHUP when its terminal
// goes) reach the event loop through a self-pipe: the handler only writes the signal's number,
// and OnSignal runs on the main thread like any other event, so the program can end as its exit
// command does, settings saved and log flushed. A second SIGINT before the program has ended
// ends it at once (exit code 130), for an exit that does not finish.

#include <QObject>

#include <functional>

class QSocketNotifier;

class TExitSignals : public QObject {
public:
    // Installs the handlers; one object at a time.
    explicit TExitSignals(QObject* Owner = nullptr);
    // Puts the default handlers back.
    ~TExitSignals() override;

    // Runs on the thread that made the object, once for each signal received.
    std::function<void(int Signal)> OnSignal;

    static constexpr int InterruptedTwiceExitCode = 130;

private:
    void PipeReadable();

    QSocketNotifier* FNotifier = nullptr;
};
