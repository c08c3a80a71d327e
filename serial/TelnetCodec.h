#pragma once
// The Telnet side of a network port (RFC 854/856/858) with the Com Port Control option
// (RFC 2217), as pure functions over bytes: what the server sent is split into data bytes, the
// answers our side owes to its option requests, and the com-port replies it carries; what we
// send is escaped (a data byte 0xFF goes as 0xFF 0xFF) and the com-port commands are built here.
// The state keeps a command or a sub-negotiation cut off at the end of one read, so the next read
// completes it.
//
// Our side asks for BINARY both ways and SUPPRESS-GO-AHEAD both ways, and offers COM-PORT-OPTION;
// any other option either side asks for is refused, once. An answer is sent only when the state
// of an option changes, so two sides that agree never loop, and a server that asks again and
// again cannot make us answer again and again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Telnet {
constexpr uint8_t IAC = 255;
constexpr uint8_t DONT = 254;
constexpr uint8_t DO = 253;
constexpr uint8_t WONT = 252;
constexpr uint8_t WILL = 251;
constexpr uint8_t SB = 250;
constexpr uint8_t SE = 240;

constexpr uint8_t OptBinary = 0;
constexpr uint8_t OptSuppressGoAhead = 3;
constexpr uint8_t OptComPort = 44;

// Com-port commands, client to server; the server answers with the code plus ServerOffset.
constexpr uint8_t SetBaudRate = 1;
constexpr uint8_t SetDataSize = 2;
constexpr uint8_t SetParity = 3;
constexpr uint8_t SetStopSize = 4;
constexpr uint8_t SetControl = 5;
constexpr uint8_t NotifyLineState = 6;
constexpr uint8_t NotifyModemState = 7;
constexpr uint8_t SetModemStateMask = 11;
constexpr uint8_t PurgeData = 12;
constexpr uint8_t ServerOffset = 100;

// SET-CONTROL values.
constexpr uint8_t ControlNoFlow = 1;
constexpr uint8_t ControlXonXoff = 2;
constexpr uint8_t ControlHardware = 3;
constexpr uint8_t ControlBreakOn = 5;
constexpr uint8_t ControlBreakOff = 6;
constexpr uint8_t ControlDtrOn = 8;
constexpr uint8_t ControlDtrOff = 9;
constexpr uint8_t ControlRtsOn = 11;
constexpr uint8_t ControlRtsOff = 12;

// PURGE-DATA value: both the receive and the transmit buffer of the server's port.
constexpr uint8_t PurgeBoth = 3;

// NOTIFY-MODEMSTATE bits.
constexpr uint8_t ModemCarrier = 0x80;
constexpr uint8_t ModemRing = 0x40;
constexpr uint8_t ModemDsr = 0x20;
constexpr uint8_t ModemCts = 0x10;
constexpr uint8_t ModemCarrierDelta = 0x08;
constexpr uint8_t ModemRingTrailingEdge = 0x04;
} // namespace Telnet

// A com-port sub-negotiation from the server: its code (ServerOffset added) and the value.
struct TComPortReply {
    uint8_t Code = 0;
    std::vector<uint8_t> Value;
    bool operator==(const TComPortReply&) const = default;
};

struct TTelnetState {
    enum class TStep : uint8_t { Data, Command, Option, Sub, SubIac };
    // Refused: off, and our refusal has been sent (never sent again).
    enum class TSide : uint8_t { No, Yes, Asked, Refused };
    TStep Step = TStep::Data;
    uint8_t Verb = 0;             // WILL, WONT, DO or DONT waiting for its option
    std::vector<uint8_t> SubBody; // the sub-negotiation so far, option first
    std::array<TSide, 256> Us{};  // the options our side performs
    std::array<TSide, 256> Him{}; // the options the server performs
};

// Longest sub-negotiation kept; the bytes beyond are dropped (no com-port reply is this long).
constexpr size_t TelnetMostSubBytes = 64;

struct TTelnetDecoded {
    size_t Count = 0;            // data bytes, now at the front of the buffer
    std::vector<uint8_t> Answer; // to send back to the server, already framed
    std::vector<TComPortReply> Replies;
};

// The opening our side sends at connect, and marks those options as asked for in State.
std::vector<uint8_t> TelnetOpening(TTelnetState& State);
// Rewrites Data[0, Count) in place: data bytes at the front, everything else taken out.
TTelnetDecoded TelnetDecode(TTelnetState& State, uint8_t* Data, size_t Count);
// Data bytes as they go on the wire: each 0xFF doubled.
std::vector<uint8_t> TelnetEscape(const uint8_t* Data, size_t Count);
// IAC SB COM-PORT-OPTION Code Value IAC SE, with each 0xFF of the value doubled.
std::vector<uint8_t> ComPortCommand(uint8_t Code, const std::vector<uint8_t>& Value);
// SET-BAUDRATE's value: four bytes, most significant first.
std::vector<uint8_t> BaudRateValue(uint32_t BaudRate);
