/*
 * Turns recorded traffic into sets in one store, through a reader for each format. Text and float
 * readers take raw received blocks, while the Modbus reader needs whole frames, sent requests as
 * well as received answers. Changes are noticed by comparing the store's generation before and
 * after feeding.
 */
#include "WaveFeedUnit.h"

TWaveFeed::TWaveFeed(TTrafficRecorder& Recorder, size_t Limit)
    : FRecorder(Recorder), FStore(Limit), FText(FStore), FFloat(FStore), FModbus(FStore) {
    FRecorder.AddBlockListener(this);
    FRecorder.AddListener(this);
}

// The recorder must outlive this object, which unregisters itself here.
TWaveFeed::~TWaveFeed() {
    FRecorder.RemoveListener(this);
    FRecorder.RemoveBlockListener(this);
}

// Choosing the current format again keeps the sets; a real change discards them.
void TWaveFeed::SetFormat(TWaveFormat Format) {
    if (Format == FFormat)
        return;
    FFormat = Format;
    Clear();
}

void TWaveFeed::Clear() {
    FStore.Clear();
    ResetReaders();
}

void TWaveFeed::ResetReaders() {
    FText.Reset();
    FFloat.Reset();
    FModbus.Reset();
}

void TWaveFeed::BlockReceived(std::string_view Bytes, const TReadMark* Marks, size_t MarkCount) {
    if (FFormat == TWaveFormat::Modbus)
        return;
    const uint64_t Before = FStore.Generation();
    TMarkClock Clock(Marks, MarkCount, TCommTime::MonoNow());
    if (FFormat == TWaveFormat::Text)
        FText.Feed(Bytes, Clock);
    else
        FFloat.Feed(Bytes, Clock);
    TellChange(Before);
}

// At most one notice goes out per block or answer, however many sets it brought.
void TWaveFeed::TellChange(uint64_t GenerationBefore) {
    if (FStore.Generation() != GenerationBefore && OnChanged)
        OnChanged();
}

void TWaveFeed::FrameClosed(const TTrafficFrame& Frame) {
    switch (Frame.Direction) {
    case TTrafficDirection::Event:
        // An event resets the readers but leaves the store's sets alone.
        ResetReaders();
        break;
    case TTrafficDirection::Sent:
        if (FFormat == TWaveFormat::Modbus && !Frame.Continued)
            FModbus.Request(Frame.Bytes);
        break;
    case TTrafficDirection::Received:
        if (FFormat == TWaveFormat::Modbus) {
            const uint64_t Before = FStore.Generation();
            FModbus.Answer(Frame.Bytes, Frame.EndMonoNs);
            TellChange(Before);
        }
        break;
    }
}
