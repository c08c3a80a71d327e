// The traffic record's Modbus RTU notes on a real exchange with the virtual device: requests and
// answers with right CRCs, an exception answer, a request with a wrong CRC (which the device
// leaves unanswered) and one too short.

#include "ChildProcess.h"
#include "CommUnit.h"
#include "ConvertUnit.h"
#include "ModbusCheckUnit.h"
#include "PtyDevice.h"
#include "TrafficRecorderUnit.h"
#include "TrafficTapUnit.h"
#include "TrafficTextUnit.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Starts the device program, sends it requests through TComm and compares the notes recorded for
// both directions with a list built during the exchange. The tap is tied to the recorder before
// the port opens, and the rows are read from the recorder's ring after it closes. Each request is
// settled, by an answer or a quiet wait, before the next one goes out, which keeps the order of
// rows predictable.
const char* const DevicePath = VELMORA_DEVICE_PATH;

struct TExchange {
    const char* Request;
    const char* RequestNote;
    const char* AnswerNote; // nullptr: the device does not answer
};

TEST(TrafficModbus, NotesOfAnExchangeWithTheDevice) {
    TChildProcess Device(DevicePath, {"--mode", "modbus"});
    ASSERT_TRUE(Device.Started());
    // The port's name is not known beforehand; the device prints it as its first line.
    const std::optional<std::string> Port = Device.ReadLine();
    ASSERT_TRUE(Port) << "no port path printed";

    TTrafficRecorder Recorder;
    Recorder.SetModbus(true);
    TTrafficTap Tap(Recorder);
    TComm Comm;
    Comm.SetCommName(*Port);
    // Modbus frames are binary, and software flow control would take the bytes 11 and 13 hex out
    // of the stream.
    Comm.SetOutx_XonXoffFlow(false);
    Comm.SetInx_XonXoffFlow(false);
    Comm.SetReadIntervalTimeout(15);
    Comm.OpenPort();

    // The second request uses a function the device lacks, so its answer carries 84, which is 04
    // plus 80 hex.
    const TExchange Exchanges[] = {
        {"01 03 00 00 00 01 84 0A", "地址 01 功能 03 CRC正确", "地址 01 功能 03 CRC正确"},
        {"01 04 00 00 00 01 31 CA", "地址 01 功能 04 CRC正确", "地址 01 功能 84 异常 01 CRC正确"},
        {"01 03 00 00 00 01 84 0B", "地址 01 功能 03 CRC错误，应为 84 0A", nullptr},
        {"01 03", "帧过短", nullptr},
    };
    std::vector<std::string> Expected;
    for (const TExchange& Exchange : Exchanges) {
        const TBytes Request = HexToBytes(Exchange.Request);
        ASSERT_TRUE(Comm.SendBytes(Request.data(), static_cast<uint16_t>(Request.size())));
        Expected.push_back(std::string("发 ") + Exchange.RequestNote);
        if (Exchange.AnswerNote != nullptr) {
            Expected.push_back(std::string("收 ") + Exchange.AnswerNote);
            const size_t Rows = Recorder.Ring().Size();
            ASSERT_TRUE(PumpUntil([&] {
                // Checking the direction keeps a row for the sent request from ending the wait.
                return Recorder.Ring().Size() >= Rows + 1 &&
                       Recorder.Ring().Back().Direction == TTrafficDirection::Received;
            })) << Exchange.Request;
        } else {
            // The pause also separates this bad frame from the next request, since silence is what
            // ends a frame. An unexpected answer would add a row and fail the final comparison.
            PumpFor(100ms); // the device keeps quiet
        }
    }
    Comm.ClosePort();
    std::vector<std::string> Notes;
    for (size_t Index = 0; Index < Recorder.Ring().Size(); ++Index) {
        const TTrafficFrame& Row = Recorder.Ring().At(Index);
        // Event rows are no frames and have no entry in Expected.
        if (Row.Direction != TTrafficDirection::Event)
            Notes.push_back(DirectionText(Row.Direction) + " " + NoteText(Row, true));
    }
    EXPECT_EQ(Notes, Expected);
    Device.Signal(SIGTERM);
    // Exit code 0 shows that the device ended in an orderly way on SIGTERM and was not killed by
    // it.
    EXPECT_EQ(Device.WaitForExit(), 0) << Device.AllErrors();
}

} // namespace
