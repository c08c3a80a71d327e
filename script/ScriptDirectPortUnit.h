#pragma once
// The port of a script run without a window: the port layer itself (a meter over the port
// manager's port objects), with 8 data bits, no parity and 1 stop bit. Notes go to the traffic
// record; there is no plot, so plot() keeps nothing. Owner (main) thread only.

#include "MeterUnit.h"
#include "ScriptPortUnit.h"
#include "TrafficRecorderUnit.h"

#include <optional>
#include <string>

class TScriptDirectPort : public IScriptPort {
public:
    static constexpr int32_t DefaultBaudRate = 9600;

    // The port manager (CommManager) must exist while the port does.
    explicit TScriptDirectPort(TTrafficRecorder& Recorder);
    ~TScriptDirectPort() override; // closes the port

    bool Send(const TBytes& Bytes) override;
    void SetDtr(bool On) override;
    void SetRts(bool On) override;
    bool Break(uint32_t Milliseconds) override;
    void Open(const std::string& Name, std::optional<int32_t> BaudRate) override;
    void Close() override;
    void Note(const std::string& Text) override;
    void Plot(size_t Channel, double Value) override;

private:
    void ApplyLines(TComm* Port) const;

    TTrafficRecorder& FRecorder;
    TMeter FMeter;
    std::string FName; // the port opened last (GBK)
    bool FDtr = true;
    bool FRts = true;
};
