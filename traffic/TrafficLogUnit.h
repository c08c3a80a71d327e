#pragma once
// The continuous log of the traffic record: every row, as it enters the record, as one line of
// the log file (TrafficTextUnit's LogLine), made and written by a TLogWriter's thread. Owner
// thread only.

#include "LogWriterUnit.h"
#include "TrafficRecorderUnit.h"

#include <memory>

class TTrafficLog : public ITrafficListener {
public:
    TTrafficLog(TTrafficRecorder& Recorder, std::unique_ptr<TLogWriter> Writer);
    ~TTrafficLog() override; // stops listening, then writes what is queued
    TTrafficLog(const TTrafficLog&) = delete;
    TTrafficLog& operator=(const TTrafficLog&) = delete;

    void FrameClosed(const TTrafficFrame& Frame) override;
    TLogWriter& Writer() { return *FWriter; }

private:
    TTrafficRecorder& FRecorder;
    std::unique_ptr<TLogWriter> FWriter;
};
