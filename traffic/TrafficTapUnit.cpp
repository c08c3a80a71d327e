/*
 * Passes what the port objects report to the recorder and keeps a timer for the end of the
 * received frame. Received blocks and sends go on as bytes, while the other port reports become
 * event rows in UTF-8. After each received block WatchOpenFrame sets the timer for the moment the
 * frame could end; the timer runs EndQuietFrame, which ends the frame or waits again. The port
 * that delivered last is remembered, because it can tell whether more bytes are already on their
 * way.
 */
#include "TrafficTapUnit.h"

#include "CodePageUnit.h"
#include "CommUnit.h"

#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

// How soon the timer looks again while bytes are on their way: their block sets it anew when it
// comes, so this look is only for one that never does.
constexpr int64_t UnderWayLookNs = 250'000'000;

// The enum values of the port index both tables directly, so their order must match TParity and
// TStopBits.
const char* const ParityNames[] = {"None", "Odd", "Even", "Mark", "Space"};
const char* const StopBitNames[] = {"1", "1.5", "2"};

std::string PortName(const TComm* Port) {
    return GbkToUtf8(Port->CommName());
}

uint32_t DataBits(const TComm* Port) {
    // The port's value counts up from five data bits: 3 stands for 8.
    return 5 + static_cast<uint32_t>(Port->ByteSize());
}

std::string LineText(const TComm* Port) {
    return " 波特率 " + std::to_string(Port->BaudRate()) + " 校验位 " +
           ParityNames[static_cast<size_t>(Port->Parity())] + " 数据位 " +
           std::to_string(DataBits(Port)) + " 停止位 " +
           StopBitNames[static_cast<size_t>(Port->StopBits())];
}

} // namespace

// 1.5 stop bits go on the line as 2.
uint32_t BitsPerCharacter(const TComm* Port) {
    // 8 data bits, no parity and 1 stop bit make 1 + 8 + 0 + 1 = 10 bits; with even parity it is
    // 11.
    const uint32_t Parity = Port->Parity() == TParity::None ? 0 : 1;
    const uint32_t Stop = Port->StopBits() == TStopBits::_1 ? 1 : 2;
    return 1 + DataBits(Port) + Parity + Stop;
}

TTrafficTap::TTrafficTap(TTrafficRecorder& Recorder, QObject* Owner)
    : QObject(Owner), FRecorder(Recorder), FQuietTimer(new QTimer(this)) {
    FQuietTimer->setSingleShot(true);
    // Qt's default timer type may be off by about 5 percent; frame gaps can be a few milliseconds.
    FQuietTimer->setTimerType(Qt::PreciseTimer);
    connect(FQuietTimer, &QTimer::timeout, this, [this] { EndQuietFrame(); });
    SetCommTrafficTap(this);
}

TTrafficTap::~TTrafficTap() {
    // Another tap may have been installed since; that one must stay in place.
    if (CommTrafficTap() == this)
        SetCommTrafficTap(nullptr);
}

void TTrafficTap::PortReceived(TComm* Port, const uint8_t* Data, size_t Count,
                               const TReadMark* Marks, size_t MarkCount) {
    // Set before WatchOpenFrame runs, which asks this port about bytes under way.
    FReceivingPort = Port;
    FRecorder.Received(std::string_view(reinterpret_cast<const char*>(Data), Count), Marks,
                       MarkCount);
    WatchOpenFrame();
}

void TTrafficTap::PortSent(TComm* /*Port*/, const uint8_t* Data, size_t Count, TCommTime When,
                           TSentPiece Piece) {
    // The timer is left alone here. If this send ended the received frame, the timer finds none
    // when it fires and stops.
    FRecorder.SentPiece(std::string_view(reinterpret_cast<const char*>(Data), Count), When,
                        Piece.First, Piece.Last);
}

void TTrafficTap::PortOpened(TComm* Port) {
    FRecorder.SetLineShape(Port->BaudRate(), BitsPerCharacter(Port));
    // Erasing the mark makes only the first open after a loss read as restored. A failed attempt
    // in between leaves the mark, so a later success still counts as the return.
    const bool Back = FLostPorts.erase(Port->CommName()) > 0;
    FRecorder.Event(PortName(Port) + (Back ? " 串口已恢复" : " 串口已打开") + LineText(Port),
                    TCommTime::Now(), true);
}

void TTrafficTap::PortOpenFailed(TComm* Port, const ECommsError& Error) {
    std::string Text = PortName(Port) + " 打开串口失败 " + Error.what();
    if (!Error.SystemReason().empty())
        Text += " (" + Error.SystemReason() + ")";
    FRecorder.Event(std::move(Text));
}

void TTrafficTap::PortClosed(TComm* Port) {
    FRecorder.Event(PortName(Port) + " 串口已关闭");
}

void TTrafficTap::PortLost(TComm* Port) {
    FLostPorts.insert(Port->CommName());
    FRecorder.Event(PortName(Port) + " 串口已断开");
}

void TTrafficTap::PortLineEvent(TComm* Port, const std::string& Text) {
    FRecorder.Event(PortName(Port) + " " + Text);
}

void TTrafficTap::PortSendFailed(TComm* Port, int ErrorCode) {
    FRecorder.Event(PortName(Port) + " 发送失败：" + std::strerror(ErrorCode));
}

void TTrafficTap::EndQuietFrame() {
    if (!ReceiveUnderWay())
        FRecorder.EndQuietFrame(TCommTime::MonoNow());
    WatchOpenFrame();
}

bool TTrafficTap::ReceiveUnderWay() const {
    const TTrafficFrame* Open = FRecorder.OpenFrame();
    // Without an open frame, or once the port object is gone, the answer is no and the gap alone
    // decides.
    return Open != nullptr && FReceivingPort && FReceivingPort->ReceiveUnderWay(Open->EndMonoNs);
}

// Bytes read and not yet here decide the frame when they come, and their block sets the timer
// again. The timer still looks again a little later: a frame ends at its gap even should no
// block come after all.
void TTrafficTap::WatchOpenFrame() {
    const std::optional<int64_t> End = FRecorder.OpenFrameEnd();
    if (!End) {
        FQuietTimer->stop();
        return;
    }
    if (ReceiveUnderWay()) {
        const int64_t Gap = int64_t{FRecorder.FrameGapUs()} * 1000;
        // A gap of 20 ms waits 250 ms here, a gap of 1,000 ms waits the full 1,000.
        FQuietTimer->start(static_cast<int>(std::max(Gap, UnderWayLookNs) / 1'000'000));
        return;
    }
    const int64_t Left = *End - TCommTime::MonoNow();
    // Rounded up, so that the timer does not fire before the gap is over: 3.2 ms left gives 4 ms.
    // A time already past gives 1 ms, which still ends the frame from the event loop.
    const int Milliseconds = static_cast<int>(
        std::clamp<int64_t>((Left + 999'999) / 1'000'000, 1, TTrafficRecorder::MostGapMs));
    FQuietTimer->start(Milliseconds);
}
