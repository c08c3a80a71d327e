// The Telnet decoder over any bytes, cut into two reads anywhere:
// - the data bytes, answers and com-port replies are the same as for one read of all of them;
// - it never gives more data bytes than it was given, and no reply longer than the cap;
// - data bytes escaped for the wire decode back to themselves, after whatever came before.
#include "TelnetCodec.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct TAll {
    std::vector<uint8_t> Data;
    std::vector<uint8_t> Answer;
    std::vector<TComPortReply> Replies;
};

void DecodeInto(TTelnetState& State, std::vector<uint8_t> Read, TAll& All) {
    const TTelnetDecoded Out = TelnetDecode(State, Read.data(), Read.size());
    if (Out.Count > Read.size())
        abort();
    for (const TComPortReply& Reply : Out.Replies)
        if (Reply.Value.size() + 2 > TelnetMostSubBytes)
            abort();
    All.Data.insert(All.Data.end(), Read.begin(), Read.begin() + static_cast<long>(Out.Count));
    All.Answer.insert(All.Answer.end(), Out.Answer.begin(), Out.Answer.end());
    All.Replies.insert(All.Replies.end(), Out.Replies.begin(), Out.Replies.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size == 0)
        return 0;
    const size_t Cut = Data[0] % Size;
    const std::vector<uint8_t> Stream(Data + 1, Data + Size);
    const bool Opening = (Data[0] & 0x80) != 0;

    TTelnetState Whole;
    TTelnetState Split;
    if (Opening) {
        (void)TelnetOpening(Whole);
        (void)TelnetOpening(Split);
    }
    TAll One, Two;
    DecodeInto(Whole, Stream, One);
    const size_t At = std::min(Cut, Stream.size());
    DecodeInto(Split, std::vector<uint8_t>(Stream.begin(), Stream.begin() + static_cast<long>(At)),
               Two);
    DecodeInto(Split, std::vector<uint8_t>(Stream.begin() + static_cast<long>(At), Stream.end()),
               Two);
    if (One.Data != Two.Data || One.Answer != Two.Answer || One.Replies != Two.Replies)
        abort();

    // Whatever state the stream left, a finished command followed by escaped data decodes to the
    // data: IAC NOP ends a pending command, IAC SE ends a sub-negotiation.
    std::vector<uint8_t> Tail{Telnet::IAC, Telnet::SE, Telnet::IAC, 241};
    if (Whole.Step == TTelnetState::TStep::Option)
        Tail.insert(Tail.begin(), 0); // the option byte the pending verb waits for
    if (Whole.Step == TTelnetState::TStep::Command)
        Tail.insert(Tail.begin(), 241);
    const std::vector<uint8_t> Wire = TelnetEscape(Stream.data(), Stream.size());
    Tail.insert(Tail.end(), Wire.begin(), Wire.end());
    TAll Back;
    DecodeInto(Whole, Tail, Back);
    if (Back.Data != Stream)
        abort();
    return 0;
}
