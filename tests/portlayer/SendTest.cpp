// The sending policy: the three failures, opening on demand with the wait that runs events,
// and blocks larger than one hand-over.

#include "CodePageUnit.h"
#include "MeterUnit.h"
#include "PtyDevice.h"
#include "Recorder.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

const std::string MissingPortName = "/nonexistent/velmora-port";

TEST(SendFailures, MessagesAndNothingOpened) {
    struct Case {
        const char* Name;
        std::function<void()> Run;
        std::string Message;
    };
    auto Closed = std::make_unique<TComm>();
    Closed->SetCommName(MissingPortName);
    TMeter MeterOnMissingPort;
    MeterOnMissingPort.AttachComm(Closed.get());
    const std::string OpenFailed = MissingPortName + Utf8ToGbk("打开串口出错");

    const Case Cases[] = {
        {"handler without a port object", [] { TComHandler().SendData(BytesOf("x")); },
         Utf8ToGbk("没有可用的串口对象") + "TComHandler"},
        {"meter without a port object", [] { TMeter().SendData(BytesOf("x")); },
         Utf8ToGbk("没有可用的串口对象") + "TMeter"},
        {"send on a port that cannot open", [&] { MeterOnMissingPort.SendData(BytesOf("x")); },
         OpenFailed},
        {"open a port that cannot open", [&] { MeterOnMissingPort.SetOpen(true); }, OpenFailed},
        {"meter whose port object was freed",
         [] {
             TMeter Meter;
             auto* Port = new TComm;
             Meter.AttachComm(Port);
             delete Port;
             Meter.SendData(BytesOf("x"));
         },
         Utf8ToGbk("没有可用的串口对象") + "TMeter"},
    };
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        try {
            Row.Run();
            ADD_FAILURE() << "no exception";
        } catch (const Exception& Error) {
            EXPECT_EQ(std::string(Error.what()), Row.Message);
        }
        EXPECT_EQ(Closed->PortHandle(), 0);
    }
}

TEST(SendFailures, NoPortObjectMeansNothingToOpenOrClose) {
    TMeter Meter;
    EXPECT_NO_THROW(Meter.SetOpen(true));
    EXPECT_NO_THROW(Meter.SetOpen(false));
    EXPECT_FALSE(Meter.IsOpen());
}

class SendOnDevice : public testing::Test {
protected:
    void SetUp() override {
        Port.SetCommName(Device.SlavePath());
        Port.SetReadIntervalTimeout(15);
        Meter.AttachComm(&Port);
        Meter.AddObserver(&Observer);
    }

    TPtyDevice Device;
    std::vector<TNotice> Journal;
    TRecorder Observer{Journal, 1};
    TComm Port;
    TMeter Meter;
};

// The send opens the closed port and waits with the event loop running: a block that the device
// sends meanwhile is delivered inside the send. The block being sent is the meter's own LastData,
// which that delivery replaces: the bytes sent must still be the ones handed in.
TEST_F(SendOnDevice, ClosedPortOpensAndDeliversInsideTheWait) {
    const TBytes Sent = BytesOf("PING");
    Meter.ReceiveData(Sent.data(), 4);
    Journal.clear();
    bool InsideSend = false;
    bool DeliveredInside = false;
    Observer.OnNotify = [&] { DeliveredInside = InsideSend; };
    QTimer::singleShot(0, [&] {
        Device.Send("reply during the wait");
        PumpUntil([&] { return !Journal.empty(); });
    });

    ASSERT_FALSE(Meter.IsOpen());
    const auto Start = std::chrono::steady_clock::now();
    InsideSend = true;
    const bool Queued = Meter.SendData(Meter.LastData());
    InsideSend = false;
    const auto Waited = std::chrono::steady_clock::now() - Start;

    EXPECT_TRUE(Queued);
    EXPECT_TRUE(Meter.IsOpen());
    EXPECT_GE(Waited, 190ms);
    ASSERT_EQ(Journal.size(), 1u);
    EXPECT_TRUE(DeliveredInside);
    EXPECT_EQ(Journal[0].Data, BytesOf("reply during the wait"));
    EXPECT_EQ(BytesOf(Device.Receive(4)), Sent);
}

TEST_F(SendOnDevice, EmptyBlockIsRefusedButStillOpensThePort) {
    EXPECT_FALSE(Meter.SendData({}));
    EXPECT_TRUE(Meter.IsOpen());
    EXPECT_FALSE(Meter.SendData({}));
    EXPECT_TRUE(Device.ReceiveWithin(100ms).empty());
}

TEST_F(SendOnDevice, LargeBlocksArriveWholeAndInOrder) {
    Meter.SetOpen(true);
    for (size_t Size : {size_t{65535}, size_t{65536}, size_t{200000}}) {
        SCOPED_TRACE(Size);
        TBytes Block(Size);
        for (size_t Index = 0; Index < Size; ++Index) {
            // A period that does not divide the 65535-byte parts: misordered parts would show.
            Block[Index] = static_cast<uint8_t>(Index % 251);
        }
        EXPECT_TRUE(Meter.SendData(Block));
        const TBytes Got = BytesOf(Device.Receive(Size, 20s));
        ASSERT_EQ(Got.size(), Size);
        EXPECT_TRUE(Got == Block);
    }
    EXPECT_TRUE(Device.ReceiveWithin(100ms).empty());
}

TEST_F(SendOnDevice, PortClosedBySetOpenFalse) {
    Meter.SetOpen(true);
    ASSERT_TRUE(Meter.IsOpen());
    Meter.SetOpen(true); // already open: left as it is
    EXPECT_TRUE(Meter.IsOpen());
    Meter.SetOpen(false);
    EXPECT_FALSE(Meter.IsOpen());
    EXPECT_EQ(Port.PortHandle(), 0);
}

} // namespace
