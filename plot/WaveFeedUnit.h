#pragma once
// Feeds the plot's store from the traffic record: the received blocks with their reads' times
// (text and float), the received frames and the sends (Modbus), from the moment the feed is
// made, whether a window shows the store or not. A port event ends the line or frame begun and
// breaks the curves: a stream that stopped is not drawn joined to the next one. Reading that
// starts inside a line (the feed made or cleared, or the format changed, while a stream runs)
// skips the rest of that line. Owner (main) thread only.

#include "TrafficRecorderUnit.h"
#include "WaveParserUnit.h"
#include "WaveStoreUnit.h"

#include <functional>

enum class TWaveFormat { Text, Float, Modbus };

class TWaveFeed : private ITrafficListener, private ITrafficBlockListener {
public:
    // Recorder must outlive the feed.
    explicit TWaveFeed(TTrafficRecorder& Recorder, size_t Limit = TWaveStore::DefaultLimit);
    ~TWaveFeed() override;
    TWaveFeed(const TWaveFeed&) = delete;
    TWaveFeed& operator=(const TWaveFeed&) = delete;

    TWaveFormat Format() const { return FFormat; }
    // Another format empties the store, names too.
    void SetFormat(TWaveFormat Format);
    bool Signed() const { return FModbus.Signed(); }
    // The kept registers are read again the other way, so that old and new values agree.
    void SetSigned(bool Signed);

    TWaveStore& Store() { return FStore; }
    const TWaveStore& Store() const { return FStore; }
    // The sets and counts go and the readers start afresh; the channels keep their names (a
    // header line is not sent again).
    void Clear();

    // Raised after received bytes changed the store (sets, names or counts).
    std::function<void()> OnChanged;

private:
    void BlockReceived(std::string_view Bytes, const TReadMark* Marks, size_t MarkCount) override;
    void FrameClosed(const TTrafficFrame& Frame) override;
    void ResetReaders(bool AtLineStart);
    void TellChange(uint64_t GenerationBefore);
    // Whether the newest received byte ended a line, or none came since the port's last event.
    bool AtLineStart() const;

    TTrafficRecorder& FRecorder;
    TWaveFormat FFormat = TWaveFormat::Text;
    TWaveStore FStore;
    TTextWaveParser FText;
    TFloatWaveParser FFloat;
    TModbusWaveParser FModbus;
    bool FLineEnded = true; // the newest received byte was a line end (or none came)
};
