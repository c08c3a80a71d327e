// The port's read interval follows what listens to the line (ReadIntervalUnit): a file transfer,
// reply rules on Modbus RTU frames, else the usual. This is the one place that sets it.

#include "MainUnit.h"

#include "CommUnit.h"
#include "MeterUnit.h"
#include "ReadIntervalUnit.h"
#include "ReplyEngineUnit.h"
#include "TrafficRecorderUnit.h"

void TfrmMain::ApplyReadInterval() {
    TComm* Port = Meter != nullptr ? Meter->Comm() : nullptr;
    if (Port == nullptr)
        return;
    TReadIntervalNeeds Needs;
    Needs.Transfer = TransferHoldsPort();
    Needs.Rules = FReplyEngine && FReplyEngine->AnyRuleActs();
    Needs.ModbusFraming = TrafficRecorder != nullptr && TrafficRecorder->Modbus();
    Port->SetReadIntervalTimeout(ReadIntervalMs(Needs, *Port));
}
