#pragma once
// The port handler: the sending policy for one port object and a copy of the last block.

#include "CommUnit.h"
#include "SysUtilsUnit.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

// The line settings of one port as the window collects them. The ordinals are list positions;
// one outside its enumeration (a typed text that selects no entry) leaves the port object's
// current value in place.
struct TComSetRecord {
    std::string ComName;
    int32_t BaudRate = 0;
    uint8_t Parity = 0;   // ordinal of TParity
    uint8_t DataBits = 0; // ordinal of TByteSize
    uint8_t StopBits = 0; // ordinal of TStopBits
};

class TComHandler : public QObject {
public:
    explicit TComHandler(QObject* Owner = nullptr);
    ~TComHandler() override; // unhooks the events of every port object it was attached to

    bool IsOpen() const;
    void AttachComm(TComm* AComm);
    void SetOpen(bool Value);
    // Opens a closed port (then waits 200 ms with Delay) and queues the bytes.
    virtual bool SendData(const TBytes& Data);
    virtual void ReceiveData(const uint8_t* Buffer, uint16_t Length);

    void CommReceiveData(TComm* Sender, const uint8_t* Buffer, uint16_t BufferLength);
    void CommReceiveError(TComm* Sender, uint32_t EventMask);

    TComm* Comm() const { return FComm.data(); }
    uint16_t LastLength() const { return FLastLength; }
    const TBytes& LastData() const { return FLastData; }

protected:
    // "TComHandler", or the name of the derived class.
    virtual std::string ClassName() const { return "TComHandler"; }

private:
    // The hook placed in a port object's events. A named type, so that the destructor can tell
    // whether a port object's event still leads here or has since been given to another handler.
    struct TReceiveDataHook {
        TComHandler* Handler;
        void operator()(TComm* Sender, const uint8_t* Buffer, uint16_t BufferLength) const;
    };
    struct TReceiveErrorHook {
        TComHandler* Handler;
        void operator()(TComm* Sender, uint32_t EventMask) const;
    };

    void UnhookComm(TComm* AComm);

    // Guarded pointers: a port object may be freed before the handler.
    QPointer<TComm> FComm;
    std::vector<QPointer<TComm>> FHookedComms; // every port object attached so far
    uint16_t FLastLength = 0;
    TBytes FLastData;
};
