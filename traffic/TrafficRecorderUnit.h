#pragma once
// The traffic record: every received byte, every send and every port event, with the times the
// port's threads took, as rows in a bounded ring. Received bytes are cut into frames by the
// line's quiet time (the frame gap), as finely as the read thread's own times tell it, across
// and inside the blocks it delivers; a frame longer than RowBytes goes on in the next row. With
// Modbus RTU, Modbus frames that one read brought together are cut apart as well. Each
// send is one row; each event is a row.
//
// A received frame is open while bytes may still join it: it enters the ring once it ends (the
// line was quiet for the gap, a send or an event came, or it filled a row). A send is open too
// while the rest of its block is being written. Listeners hear of every row as it enters the
// ring.
//
// Owner (main) thread only.

#include "CommTimes.h"
#include "FrameRingUnit.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ITrafficListener {
public:
    virtual ~ITrafficListener() = default;
    // A row is complete: a received frame once its last byte was followed by the frame gap, each
    // send as it is written, each event.
    virtual void FrameClosed(const struct TTrafficFrame& Frame) = 0;
};

// Hears every received block as it comes, with the times of its reads (before the frames are
// cut from it).
class ITrafficBlockListener {
public:
    virtual ~ITrafficBlockListener() = default;
    virtual void BlockReceived(std::string_view Bytes, const TReadMark* Marks,
                               size_t MarkCount) = 0;
};

class TTrafficRecorder {
public:
    static constexpr size_t RowBytes = size_t{64} << 10;
    static constexpr uint32_t DefaultGapMs = 20;
    static constexpr uint32_t LeastGapMs = 1;
    static constexpr uint32_t MostGapMs = 10'000;

    explicit TTrafficRecorder(size_t MostRows = TFrameRing::DefaultLimit);
    TTrafficRecorder(const TTrafficRecorder&) = delete;
    TTrafficRecorder& operator=(const TTrafficRecorder&) = delete;

    // A received block with the times of the reads that brought it (by offset, rising); without
    // marks, the block counts as read now.
    void Received(std::string_view Bytes, const TReadMark* Marks, size_t MarkCount);
    // A send written whole at When.
    void Sent(std::string_view Bytes, TCommTime When) { SentPiece(Bytes, When, true, true); }
    // A piece of a send, the bytes one write call took at When. The first piece starts a row;
    // the next ones join it while nothing else came between, and otherwise go on in a row of
    // their own; after the last one (empty where a failure or a close cut the send off) the row
    // ends. The row holds what was written, no more.
    void SentPiece(std::string_view Bytes, TCommTime When, bool First, bool Last);
    // StreamStart: the port opened (or came back): what it receives next starts anywhere.
    void Event(std::string TextUtf8, TCommTime When = TCommTime::Now(), bool StreamStart = false);

    // Ends the open frame once the line has been quiet for the gap at NowMonoNs and no read has
    // brought bytes after its last one (LatestReadMonoNs: the newest read with bytes, as the read
    // thread tells it; its bytes may still be on their way). True when it ended.
    bool EndQuietFrame(int64_t NowMonoNs, int64_t LatestReadMonoNs = 0);
    // Ends the open frame now, whatever the gap (the record's log is about to stop).
    void EndOpenFrame() { CloseOpen(); }
    // The monotonic time at which the open received frame ends if no byte comes; none without
    // one.
    std::optional<int64_t> OpenFrameEnd() const;
    // The frame still taking bytes, shown after the rows; null without one.
    const TTrafficFrame* OpenFrame() const { return FOpen ? &FOpenFrame : nullptr; }

    // The frame gap the user set, in milliseconds (LeastGapMs..MostGapMs).
    uint32_t FrameGapMs() const { return FGapMs; }
    void SetFrameGapMs(uint32_t Milliseconds);
    // With Modbus RTU, the gap is 3.5 characters at the line's rate instead.
    bool Modbus() const { return FModbus; }
    void SetModbus(bool Value) { FModbus = Value; }
    // The shape of the line last opened, for the Modbus gap.
    void SetLineShape(uint32_t BaudRate, uint32_t BitsPerCharacter);
    // The gap in force now, in microseconds.
    uint32_t FrameGapUs() const;

    TFrameRing& Ring() { return FRing; }
    const TFrameRing& Ring() const { return FRing; }
    // Every kept row goes; what is still open stays open.
    void Clear() { FRing.Clear(); }
    uint64_t BytesReceived() const { return FBytesReceived; }
    uint64_t BytesSent() const { return FBytesSent; }

    void AddListener(ITrafficListener* Listener);              // once per listener
    void RemoveListener(ITrafficListener* Listener);           // before the listener goes
    void AddBlockListener(ITrafficBlockListener* Listener);    // once per listener
    void RemoveBlockListener(ITrafficBlockListener* Listener); // before the listener goes

private:
    void AddReceived(std::string_view Bytes, const TReadMark& Mark);
    void CutMergedModbus(const TReadMark& Mark, size_t Before, int64_t EndBefore);
    void AddToOpen(std::string_view Bytes, TCommTime Start);
    bool OpenIs(TTrafficDirection Direction) const;
    void StartFrame(TTrafficDirection Direction, TCommTime Start, bool Continued);
    void CloseOpen();
    void Keep(TTrafficFrame Frame);

    TFrameRing FRing;
    bool FOpen = false;
    TTrafficFrame FOpenFrame;
    int64_t FLastEndMonoNs = -1; // end of the row before the next one; -1 before the first
    uint32_t FGapMs = DefaultGapMs;
    bool FModbus = false;
    uint32_t FBaudRate = 9600;
    uint32_t FBitsPerCharacter = 10;
    uint64_t FBytesReceived = 0;
    uint64_t FBytesSent = 0;
    std::vector<ITrafficListener*> FListeners;
    std::vector<ITrafficBlockListener*> FBlockListeners;
};

// The program's one recorder: made in main() before the main window, freed after it. Null where
// nothing made one.
extern TTrafficRecorder* TrafficRecorder;
