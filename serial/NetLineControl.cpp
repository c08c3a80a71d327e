#include "NetLineControl.h"

#include "TelnetCodec.h"

using namespace Telnet;

namespace {

// The four lines and their change bits: every change is reported, a fall to all-low included
// (the server sends the state only when it and the mask have a bit in common).
constexpr uint8_t EveryModemChange = 0xFF;

} // namespace

TLineResult TNetLineControl::Control(uint8_t Value, const char* Setting) {
    FSend(SetControl, {Value}, Setting);
    return TLineResult::Ok();
}

TLineResult TNetLineControl::SetDtr(bool Raised) {
    return Control(Raised ? ControlDtrOn : ControlDtrOff, "DTR");
}

TLineResult TNetLineControl::SetRts(bool Raised) {
    return Control(Raised ? ControlRtsOn : ControlRtsOff, "RTS");
}

TLineResult TNetLineControl::SetBreak(bool On) {
    return Control(On ? ControlBreakOn : ControlBreakOff, "BREAK");
}

TLineResult TNetLineControl::SetFlow(TFlowControl Flow) {
    switch (Flow) {
    case TFlowControl::RtsCts:
        return Control(ControlHardware, "flow control");
    case TFlowControl::XonXoff:
        return Control(ControlXonXoff, "flow control");
    case TFlowControl::None:
        break;
    }
    return Control(ControlNoFlow, "flow control");
}

TLineResult TNetLineControl::SetRs485(bool /*On*/) {
    return {TLineResult::TKind::Unsupported, 0, "no RS-485 mode through RFC 2217"};
}

void TNetLineControl::StartModemWatch(TModemWatcher Watcher) {
    FWatcher = std::move(Watcher);
    FLast.reset();
}

void TNetLineControl::StopModemWatch() {
    FWatcher = nullptr;
    FLast.reset();
}

// RFC 2217's mask reports every change until a client sets another (EveryModemChange), so nothing
// is sent: a command that asks for the default again only costs bytes some servers mishandle
// (sredird passes the doubled 0xFF of its value on to its device as 0xF0).
void TNetLineControl::AskForModemLines() {
    static_assert(EveryModemChange == 0xFF, "a mask other than the default must be sent");
}

void TNetLineControl::ServerModemState(uint8_t State) {
    const TModemLines Lines = LinesOf(State);
    if (!FWatcher || FLast == Lines) {
        return;
    }
    FLast = Lines;
    FWatcher(Lines);
}

TModemLines TNetLineControl::LinesOf(uint8_t State) {
    return TModemLines{(State & ModemCts) != 0, (State & ModemDsr) != 0,
                       (State & ModemCarrier) != 0, (State & ModemRing) != 0};
}
