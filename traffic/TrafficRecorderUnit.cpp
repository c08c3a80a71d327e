/*
 * Turns received blocks, pieces of sends and events into rows, with one open frame as the state
 * they share. Received bytes pass from Received through AddReceived to AddToOpen, and
 * CutMergedModbus may then split what they built up. StartFrame overwrites the open frame, so its
 * callers run CloseOpen first. CloseOpen hands the finished row to Keep, which puts it in the ring
 * and then tells the listeners. Nothing here runs on its own: on a silent line, the owner has to
 * call EndQuietFrame for a received frame to end.
 */
#include "TrafficRecorderUnit.h"

#include "ModbusCheckUnit.h"

#include <algorithm>

TTrafficRecorder* TrafficRecorder = nullptr;

TTrafficRecorder::TTrafficRecorder(size_t MostRows) : FRing(MostRows) {}

void TTrafficRecorder::Received(std::string_view Bytes, const TReadMark* Marks, size_t MarkCount) {
    FBytesReceived += Bytes.size();
    for (ITrafficBlockListener* Listener : FBlockListeners)
        Listener->BlockReceived(Bytes, Marks, MarkCount);
    if (MarkCount == 0) {
        const TCommTime Now = TCommTime::Now();
        AddReceived(Bytes, TReadMark{0, Now, Now.MonoNs});
        return;
    }
    for (size_t Index = 0; Index < MarkCount; ++Index) {
        // A mark covers the bytes up to the next mark's offset: offsets 0 and 10 in a block of 25
        // bytes give the slices 0 to 10 and 10 to 25. The clamps keep both ends inside the block
        // and in order, and AddReceived drops a slice that comes out empty.
        const size_t Begin = std::min<size_t>(Marks[Index].Offset, Bytes.size());
        const size_t End = Index + 1 < MarkCount
                               ? std::clamp<size_t>(Marks[Index + 1].Offset, Begin, Bytes.size())
                               : Bytes.size();
        AddReceived(Bytes.substr(Begin, End - Begin), Marks[Index]);
    }
}

// Bytes of one mark: they join the open frame unless the line was quiet for the gap before them.
void TTrafficRecorder::AddReceived(std::string_view Bytes, const TReadMark& Mark) {
    if (Bytes.empty())
        return;
    const int64_t GapNs = int64_t{FrameGapUs()} * 1000;
    // The quiet time runs from the last read of the open frame to the first read of these bytes.
    // With a gap of 20 ms and a frame that ended at 100 ms, bytes read at 119 ms join it and bytes
    // read at 120 ms start a new row.
    const bool Joins =
        OpenIs(TTrafficDirection::Received) && Mark.First.MonoNs - FOpenFrame.EndMonoNs < GapNs;
    if (!Joins) {
        CloseOpen();
        StartFrame(TTrafficDirection::Received, Mark.First, false);
    }
    // Both values are taken before the lines below change the frame; CutMergedModbus needs them to
    // tell the bytes of earlier reads from those of this one.
    const size_t Before = FOpenFrame.Bytes.size();
    const int64_t EndBefore = FOpenFrame.EndMonoNs;
    AddToOpen(Bytes, Mark.First);
    FOpenFrame.EndMonoNs = std::max(Mark.LastMonoNs, Mark.First.MonoNs);
    if (FModbus && !FOpenFrame.Continued && Before < ModbusMostFrame)
        CutMergedModbus(Mark, Before, EndBefore);
}

void TTrafficRecorder::SentPiece(std::string_view Bytes, TCommTime When, bool First, bool Last) {
    FBytesSent += Bytes.size();
    const bool Joins = !First && OpenIs(TTrafficDirection::Sent);
    if (!Joins) {
        if (!First && Bytes.empty())
            return; // the end of a send whose row something else ended already
        CloseOpen();
        StartFrame(TTrafficDirection::Sent, When, !First);
    }
    AddToOpen(Bytes, When);
    FOpenFrame.EndMonoNs = std::max(FOpenFrame.EndMonoNs, When.MonoNs);
    if (Last)
        CloseOpen();
}

// Bytes longer than the open row's room go on in the next rows.
void TTrafficRecorder::AddToOpen(std::string_view Bytes, TCommTime Start) {
    while (!Bytes.empty()) {
        // A row that is exactly full stays open until another byte comes. 70,000 bytes put into an
        // empty row leave 65,536 there and 4,464 in a continued row.
        if (FOpenFrame.Bytes.size() == RowBytes) {
            // CloseOpen resets the open frame, so the direction has to be saved first.
            const TTrafficDirection Direction = FOpenFrame.Direction;
            CloseOpen();
            StartFrame(Direction, Start, true);
        }
        const size_t Room = RowBytes - FOpenFrame.Bytes.size();
        FOpenFrame.Bytes.append(Bytes.substr(0, Room));
        Bytes.remove_prefix(std::min(Room, Bytes.size()));
    }
}

// Frames that a late read brought together are cut apart; the later ones start at that read.
// The open frame held Before bytes, read until EndBefore, ahead of the read's.
void TTrafficRecorder::CutMergedModbus(const TReadMark& Mark, size_t Before, int64_t EndBefore) {
    while (const size_t End = ModbusFirstFrameEnd(FOpenFrame.Bytes)) {
        std::string Rest = FOpenFrame.Bytes.substr(End);
        // The last bytes of this read stay in the remainder, so it takes over the end time, saved
        // before the cut overwrites it. The next quiet gap is then counted from the right read.
        const int64_t RestEndMonoNs = FOpenFrame.EndMonoNs;
        FOpenFrame.Bytes.resize(End);
        // With 8 bytes held before the read, a frame that ends at 8 was already whole and keeps
        // the earlier end time. One that ends at 12 needed bytes of this read, so it ends when the
        // read began. Before then drops to 0, which gives the later cuts the read's time too.
        FOpenFrame.EndMonoNs = End <= Before ? EndBefore : Mark.First.MonoNs;
        Before = 0;
        CloseOpen();
        StartFrame(TTrafficDirection::Received, Mark.First, false);
        FOpenFrame.Bytes = std::move(Rest);
        FOpenFrame.EndMonoNs = RestEndMonoNs;
    }
}

bool TTrafficRecorder::OpenIs(TTrafficDirection Direction) const {
    return FOpen && FOpenFrame.Direction == Direction;
}

void TTrafficRecorder::Event(std::string TextUtf8, TCommTime When, bool StreamStart) {
    CloseOpen();
    StartFrame(TTrafficDirection::Event, When, false);
    // The text does not go through AddToOpen, so an event stays one row whatever its length.
    FOpenFrame.Bytes = std::move(TextUtf8);
    FOpenFrame.StreamStart = StreamStart;
    CloseOpen();
}

bool TTrafficRecorder::EndQuietFrame(int64_t NowMonoNs, int64_t LatestReadMonoNs) {
    const std::optional<int64_t> End = OpenFrameEnd();
    if (!End || NowMonoNs < *End || LatestReadMonoNs > FOpenFrame.EndMonoNs)
        return false;
    CloseOpen();
    return true;
}

std::optional<int64_t> TTrafficRecorder::OpenFrameEnd() const {
    if (!OpenIs(TTrafficDirection::Received))
        return std::nullopt;
    // The gap is worked out at each call, so a new gap, mode or line shape also moves the end of a
    // frame that is already open.
    return FOpenFrame.EndMonoNs + int64_t{FrameGapUs()} * 1000;
}

void TTrafficRecorder::SetFrameGapMs(uint32_t Milliseconds) {
    FGapMs = std::clamp(Milliseconds, LeastGapMs, MostGapMs);
}

void TTrafficRecorder::SetLineShape(uint32_t BaudRate, uint32_t BitsPerCharacter) {
    FBaudRate = BaudRate;
    FBitsPerCharacter = BitsPerCharacter;
}

uint32_t TTrafficRecorder::FrameGapUs() const {
    // The longest user gap, 10,000 ms, fits 32 bits as microseconds but not as nanoseconds, so
    // callers widen the result before they multiply it. The user's gap stays stored while Modbus
    // is on and applies again once it is off.
    return FModbus ? ModbusFrameGapUs(FBaudRate, FBitsPerCharacter) : FGapMs * 1000;
}

void TTrafficRecorder::AddListener(ITrafficListener* Listener) {
    if (std::find(FListeners.begin(), FListeners.end(), Listener) == FListeners.end())
        FListeners.push_back(Listener);
}

void TTrafficRecorder::RemoveListener(ITrafficListener* Listener) {
    std::erase(FListeners, Listener);
}

void TTrafficRecorder::StartFrame(TTrafficDirection Direction, TCommTime Start, bool Continued) {
    FOpenFrame = TTrafficFrame{};
    FOpenFrame.Direction = Direction;
    FOpenFrame.StartRealNs = Start.RealNs;
    FOpenFrame.StartMonoNs = Start.MonoNs;
    FOpenFrame.EndMonoNs = Start.MonoNs;
    // If the last row ended at 5 ms, a start at 8 ms gives 3 ms. A start before that end gives 0,
    // which leaves -1 to mean that no row came before.
    FOpenFrame.GapBeforeNs =
        FLastEndMonoNs < 0 ? -1 : std::max<int64_t>(0, Start.MonoNs - FLastEndMonoNs);
    FOpenFrame.Continued = Continued;
    FOpen = true;
}

void TTrafficRecorder::CloseOpen() {
    if (!FOpen)
        return;
    // The flag falls before the row is kept, so a listener called from Keep finds no open frame
    // instead of one that has been moved away.
    FOpen = false;
    FLastEndMonoNs = FOpenFrame.EndMonoNs;
    Keep(std::move(FOpenFrame));
    FOpenFrame = TTrafficFrame{};
}

void TTrafficRecorder::Keep(TTrafficFrame Frame) {
    const TTrafficFrame& Kept = FRing.Append(std::move(Frame));
    // A listener may add or remove listeners: this row goes to those there when it came.
    const std::vector<ITrafficListener*> Listeners = FListeners;
    for (ITrafficListener* Listener : Listeners) {
        // An earlier listener in this round may have removed this one and freed it, so the live
        // list is checked again before the call.
        if (std::find(FListeners.begin(), FListeners.end(), Listener) != FListeners.end())
            Listener->FrameClosed(Kept);
    }
}

void TTrafficRecorder::AddBlockListener(ITrafficBlockListener* Listener) {
    if (std::find(FBlockListeners.begin(), FBlockListeners.end(), Listener) ==
        FBlockListeners.end())
        FBlockListeners.push_back(Listener);
}

void TTrafficRecorder::RemoveBlockListener(ITrafficBlockListener* Listener) {
    std::erase(FBlockListeners, Listener);
}
