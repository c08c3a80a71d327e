// A reply rule against a real slave, on pseudo-terminals, in one run:
//
// 1. From the last byte of a Modbus request to the first byte of its answer, as the master
//    sees it: the program's port object, traffic record and a rule that answers the request
//    (the frame ends after the record's frame gap, then the rule acts), and libmodbus's own
//    slave (modbus_receive/modbus_reply, which knows a request's length and waits for no gap).
//    The program's figure that counts is the time after the frame ended: less the gap.
// 2. The CPU of an open port with no traffic, without rules and with 100 ticked rules.
//
// Usage: reply_bench [rounds]  (default 200)

#include "BenchPty.h"

#include "CommUnit.h"
#include "ReadIntervalUnit.h"
#include "ReplyEngineUnit.h"
#include "TrafficRecorderUnit.h"
#include "TrafficTapUnit.h"

#include <QCoreApplication>
#include <QTimer>

#include <modbus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

const uint8_t Request[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B};
constexpr size_t AnswerBytes = 9; // 01 03 04 00 2A 01 02 + CRC

// Writes the request on Master and waits for the first byte of the answer; the time between,
// in microseconds (-1 when none came within a second). Reads the whole answer.
double AskOnce(int Master) {
    if (write(Master, Request, sizeof Request) != static_cast<ssize_t>(sizeof Request))
        return -1;
    const TClock::time_point Sent = TClock::now();
    pollfd Wait{Master, POLLIN, 0};
    if (poll(&Wait, 1, 1000) != 1)
        return -1;
    const double Us = std::chrono::duration<double, std::micro>(TClock::now() - Sent).count();
    size_t Got = 0;
    uint8_t Buffer[64];
    while (Got < AnswerBytes && poll(&Wait, 1, 200) == 1) {
        const ssize_t Count = read(Master, Buffer, sizeof Buffer);
        if (Count <= 0)
            break;
        Got += static_cast<size_t>(Count);
    }
    return Got >= AnswerBytes ? Us : -1;
}

struct TFigures {
    double Median = 0, P90 = 0, Max = 0;
    int Lost = 0;
};

TFigures Summarise(std::vector<double> Us) {
    TFigures Result;
    const auto Lost = std::remove(Us.begin(), Us.end(), -1.0);
    Result.Lost = static_cast<int>(Us.end() - Lost);
    Us.erase(Lost, Us.end());
    if (Us.empty())
        return Result;
    std::sort(Us.begin(), Us.end());
    Result.Median = Us[Us.size() / 2];
    Result.P90 = Us[Us.size() * 9 / 10];
    Result.Max = Us.back();
    return Result;
}

double CpuSeconds() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec +
           (Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for Seconds; the process's CPU seconds meanwhile.
double IdleCpu(double Seconds) {
    const double Before = CpuSeconds();
    QTimer::singleShot(static_cast<int>(Seconds * 1000), qApp, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    return CpuSeconds() - Before;
}

TReplyRule ModbusRule() {
    TReplyRule Rule;
    Rule.Match = "01 03 00 00 00 02 ?? ??";
    Rule.Data = "01 03 04 00 2A 01 02";
    Rule.Check = TSendCheck::Crc16;
    return Rule;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication Application(argc, argv);
    const int Rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    TTrafficRecorder Recorder;
    TTrafficTap Tap(Recorder);
    TReplyEngine Engine(Recorder);
    TPty Program;
    TComm Port;
    Port.SetCommName(Program.Path);
    Port.SetOutx_XonXoffFlow(false);
    Port.SetInx_XonXoffFlow(false);
    Engine.OnAction = [&](const TReplyRule&, const TBytes& Reply) {
        Port.SendBytes(Reply.data(), static_cast<uint16_t>(Reply.size()));
    };
    Port.OpenPort();

    // libmodbus's slave, on a pseudo-terminal of its own and a thread of its own.
    TPty Peer;
    modbus_t* Slave = modbus_new_rtu(Peer.Path, 9600, 'N', 8, 1);
    modbus_mapping_t* Registers = modbus_mapping_new(0, 0, 2, 0);
    Registers->tab_registers[0] = 42;
    Registers->tab_registers[1] = 258;
    modbus_set_slave(Slave, 1);
    if (Slave == nullptr || modbus_connect(Slave) != 0) {
        std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
        return 1;
    }
    std::atomic<bool> Stop{false};
    std::thread SlaveThread([&] {
        uint8_t Query[MODBUS_RTU_MAX_ADU_LENGTH];
        modbus_set_indication_timeout(Slave, 0, 200000);
        while (!Stop) {
            const int Length = modbus_receive(Slave, Query);
            if (Length > 0)
                modbus_reply(Slave, Query, Length, Registers);
        }
    });

    for (const bool Modbus : {false, true}) {
        Recorder.SetModbus(Modbus);
        // As the main window sets it for ticked rules.
        TReadIntervalNeeds Needs;
        Needs.Rules = true;
        Needs.ModbusFraming = Modbus;
        Port.SetReadIntervalTimeout(ReadIntervalMs(Needs, Port));
        Recorder.SetLineShape(9600, 10);
        Engine.SetRules({ModbusRule()});
        const double GapUs = Recorder.FrameGapUs();
        std::vector<double> Ours, Theirs;
        std::thread Master([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            for (int Round = 0; Round < Rounds; ++Round) {
                Ours.push_back(AskOnce(Program.Master));
                Theirs.push_back(AskOnce(Peer.Master));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        });
        QCoreApplication::exec();
        Master.join();
        const TFigures Rule = Summarise(Ours);
        const TFigures Slave = Summarise(Theirs);
        std::printf("frame gap %.2f ms (%s), read interval %u ms, %d rounds\n", GapUs / 1000,
                    Modbus ? "Modbus RTU at 9600 baud" : "the default", Port.ReadIntervalTimeout(),
                    Rounds);
        std::printf("  rule: request to first reply byte median %.2f ms, 90%% %.2f, max %.2f, "
                    "lost %d\n",
                    Rule.Median / 1000, Rule.P90 / 1000, Rule.Max / 1000, Rule.Lost);
        std::printf("  rule: after the frame ended (less the gap) median %.2f ms, 90%% %.2f\n",
                    (Rule.Median - GapUs) / 1000, (Rule.P90 - GapUs) / 1000);
        std::printf("  libmodbus slave: median %.2f ms, 90%% %.2f, max %.2f, lost %d\n",
                    Slave.Median / 1000, Slave.P90 / 1000, Slave.Max / 1000, Slave.Lost);
        std::printf("  ratio (rule less the gap / libmodbus slave), median: %.2f\n",
                    (Rule.Median - GapUs) / Slave.Median);
    }
    Stop = true;
    SlaveThread.join();
    modbus_close(Slave);
    modbus_free(Slave);
    modbus_mapping_free(Registers);

    // An open port with nothing coming: no rules, then 100 ticked ones.
    constexpr double IdleSeconds = 5;
    Engine.SetRules({});
    const double Bare = IdleCpu(IdleSeconds);
    Engine.SetRules(std::vector<TReplyRule>(100, ModbusRule()));
    const double WithRules = IdleCpu(IdleSeconds);
    std::printf("idle open port, %.0f s: CPU %.1f ms without rules, %.1f ms with 100 rules\n",
                IdleSeconds, Bare * 1000, WithRules * 1000);
    Port.ClosePort();
    return 0;
}
