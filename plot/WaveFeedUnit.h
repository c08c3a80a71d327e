#pragma once
// Feeds the plot's store from the traffic record: the received blocks with their reads' times
// (text and float), the received frames and the sends (Modbus), from the moment the feed is
// made, whether a window shows the store or not. A port event ends the line or frame begun.
// Owner (main) thread only.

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
    // Another format empties the store.
    void SetFormat(TWaveFormat Format);
    bool Signed() const { return FModbus.Signed(); }
    void SetSigned(bool Signed) { FModbus.SetSigned(Signed); }

    TWaveStore& Store() { return FStore; }
    const TWaveStore& Store() const { return FStore; }
    // The store and the readers start afresh.
    void Clear();

    // Raised after received bytes changed the store (sets, names or counts).
    std::function<void()> OnChanged;

private:
    void BlockReceived(std::string_view Bytes, const TReadMark* Marks, size_t MarkCount) override;
    void FrameClosed(const TTrafficFrame& Frame) override;
    void ResetReaders();
    void TellChange(uint64_t GenerationBefore);

    TTrafficRecorder& FRecorder;
    TWaveFormat FFormat = TWaveFormat::Text;
    TWaveStore FStore;
    TTextWaveParser FText;
    TFloatWaveParser FFloat;
    TModbusWaveParser FModbus;
};
