#pragma once
// The readers of the plot's formats. Each takes the received bytes as they come and adds the
// sample sets it finds to a store, each at the time its last byte was read; what cannot be
// read whole is counted in the store (skipped lines, errors) and never drawn. Their memory is
// bounded whatever comes. Owner (main) thread only.
//
// - Text: one set a line (LF, CR LF or CR), numbers between commas, blanks, tabs or
//   semicolons; a line of name:value or name=value pairs puts each value into the channel of
//   its name (a new name makes a channel, a name the line lacks leaves a gap); prefix:v1,v2,...
//   takes the numbers after the colon; a line of names only names the channels when it is
//   plausible as a header: printable names, none a pair, as many as the first set has values,
//   and no line that could not be read before that set.
// - Float: float32 values, little-endian, each set followed by the tail 00 00 80 7F.
// - Modbus: answers to functions 03 and 04 with a right CRC, one value a register, named
//   after the request this program sent for them.

#include "CommTimes.h"
#include "WaveStoreUnit.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The read time of each byte of a received block, from its read marks.
class TMarkClock {
public:
    // Without marks, every byte counts as read at NowMonoNs.
    TMarkClock(const TReadMark* Marks, size_t MarkCount, int64_t NowMonoNs)
        : FMarks(Marks), FCount(MarkCount), FNow(NowMonoNs) {}
    // Offsets asked for must not go down.
    int64_t TimeOf(size_t Offset);

private:
    const TReadMark* FMarks;
    size_t FCount;
    int64_t FNow;
    size_t FAt = 0;
};

class TTextWaveParser {
public:
    static constexpr size_t MostLineBytes = 4096;

    explicit TTextWaveParser(TWaveStore& Store) : FStore(Store) {}
    void Feed(std::string_view Bytes, TMarkClock& Clock);
    // A line begun is dropped; the next line of names only names the channels again. Off a
    // line's start (the reader did not see the bytes before), what comes up to the next line
    // end is the rest of a line: it is skipped and counted as such.
    void Reset(bool AtLineStart = true);
    // A port opened: the device may have been sending, and the first line be the rest of one.
    // A first line of values counts only once the next gives as many (with the same names, for
    // pairs); otherwise it is skipped.
    void StreamStarted();
    // One whole line, without its end.
    void Line(std::string_view Text, int64_t MonoNs);

private:
    enum class TField { Number, BadNumber, Other };
    TField ReadNumber(std::string_view Field, double& Value) const;
    bool ReadPrefixed(std::string_view Text);
    bool PlainLine(std::string_view Text, int64_t MonoNs);
    void SplitFields(std::string_view Text);
    void NamesLine();
    void EndNaming(size_t Values);
    void AddSet(int64_t MonoNs) {
        if (FNamesOpen)
            EndNaming(FValues.size());
        FStore.Add(MonoNs, FValues.data(), FValues.size());
    }
    void AddNamedSet(int64_t MonoNs);
    bool Held(int64_t MonoNs, bool Named);
    void SettleHeld(bool Take);

    TWaveStore& FStore;
    std::string FLine;
    bool FTooLong = false;            // the line begun has passed MostLineBytes: it is dropped
    bool FAfterCR = false;            // an LF right after a CR ends no line
    bool FNamesOpen = true;           // a line of names only may still name the channels
    bool FSkipping = false;           // the bytes up to the next line end are the rest of a line
    std::vector<std::string> FHeader; // a line of names waiting for the first set
    bool FHaveHeader = false;
    std::vector<std::string_view> FFields;
    std::vector<double> FValues;
    std::vector<std::pair<size_t, std::string_view>> FPairNames;
    std::vector<double> FByName;
    bool FHoldFirst = false; // the next line of numbers waits for the one after it
    bool FHaveHeld = false;
    std::vector<double> FHeld;
    std::vector<std::string> FHeldNames; // its pairs' names; empty for plain values
    int64_t FHeldNs = 0;
};

class TFloatWaveParser {
public:
    static constexpr uint8_t Tail[4] = {0x00, 0x00, 0x80, 0x7F};
    // Bytes without a tail beyond this are dropped as one error.
    static constexpr size_t MostFrameBytes = 4 * 256;

    explicit TFloatWaveParser(TWaveStore& Store) : FStore(Store) {}
    void Feed(std::string_view Bytes, TMarkClock& Clock);
    void Reset();

private:
    void Frame(int64_t MonoNs);
    bool ReadValues(size_t Count); // FValues from FFrame; false when one is not usable
    void CountError();

    TWaveStore& FStore;
    std::string FFrame;   // bytes since the last tail
    bool FSynced = false; // a tail has been seen: FFrame starts a set
    size_t FChannels = 0; // the count the tails' spacing gave; 0 while it is not known
    std::vector<double> FValues;
    std::vector<double> FPending; // the set before, while the count is not known
    int64_t FPendingNs = 0;
};

class TModbusWaveParser {
public:
    explicit TModbusWaveParser(TWaveStore& Store) : FStore(Store) {}
    // Registers read as signed (int16) instead of unsigned.
    void SetSigned(bool Signed) { FSigned = Signed; }
    bool Signed() const { return FSigned; }
    // A frame this program sent: a read request names the channels of its answer.
    void Request(std::string_view Bytes);
    // A received frame (cut by the line's quiet time), its last byte read at MonoNs.
    void Answer(std::string_view Bytes, int64_t MonoNs);
    void Reset();

private:
    struct TRequest {
        uint8_t Address = 0;
        uint8_t Function = 0;
        uint16_t Start = 0;
        uint16_t Count = 0;
    };
    TWaveStore& FStore;
    bool FSigned = false;
    bool FHaveRequest = false;
    TRequest FRequest;
    std::vector<double> FValues;
};
