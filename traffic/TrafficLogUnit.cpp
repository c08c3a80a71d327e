#include "TrafficLogUnit.h"

#include "TrafficTextUnit.h"

TTrafficLog::TTrafficLog(TTrafficRecorder& Recorder, std::unique_ptr<TLogWriter> Writer)
    : FRecorder(Recorder), FWriter(std::move(Writer)) {
    FRecorder.AddListener(this);
}

TTrafficLog::~TTrafficLog() {
    FRecorder.RemoveListener(this);
}

// The line is made on the writer's thread from a copy of the row: its hex is three times as long
// as its bytes, and the owner thread is the one that receives.
void TTrafficLog::FrameClosed(const TTrafficFrame& Frame) {
    FWriter->AddMade(Frame.Bytes.size() * 3 + 64,
                     [Frame, Modbus = FRecorder.Modbus()](std::string& Text) {
                         Text += LogLine(Frame, Modbus);
                     });
}
