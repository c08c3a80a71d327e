#pragma once
// Where the traffic record hears of every port object: received blocks with the times of their
// reads, sent blocks piece by piece with the times of their writing, and the port's opens,
// closes, losses and failed writes.
// One tap for the whole program, set on the owner thread; its calls run on the owner thread,
// each before the port object's own event for the same thing.

#include "CommTimes.h"

#include <cstddef>
#include <cstdint>
#include <string>

class TComm;
class ECommsError;

// Which part of a sent block a piece is: the bytes one write call took. The first piece starts
// the block's row; after the last one nothing more of the block comes (it was written whole, or
// cut off by a failure or a close, and then the last piece may be empty).
struct TSentPiece {
    bool First = true;
    bool Last = true;
};

class ICommTrafficTap {
public:
    virtual ~ICommTrafficTap() = default;
    virtual void PortReceived(TComm* Port, const uint8_t* Data, size_t Count,
                              const TReadMark* Marks, size_t MarkCount) = 0;
    virtual void PortSent(TComm* Port, const uint8_t* Data, size_t Count, TCommTime When,
                          TSentPiece Piece) = 0;
    virtual void PortOpened(TComm* Port) = 0;
    virtual void PortOpenFailed(TComm* Port, const ECommsError& Error) = 0;
    virtual void PortClosed(TComm* Port) = 0;
    virtual void PortLost(TComm* Port) = 0;
    // A control line changed, a break was sent, or a modem line changed: Text says which, in
    // ASCII ("DTR 0", "BREAK 250 ms", "CTS 1").
    virtual void PortLineEvent(TComm* /*Port*/, const std::string& /*Text*/) {}
    // A write failed with ErrorCode (errno); the port sends nothing more until opened again.
    virtual void PortSendFailed(TComm* Port, int ErrorCode) = 0;
};

// Owner thread. Null takes the tap away.
void SetCommTrafficTap(ICommTrafficTap* Tap);
ICommTrafficTap* CommTrafficTap();
// Any thread: whether a tap listens, so that the write thread reports what it wrote.
bool CommTrafficTapped();
