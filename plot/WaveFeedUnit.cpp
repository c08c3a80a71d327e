/*
 * Routes recorded traffic to the reader of the chosen format, which adds sample sets to one shared
 * store. Text and float take received blocks as they arrive; Modbus takes closed frames, with its
 * requests from the sent ones. Whether the newest received byte ended a line is tracked in every
 * format, so that a reset text reader knows whether to skip the rest of a line.
 */
#include "WaveFeedUnit.h"

#include <algorithm>

namespace {

bool LineEnd(char C) {
    return C == '\n' || C == '\r';
}

// What the record tells of the stream's newest byte before the feed was made: a line end, or
// nothing since the port's last event. Unknown (rows cleared from the record) counts as inside
// a line.
bool RecordAtLineStart(const TTrafficRecorder& Recorder) {
    if (Recorder.BytesReceived() == 0)
        return true;
    const TTrafficFrame* Open = Recorder.OpenFrame();
    if (Open != nullptr && Open->Direction == TTrafficDirection::Received && !Open->Bytes.empty())
        return LineEnd(Open->Bytes.back());
    const TFrameRing& Ring = Recorder.Ring();
    // Sent rows and empty received ones are passed over. When the newest 64 rows decide nothing
    // the answer is false, and the text reader then skips up to the next line end.
    for (size_t Back = 0; Back < std::min<size_t>(Ring.Size(), 64); ++Back) {
        const TTrafficFrame& Row = Ring.At(Ring.Size() - 1 - Back);
        if (Row.Direction == TTrafficDirection::Event)
            return true;
        if (Row.Direction == TTrafficDirection::Received && !Row.Bytes.empty())
            return LineEnd(Row.Bytes.back());
    }
    return false;
}

} // namespace

TWaveFeed::TWaveFeed(TTrafficRecorder& Recorder, size_t Limit)
    : FRecorder(Recorder), FStore(Limit), FText(FStore), FFloat(FStore), FModbus(FStore),
      FLineEnded(RecordAtLineStart(Recorder)) {
    FText.Reset(FLineEnded);
    FRecorder.AddBlockListener(this);
    FRecorder.AddListener(this);
}

TWaveFeed::~TWaveFeed() {
    FRecorder.RemoveListener(this);
    FRecorder.RemoveBlockListener(this);
}

void TWaveFeed::SetFormat(TWaveFormat Format) {
    if (Format == FFormat)
        return;
    FFormat = Format;
    FStore.Clear();
    FStore.SetSingleValues(Format == TWaveFormat::Float);
    ResetReaders(FLineEnded);
}

void TWaveFeed::SetSigned(bool Signed) {
    if (Signed == FModbus.Signed())
        return;
    FModbus.SetSigned(Signed);
    if (FFormat != TWaveFormat::Modbus)
        return;
    // The registers are kept only as numbers, so they are mapped in place: 65535 becomes -1, and
    // switching back gives -1 + 65536 = 65535. Values below 32768 read the same both ways.
    FStore.MapValues([Signed](double Register) {
        if (Signed)
            return Register >= 32768 ? Register - 65536 : Register;
        return Register < 0 ? Register + 65536 : Register;
    });
    if (OnChanged)
        OnChanged();
}

void TWaveFeed::Clear() {
    FStore.ClearSets();
    ResetReaders(FLineEnded);
}

void TWaveFeed::ResetReaders(bool AtLineStart) {
    FText.Reset(AtLineStart);
    FFloat.Reset();
    FModbus.Reset();
}

void TWaveFeed::BlockReceived(std::string_view Bytes, const TReadMark* Marks, size_t MarkCount) {
    if (!Bytes.empty())
        FLineEnded = LineEnd(Bytes.back());
    // The flag is updated before this return, so a later switch from Modbus to text still knows
    // where the line stands.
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

void TWaveFeed::TellChange(uint64_t GenerationBefore) {
    if (FStore.Generation() != GenerationBefore && OnChanged)
        OnChanged();
}

void TWaveFeed::FrameClosed(const TTrafficFrame& Frame) {
    switch (Frame.Direction) {
    case TTrafficDirection::Event:
        FLineEnded = true; // what comes after a port event is another stream
        // Must come before StreamStarted: a reset clears the hold that it puts on the first line
        // of values.
        ResetReaders(true);
        if (Frame.StreamStart)
            FText.StreamStarted();
        FStore.Break();
        break;
    case TTrafficDirection::Sent:
        // Requests are noted only while Modbus is chosen, so after a switch to it names wait for
        // the next request.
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
