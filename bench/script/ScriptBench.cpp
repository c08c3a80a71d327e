// A script's expect on a real port object over a pseudo-terminal: how long after the traffic
// record ends a frame (its last byte and the frame gap) the script has it, median and 95th
// percentile of Frames frames; and the CPU the process takes over a few seconds of a quiet open
// port, without a script and with one waiting in sleep, in expect and in recv.
// Prints "key value" lines. Usage: script_bench [frames]

#include "CommManagerUnit.h"
#include "ScriptDirectPortUnit.h"
#include "ScriptEngineUnit.h"
#include "TrafficRecorderUnit.h"
#include "TrafficTapUnit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

int64_t MonoNs() {
    return TCommTime::MonoNow();
}

double CpuMs() {
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return static_cast<double>(T.tv_sec) * 1e3 + static_cast<double>(T.tv_nsec) / 1e6;
}

// The event loop sleeps between events, as the program's does.
void Pump(int Milliseconds) {
    QEventLoop Loop;
    QTimer::singleShot(Milliseconds, &Loop, &QEventLoop::quit);
    Loop.exec();
}

// The port of the script, whose note() marks the moment the script went on.
class TTimedPort : public TScriptDirectPort {
public:
    using TScriptDirectPort::TScriptDirectPort;
    void Note(const std::string&) override { Noted.push_back(MonoNs()); }
    std::vector<int64_t> Noted;
};

// Hears the record end each received frame.
class TEnds : public ITrafficListener {
public:
    void FrameClosed(const TTrafficFrame& Frame) override {
        if (Frame.Direction == TTrafficDirection::Received)
            Ended.push_back(MonoNs());
    }
    std::vector<int64_t> Ended;
};

double Percentile(std::vector<double> Values, double Share) {
    if (Values.empty())
        return -1;
    std::sort(Values.begin(), Values.end());
    return Values[static_cast<size_t>(Share * static_cast<double>(Values.size() - 1))];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication Application(argc, argv);
    const int Frames = argc > 1 ? std::atoi(argv[1]) : 200;
    int Master = -1;
    int Slave = -1;
    char Name[128] = {};
    if (openpty(&Master, &Slave, Name, nullptr, nullptr) != 0)
        return 1;
    termios Raw{};
    tcgetattr(Slave, &Raw);
    cfmakeraw(&Raw);
    tcsetattr(Slave, TCSANOW, &Raw);

    CommManager = new TCommManager();
    int Status = 0;
    {
        TTrafficRecorder Recorder;
        TTrafficTap Tap(Recorder);
        TEnds Ends;
        Recorder.AddListener(&Ends);
        TTimedPort Port(Recorder);
        Port.Open(Name, 115200);
        TScriptEngine Engine(Port, Recorder);
        bool Ended = false;
        Engine.OnEnd = [&](const TScriptEnd& End) {
            Ended = true;
            if (End.Kind == TScriptEndKind::Failed)
                std::fprintf(stderr, "%s\n", End.Message.c_str());
        };

        // Quiet port, no script.
        Pump(300);
        double Before = CpuMs();
        Pump(3000);
        std::printf("script_idle_none_cpu_ms_per_s %.3f\n", (CpuMs() - Before) / 3);
        for (const char* Waiting : {"sleep(100000)", "expect('never', 100000)", "recv(100000)"}) {
            Engine.Start(Waiting, "idle.lua");
            Pump(300);
            Before = CpuMs();
            Pump(3000);
            const std::string Key = std::string(Waiting).substr(0, std::string(Waiting).find('('));
            std::printf("script_idle_%s_cpu_ms_per_s %.3f\n", Key.c_str(), (CpuMs() - Before) / 3);
            Engine.Stop();
        }

        // The device sends a frame every 40 ms (the gap is 20 ms); the script notes each.
        Ended = false;
        QEventLoop Loop;
        Engine.OnEnd = [&](const TScriptEnd&) {
            Ended = true;
            Loop.quit();
        };
        Engine.Start("for i = 1, " + std::to_string(Frames) +
                         " do\n  if not expect('PING', 2000) then exit(1) end\n  note('')\nend",
                     "expect.lua");
        std::atomic<bool> Stop{false};
        std::thread Device([&] {
            for (int Index = 0; Index < Frames && !Stop; ++Index) {
                const std::string Frame = "PING " + std::to_string(Index) + "\r\n";
                if (write(Master, Frame.data(), Frame.size()) < 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
        });
        QTimer::singleShot(Frames * 100 + 5000, &Loop, &QEventLoop::quit);
        if (!Ended)
            Loop.exec();
        Stop = true;
        Device.join();
        std::vector<double> Delays;
        const size_t Count = std::min(Ends.Ended.size(), Port.Noted.size());
        for (size_t Index = 0; Index < Count; ++Index)
            Delays.push_back(static_cast<double>(Port.Noted[Index] - Ends.Ended[Index]) / 1e6);
        std::printf("script_expect_frames %zu\n", Count);
        std::printf("script_expect_after_frame_end_median_ms %.3f\n", Percentile(Delays, 0.5));
        std::printf("script_expect_after_frame_end_p95_ms %.3f\n", Percentile(Delays, 0.95));
        std::printf("script_expect_after_frame_end_max_ms %.3f\n", Percentile(Delays, 1.0));
        Status = Count == static_cast<size_t>(Frames) ? 0 : 1;
        Recorder.RemoveListener(&Ends);
        Engine.Stop();
        Port.Close();
    }
    delete CommManager;
    CommManager = nullptr;
    close(Master);
    close(Slave);
    return Status;
}
