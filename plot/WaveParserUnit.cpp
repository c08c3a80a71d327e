#include "WaveParserUnit.h"

#include "ModbusCheckUnit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

int64_t TMarkClock::TimeOf(size_t Offset) {
    if (FCount == 0)
        return FNow;
    while (FAt + 1 < FCount && FMarks[FAt + 1].Offset <= Offset)
        ++FAt;
    return std::max(FMarks[FAt].LastMonoNs, FMarks[FAt].First.MonoNs);
}

namespace {

bool Separator(char C) {
    return C == ',' || C == ' ' || C == '\t' || C == ';';
}

std::string_view Trim(std::string_view Text) {
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
        Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t'))
        Text.remove_suffix(1);
    return Text;
}

bool Usable(double Value) {
    return std::isfinite(Value) && std::fabs(Value) <= TWaveStore::MostMagnitude;
}

// Where the next line ends (at CR or LF) from At on, or Bytes.size(). memchr looks at many bytes
// a step; each end is searched for again only once it has been passed.
class TLineEnds {
public:
    explicit TLineEnds(std::string_view Bytes)
        : FBytes(Bytes), FCR(Find('\r', 0)), FLF(Find('\n', 0)) {}
    size_t Next(size_t At) {
        if (FCR < At)
            FCR = Find('\r', At);
        if (FLF < At)
            FLF = Find('\n', At);
        return std::min(FCR, FLF);
    }

private:
    size_t Find(char C, size_t At) const {
        const void* Found =
            At < FBytes.size() ? std::memchr(FBytes.data() + At, C, FBytes.size() - At) : nullptr;
        return Found ? static_cast<size_t>(static_cast<const char*>(Found) - FBytes.data())
                     : FBytes.size();
    }
    std::string_view FBytes;
    size_t FCR;
    size_t FLF;
};

// A plain decimal number ([+-]digits[.digits], at most 15 digits) read where it begins, the way
// most devices print their values. Its digits fit a double exactly, and so does the power of
// ten, so one division rounds as reading the whole decimal would: the result is the one
// from_chars gives. False for anything else, which the general reading then takes.
bool ReadPlainNumber(const char*& At, const char* End, double& Value) {
    const char* P = At;
    const bool Minus = P < End && *P == '-';
    if (P < End && (*P == '-' || *P == '+'))
        ++P;
    uint64_t Digits = 0;
    int Count = 0;
    int Fraction = -1; // digits after the point; -1 without a point
    for (; P < End; ++P) {
        const unsigned Digit = static_cast<unsigned char>(*P) - '0';
        if (Digit <= 9) {
            Digits = Digits * 10 + Digit;
            ++Count;
            Fraction += Fraction >= 0 ? 1 : 0;
        } else if (*P == '.' && Fraction < 0)
            Fraction = 0;
        else
            break;
    }
    if (Count == 0 || Count > 15 || (P < End && !Separator(*P)))
        return false;
    static constexpr double Tens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    Value = static_cast<double>(Digits);
    if (Fraction > 0)
        Value /= Tens[Fraction];
    Value = Minus ? -Value : Value;
    At = P;
    return true;
}

} // namespace

// ---- Text ----

void TTextWaveParser::Reset(bool AtLineStart) {
    FLine.clear();
    FTooLong = false;
    FAfterCR = false;
    FNamesOpen = true;
    FHaveHeader = false;
    FSkipping = !AtLineStart;
    FHoldFirst = false;
    if (FHaveHeld)
        SettleHeld(false);
}

void TTextWaveParser::StreamStarted() {
    Reset(true);
    FHoldFirst = true;
}

// The first set after an open waits for the next (true: this one is held); the next decides.
bool TTextWaveParser::Held(int64_t MonoNs, bool Named) {
    if (FHoldFirst) {
        FHoldFirst = false;
        FHaveHeld = true;
        FHeld = FValues;
        FHeldNames.clear();
        if (Named)
            for (const auto& [At, Name] : FPairNames)
                FHeldNames.emplace_back(Name);
        FHeldNs = MonoNs;
        return true;
    }
    bool Same = FHeld.size() == FValues.size() && FHeldNames.size() == (Named ? FValues.size() : 0);
    for (size_t Index = 0; Same && Index < FHeldNames.size(); ++Index)
        Same = FHeldNames[Index] == FPairNames[Index].second;
    SettleHeld(Same);
    return false;
}

void TTextWaveParser::SettleHeld(bool Take) {
    FHaveHeld = false;
    if (!Take) {
        ++FStore.Counts().Skipped;
        FStore.Touch();
        return;
    }
    std::swap(FValues, FHeld);
    if (FHeldNames.empty())
        AddSet(FHeldNs);
    else {
        const auto Current = std::move(FPairNames);
        FPairNames.clear();
        for (size_t Index = 0; Index < FHeldNames.size(); ++Index)
            FPairNames.emplace_back(Index, FHeldNames[Index]);
        AddNamedSet(FHeldNs);
        FPairNames = Current;
    }
    std::swap(FValues, FHeld);
}

// Whole lines are read in place; only a line cut by the block's end is copied.
void TTextWaveParser::Feed(std::string_view Bytes, TMarkClock& Clock) {
    size_t Start = 0;
    TLineEnds Ends(Bytes);
    for (size_t At = Ends.Next(0); At < Bytes.size(); At = Ends.Next(At + 1)) {
        const char C = Bytes[At];
        const bool EmptyLF = C == '\n' && FAfterCR && At == Start && FLine.empty() && !FTooLong;
        FAfterCR = C == '\r';
        if (EmptyLF) {
            Start = At + 1;
            continue;
        }
        std::string_view Text = Bytes.substr(Start, At - Start);
        if (!FLine.empty() || FTooLong || FSkipping) [[unlikely]] {
            if (FSkipping) {
                if (!Text.empty() || !FLine.empty() || FTooLong)
                    ++FStore.Counts().Skipped, FStore.Touch();
                FSkipping = false;
                FLine.clear();
                FTooLong = false;
                Start = At + 1;
                continue;
            }
            if (!FTooLong && FLine.size() + Text.size() <= MostLineBytes) {
                FLine.append(Text);
                Text = FLine;
            } else
                FTooLong = true;
        }
        if (FTooLong || Text.size() > MostLineBytes)
            ++FStore.Counts().Errors, FStore.Touch();
        else
            Line(Text, Clock.TimeOf(At));
        FLine.clear();
        FTooLong = false;
        Start = At + 1;
    }
    if (Start < Bytes.size()) {
        FAfterCR = false;
        const std::string_view Rest = Bytes.substr(Start);
        if (FTooLong || FLine.size() + Rest.size() > MostLineBytes) {
            FTooLong = true;
            FLine.clear();
        } else
            FLine.append(Rest);
    }
}

TTextWaveParser::TField TTextWaveParser::ReadNumber(std::string_view Field, double& Value) const {
    if (!Field.empty() && Field.front() == '+')
        Field.remove_prefix(1);
    size_t Lead = Field.empty() || Field.front() != '-' ? 0 : 1;
    if (Field.size() <= Lead ||
        !(std::isdigit(static_cast<unsigned char>(Field[Lead])) || Field[Lead] == '.'))
        return TField::Other;
    const auto [End, Error] = std::from_chars(Field.data(), Field.data() + Field.size(), Value,
                                              std::chars_format::general);
    if (End != Field.data() + Field.size())
        return TField::Other;
    if (Error != std::errc() || !Usable(Value))
        return TField::BadNumber;
    return TField::Number;
}

void TTextWaveParser::SplitFields(std::string_view Text) {
    FFields.clear();
    size_t At = 0;
    while (At < Text.size()) {
        while (At < Text.size() && Separator(Text[At]))
            ++At;
        const size_t Begin = At;
        while (At < Text.size() && !Separator(Text[At]))
            ++At;
        if (At > Begin)
            FFields.push_back(Text.substr(Begin, At - Begin));
    }
}

// prefix:v1,v2,... with at least two numbers: the prefix only marks the line.
bool TTextWaveParser::ReadPrefixed(std::string_view Text) {
    const size_t Colon = Text.find(':');
    if (Colon == 0 || Colon == std::string_view::npos)
        return false;
    const std::string_view Prefix = Text.substr(0, Colon);
    for (const char C : Prefix)
        if (Separator(C) || C == '=')
            return false;
    const std::string_view Rest = Text.substr(Colon + 1);
    if (Rest.find_first_of(":=") != std::string_view::npos)
        return false;
    SplitFields(Rest);
    if (FFields.size() < 2)
        return false;
    FValues.clear();
    for (const std::string_view Field : FFields) {
        double Value = 0;
        if (ReadNumber(Field, Value) != TField::Number)
            return false;
        FValues.push_back(Value);
    }
    return true;
}

// A line of plain numbers only, read in one pass; false (nothing done) for any other line.
bool TTextWaveParser::PlainLine(std::string_view Text, int64_t MonoNs) {
    FValues.clear();
    const char* At = Text.data();
    const char* End = At + Text.size();
    while (At < End) {
        if (Separator(*At)) {
            ++At;
            continue;
        }
        double Value = 0;
        if (!ReadPlainNumber(At, End, Value))
            return false;
        FValues.push_back(Value);
    }
    if (FValues.empty())
        return false;
    if ((FHoldFirst || FHaveHeld) && Held(MonoNs, false)) [[unlikely]]
        return true;
    AddSet(MonoNs);
    return true;
}

namespace {

bool PrintableName(std::string_view Field) {
    for (const char C : Field) {
        const auto Byte = static_cast<unsigned char>(C);
        if (Byte < 0x20 || Byte == 0x7F || C == ':' || C == '=')
            return false;
    }
    return true;
}

} // namespace

// A line of names only: a header while the first set has not come and nothing unreadable came
// before; the set decides. A boot banner, a word or binary bytes are skipped lines.
void TTextWaveParser::NamesLine() {
    const bool Plausible = FNamesOpen && FFields.size() <= TWaveStore::MostChannels &&
                           std::all_of(FFields.begin(), FFields.end(), PrintableName);
    if (FHaveHeader || !Plausible)
        ++FStore.Counts().Skipped; // the header before, or this line
    FHaveHeader = Plausible;
    if (Plausible)
        FHeader.assign(FFields.begin(), FFields.end());
    FStore.Touch();
}

// The first set, or a line that could not be read, ends the naming; a header of as many names
// as the set has values names the channels.
void TTextWaveParser::EndNaming(size_t Values) {
    if (FHaveHeader) {
        if (FHeader.size() == Values)
            for (size_t Index = 0; Index < FHeader.size(); ++Index)
                FStore.SetName(Index, FHeader[Index]);
        else
            ++FStore.Counts().Skipped;
        FHaveHeader = false;
    }
    FNamesOpen = false;
}

// Each value into the channel of its name, whatever its place on the line.
void TTextWaveParser::AddNamedSet(int64_t MonoNs) {
    if (FNamesOpen)
        EndNaming(0); // the pairs name their own channels
    FByName.clear();
    for (const auto& [At, Name] : FPairNames) {
        const size_t Channel = FStore.ChannelNamed(Name);
        if (Channel >= TWaveStore::MostChannels) {
            ++FStore.Counts().Extra;
            continue;
        }
        if (FByName.size() <= Channel)
            FByName.resize(Channel + 1, std::numeric_limits<double>::quiet_NaN());
        FByName[Channel] = FValues[At];
    }
    FStore.Add(MonoNs, FByName.data(), FByName.size());
}

void TTextWaveParser::Line(std::string_view Text, int64_t MonoNs) {
    Text = Trim(Text);
    if (Text.empty() || PlainLine(Text, MonoNs))
        return;
    FPairNames.clear();
    if (!ReadPrefixed(Text)) {
        SplitFields(Text);
        FValues.clear();
        size_t Others = 0;
        bool Bad = false;
        for (size_t Index = 0; Index < FFields.size(); ++Index) {
            std::string_view Field = FFields[Index];
            double Value = 0;
            TField Kind = ReadNumber(Field, Value);
            if (Kind == TField::Other) {
                // name:value, name=value, or "name:" and the value in the next field
                const size_t Mark = Field.find_first_of(":=");
                if (Mark != std::string_view::npos && Mark > 0) {
                    std::string_view Number = Field.substr(Mark + 1);
                    const bool Next = Number.empty() && Index + 1 < FFields.size();
                    if (Next)
                        Number = FFields[Index + 1];
                    Kind = ReadNumber(Number, Value);
                    if (Kind != TField::Other) {
                        FPairNames.emplace_back(FValues.size(), Field.substr(0, Mark));
                        Index += Next ? 1 : 0;
                    }
                }
            }
            if (Kind == TField::Number)
                FValues.push_back(Value);
            Others += Kind == TField::Other ? 1 : 0;
            Bad = Bad || Kind == TField::BadNumber;
        }
        if (Bad || Others > 0 || FValues.empty()) {
            // A first line that is no set is read as it is; a set held waits no longer.
            FHoldFirst = false;
            if (FHaveHeld)
                SettleHeld(false);
        }
        if (!Bad && FValues.empty()) {
            NamesLine();
            return;
        }
        if (Bad || Others > 0) {
            if (FNamesOpen)
                EndNaming(0);
            ++FStore.Counts().Errors;
            FStore.Touch();
            return;
        }
        if (!FPairNames.empty() && FPairNames.size() == FValues.size()) {
            if ((FHoldFirst || FHaveHeld) && Held(MonoNs, true))
                return;
            AddNamedSet(MonoNs);
            return;
        }
    }
    if ((FHoldFirst || FHaveHeld) && Held(MonoNs, false))
        return;
    for (const auto& [Channel, Name] : FPairNames)
        FStore.SetName(Channel, std::string(Name));
    AddSet(MonoNs);
}

// ---- Float ----

void TFloatWaveParser::Reset() {
    FFrame.clear();
    FSynced = false;
    FChannels = 0;
    FPending.clear();
}

void TFloatWaveParser::Feed(std::string_view Bytes, TMarkClock& Clock) {
    for (size_t At = 0; At < Bytes.size(); ++At) {
        FFrame.push_back(Bytes[At]);
        const size_t Size = FFrame.size();
        if (Size >= 4 && std::memcmp(FFrame.data() + Size - 4, Tail, 4) == 0) {
            FFrame.resize(Size - 4);
            Frame(Clock.TimeOf(At));
            FFrame.clear();
        } else if (Size > MostFrameBytes + 4) {
            // Keep the last three bytes: they may begin a tail. What follows the next tail is
            // the first set again.
            FFrame.erase(0, Size - 3);
            FSynced = false;
            CountError();
        }
    }
}

// The bytes between two tails: a set when they hold the channel count. The count is that of the
// first two sets in a row of one count after the first tail (both drawn then), and stays until
// the reader is reset: a set of another count, as a tail among the values makes, is an error.
void TFloatWaveParser::Frame(int64_t MonoNs) {
    const bool Synced = FSynced;
    FSynced = true;
    if (!Synced) {
        if (!FFrame.empty())
            CountError();
        return;
    }
    const size_t Count = FFrame.size() / 4;
    if (FFrame.size() % 4 != 0 || Count == 0 || (FChannels != 0 && Count != FChannels) ||
        !ReadValues(Count)) {
        CountError();
        return;
    }
    if (FChannels == 0) {
        if (FPending.size() != Count) {
            if (!FPending.empty())
                CountError();
            FPending = FValues;
            FPendingNs = MonoNs;
            return;
        }
        FChannels = Count;
        FStore.Add(FPendingNs, FPending.data(), FPending.size());
        FPending.clear();
    }
    FStore.Add(MonoNs, FValues.data(), FValues.size());
}

bool TFloatWaveParser::ReadValues(size_t Count) {
    FValues.clear();
    for (size_t Index = 0; Index < Count; ++Index) {
        const auto* Byte = reinterpret_cast<const uint8_t*>(FFrame.data() + Index * 4);
        const uint32_t Bits = uint32_t{Byte[0]} | uint32_t{Byte[1]} << 8 | uint32_t{Byte[2]} << 16 |
                              uint32_t{Byte[3]} << 24;
        float Value = 0;
        std::memcpy(&Value, &Bits, 4);
        if (!Usable(Value))
            return false;
        FValues.push_back(Value);
    }
    return true;
}

void TFloatWaveParser::CountError() {
    ++FStore.Counts().Errors;
    FStore.Touch();
}

// ---- Modbus ----

void TModbusWaveParser::Reset() {
    FHaveRequest = false;
}

namespace {

uint16_t Word(std::string_view Bytes, size_t At) {
    return static_cast<uint16_t>(static_cast<uint8_t>(Bytes[At]) << 8 |
                                 static_cast<uint8_t>(Bytes[At + 1]));
}

bool CrcRight(std::string_view Frame) {
    if (Frame.size() < 4)
        return false;
    const uint16_t Crc = ModbusCrc(Frame.substr(0, Frame.size() - 2));
    return static_cast<uint8_t>(Frame[Frame.size() - 2]) == (Crc & 0xFF) &&
           static_cast<uint8_t>(Frame.back()) == (Crc >> 8);
}

bool ReadFunction(uint8_t Function) {
    return Function == 0x03 || Function == 0x04;
}

} // namespace

void TModbusWaveParser::Request(std::string_view Bytes) {
    if (Bytes.size() != 8 || !ReadFunction(static_cast<uint8_t>(Bytes[1])) || !CrcRight(Bytes))
        return;
    FRequest = {static_cast<uint8_t>(Bytes[0]), static_cast<uint8_t>(Bytes[1]), Word(Bytes, 2),
                Word(Bytes, 4)};
    FHaveRequest = true;
}

// Answers may come several in a frame when the line is fast; a frame of another function with a
// right CRC (an exception, a write's answer, the echo of a request) is no error.
void TModbusWaveParser::Answer(std::string_view Bytes, int64_t MonoNs) {
    while (!Bytes.empty()) {
        const size_t Length = Bytes.size() >= 3 ? 5 + static_cast<uint8_t>(Bytes[2]) : 0;
        const bool Read = Length > 5 && Length <= Bytes.size() && Bytes[2] % 2 == 0 &&
                          ReadFunction(static_cast<uint8_t>(Bytes[1])) &&
                          CrcRight(Bytes.substr(0, Length));
        if (!Read) {
            if (!CrcRight(Bytes))
                ++FStore.Counts().Errors;
            FStore.Touch();
            return;
        }
        const size_t Count = (Length - 5) / 2;
        FValues.clear();
        for (size_t Index = 0; Index < Count; ++Index) {
            const uint16_t Value = Word(Bytes, 3 + Index * 2);
            FValues.push_back(FSigned ? static_cast<double>(static_cast<int16_t>(Value))
                                      : static_cast<double>(Value));
        }
        if (FHaveRequest && FRequest.Address == static_cast<uint8_t>(Bytes[0]) &&
            FRequest.Function == static_cast<uint8_t>(Bytes[1]) && FRequest.Count == Count)
            for (size_t Index = 0; Index < Count && Index < TWaveStore::MostChannels; ++Index)
                // As the CSV keeps it; the window shows it translated.
                FStore.SetName(Index, "寄存器 " + std::to_string(FRequest.Start + Index));
        FStore.Add(MonoNs, FValues.data(), FValues.size());
        Bytes.remove_prefix(Length);
    }
}
