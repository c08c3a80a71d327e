#include "TelnetCodec.h"

#include <cstring>

using namespace Telnet;

namespace {

using TSide = TTelnetState::TSide;

bool WeOffer(uint8_t Option) {
    return Option == OptBinary || Option == OptSuppressGoAhead || Option == OptComPort;
}

bool WeAccept(uint8_t Option) {
    return Option == OptBinary || Option == OptSuppressGoAhead;
}

void Say(std::vector<uint8_t>& Answer, uint8_t Verb, uint8_t Option) {
    Answer.insert(Answer.end(), {IAC, Verb, Option});
}

// An option we never take: refused once, however often it is asked for. A server
// that keeps asking after the refusal breaks the protocol (RFC 1143 has an option that is off
// answered only when it changes), and answering each request again would let it fill our output
// as fast as it can send.
void Refuse(TSide& Side, uint8_t Verb, uint8_t Option, std::vector<uint8_t>& Answer) {
    if (Side != TSide::Refused) {
        Say(Answer, Verb, Option);
        Side = TSide::Refused;
    }
}

// The server offers (WILL) or withdraws (WONT) an option it would perform.
void HearHim(TTelnetState& State, bool Will, uint8_t Option, std::vector<uint8_t>& Answer) {
    TSide& Side = State.Him[Option];
    if (!WeAccept(Option)) {
        if (Will) {
            Refuse(Side, DONT, Option, Answer);
        }
        return; // withdrawn: it was off all along
    }
    if (Will) {
        if (Side == TSide::No) {
            Say(Answer, DO, Option);
        }
        Side = TSide::Yes;
        return;
    }
    if (Side == TSide::Yes) {
        Say(Answer, DONT, Option);
    }
    Side = TSide::No;
}

// The server asks (DO) or forbids (DONT) an option on our side.
void HearAsked(TTelnetState& State, bool Do, uint8_t Option, std::vector<uint8_t>& Answer) {
    TSide& Side = State.Us[Option];
    if (!WeOffer(Option)) {
        if (Do) {
            Refuse(Side, WONT, Option, Answer);
        }
        return; // forbidden: it was off all along
    }
    if (Do) {
        if (Side == TSide::No) {
            Say(Answer, WILL, Option);
        }
        Side = TSide::Yes;
        return;
    }
    if (Side == TSide::Yes) {
        Say(Answer, WONT, Option);
    }
    Side = TSide::No;
}

void HearOption(TTelnetState& State, uint8_t Option, std::vector<uint8_t>& Answer) {
    switch (State.Verb) {
    case WILL:
    case WONT:
        HearHim(State, State.Verb == WILL, Option, Answer);
        break;
    default:
        HearAsked(State, State.Verb == DO, Option, Answer);
        break;
    }
}

void EndSub(TTelnetState& State, std::vector<TComPortReply>& Replies) {
    const std::vector<uint8_t>& Body = State.SubBody;
    if (Body.size() >= 2 && Body[0] == OptComPort) {
        Replies.push_back(
            TComPortReply{Body[1], std::vector<uint8_t>(Body.begin() + 2, Body.end())});
    }
    State.SubBody.clear();
}

void KeepSubByte(TTelnetState& State, uint8_t Byte) {
    if (State.SubBody.size() < TelnetMostSubBytes) {
        State.SubBody.push_back(Byte);
    }
}

// One byte of a command or a sub-negotiation; a data byte that it yields goes to Data[Kept].
void DecodeCommandByte(TTelnetState& State, uint8_t Byte, uint8_t* Data, size_t& Kept,
                       TTelnetDecoded& Out) {
    using TStep = TTelnetState::TStep;
    switch (State.Step) {
    case TStep::Data:
        break; // the caller's
    case TStep::Command:
        State.Step = TStep::Data;
        if (Byte == IAC) {
            Data[Kept++] = IAC; // an escaped data byte
        } else if (Byte >= WILL && Byte <= DONT) {
            State.Verb = Byte;
            State.Step = TStep::Option;
        } else if (Byte == SB) {
            State.SubBody.clear();
            State.Step = TStep::Sub;
        } // any other command (NOP, GA, AYT...) carries nothing for us
        break;
    case TStep::Option:
        HearOption(State, Byte, Out.Answer);
        State.Step = TStep::Data;
        break;
    case TStep::Sub:
        if (Byte == IAC) {
            State.Step = TStep::SubIac;
        } else {
            KeepSubByte(State, Byte);
        }
        break;
    case TStep::SubIac:
        if (Byte == IAC) {
            KeepSubByte(State, IAC);
            State.Step = TStep::Sub;
        } else {
            // IAC SE ends it; any other command there is a broken server's, and ends it too.
            EndSub(State, Out.Replies);
            State.Step = TStep::Data;
        }
        break;
    }
}

} // namespace

std::vector<uint8_t> TelnetOpening(TTelnetState& State) {
    std::vector<uint8_t> Opening;
    for (const uint8_t Option : {OptBinary, OptSuppressGoAhead}) {
        Say(Opening, WILL, Option);
        Say(Opening, DO, Option);
        State.Us[Option] = TSide::Asked;
        State.Him[Option] = TSide::Asked;
    }
    Say(Opening, WILL, OptComPort);
    State.Us[OptComPort] = TSide::Asked;
    return Opening;
}

TTelnetDecoded TelnetDecode(TTelnetState& State, uint8_t* Data, size_t Count) {
    TTelnetDecoded Out;
    size_t Kept = 0;
    size_t Index = 0;
    while (Index < Count) {
        if (State.Step != TTelnetState::TStep::Data) {
            DecodeCommandByte(State, Data[Index++], Data, Kept, Out);
            continue;
        }
        // A run of data bytes up to the next IAC moves as one piece, and stays where it is while
        // nothing was taken out before it: most reads hold nothing else.
        const auto* Found =
            static_cast<const uint8_t*>(std::memchr(Data + Index, IAC, Count - Index));
        const size_t RunEnd = Found != nullptr ? static_cast<size_t>(Found - Data) : Count;
        if (Kept != Index) {
            std::memmove(Data + Kept, Data + Index, RunEnd - Index);
        }
        Kept += RunEnd - Index;
        Index = RunEnd;
        if (Index < Count) {
            State.Step = TTelnetState::TStep::Command;
            ++Index;
        }
    }
    Out.Count = Kept;
    return Out;
}

std::vector<uint8_t> TelnetEscape(const uint8_t* Data, size_t Count) {
    std::vector<uint8_t> Wire;
    Wire.reserve(Count + Count / 64 + 1);
    for (size_t Index = 0; Index < Count; ++Index) {
        Wire.push_back(Data[Index]);
        if (Data[Index] == IAC) {
            Wire.push_back(IAC);
        }
    }
    return Wire;
}

std::vector<uint8_t> ComPortCommand(uint8_t Code, const std::vector<uint8_t>& Value) {
    std::vector<uint8_t> Wire{IAC, SB, OptComPort, Code};
    const std::vector<uint8_t> Escaped = TelnetEscape(Value.data(), Value.size());
    Wire.insert(Wire.end(), Escaped.begin(), Escaped.end());
    Wire.insert(Wire.end(), {IAC, SE});
    return Wire;
}

std::vector<uint8_t> BaudRateValue(uint32_t BaudRate) {
    return {static_cast<uint8_t>(BaudRate >> 24), static_cast<uint8_t>(BaudRate >> 16),
            static_cast<uint8_t>(BaudRate >> 8), static_cast<uint8_t>(BaudRate)};
}
