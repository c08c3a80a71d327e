#pragma once
// Where the traffic record hears of every port object: received blocks with the times of their
// reads, sent blocks with the time of their writing, and the port's opens, closes and losses.
// One tap for the whole program, set on the owner thread; its calls run on the owner thread,
// each before the port object's own event for the same thing.

#include "CommTimes.h"

#include <cstddef>
#include <cstdint>
#include <string>

class TComm;
class ECommsError;

class ICommTrafficTap {
public:
    virtual ~ICommTrafficTap() = default;
    virtual void PortReceived(TComm* Port, const uint8_t* Data, size_t Count,
                              const TReadMark* Marks, size_t MarkCount) = 0;
    virtual void PortSent(TComm* Port, const uint8_t* Data, size_t Count, TCommTime When) = 0;
    virtual void PortOpened(TComm* Port) = 0;
    virtual void PortOpenFailed(TComm* Port, const ECommsError& Error) = 0;
    virtual void PortClosed(TComm* Port) = 0;
    virtual void PortLost(TComm* Port) = 0;
    // A control line changed, a break was sent, or a modem line changed: Text says which, in
    // ASCII ("DTR 0", "BREAK 250 ms", "CTS 1").
    virtual void PortLineEvent(TComm* /*Port*/, const std::string& /*Text*/) {}
};

// Owner thread. Null takes the tap away.
void SetCommTrafficTap(ICommTrafficTap* Tap);
ICommTrafficTap* CommTrafficTap();
// Any thread: whether a tap listens, so that the write thread reports what it wrote.
bool CommTrafficTapped();
