#include "TrafficLogUnit.h"

#include "TrafficTextUnit.h"

TTrafficLog::TTrafficLog(TTrafficRecorder& Recorder, std::unique_ptr<TLogWriter> Writer)
    : FRecorder(Recorder), FWriter(std::move(Writer)) {
    FRecorder.AddListener(this);
}

TTrafficLog::~TTrafficLog() {
    FRecorder.RemoveListener(this);
}

void TTrafficLog::FrameClosed(const TTrafficFrame& Frame) {
    FWriter->Add(LogLine(Frame, FRecorder.Modbus()));
}
