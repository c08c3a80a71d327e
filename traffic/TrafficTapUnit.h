#pragma once
// Feeds the traffic record from every port object: received blocks with their reads' times,
// sent blocks with their writing time, and the port's events as rows ("串口已打开" with the line
// settings, "串口已关闭", "串口已断开", "串口已恢复" for the first open after a loss,
// "打开串口失败" and "发送失败：" with the reason). A timer ends the frame being received once the
// line has been quiet for the frame gap. Owner thread; one tap at a time (it installs itself for
// its lifetime).

#include "CommTrafficTap.h"
#include "TrafficRecorderUnit.h"

#include <QObject>
#include <QPointer>

#include <set>
#include <string>

class QTimer;

// Start, data, parity and stop bits of one character of the port's line.
uint32_t BitsPerCharacter(const TComm* Port);

class TTrafficTap : public QObject, public ICommTrafficTap {
public:
    explicit TTrafficTap(TTrafficRecorder& Recorder, QObject* Owner = nullptr);
    ~TTrafficTap() override; // takes itself away from the port objects

    void PortReceived(TComm* Port, const uint8_t* Data, size_t Count, const TReadMark* Marks,
                      size_t MarkCount) override;
    void PortSent(TComm* Port, const uint8_t* Data, size_t Count, TCommTime When,
                  TSentPiece Piece) override;
    void PortOpened(TComm* Port) override;
    void PortOpenFailed(TComm* Port, const ECommsError& Error) override;
    void PortClosed(TComm* Port) override;
    void PortLost(TComm* Port) override;
    // "DTR 0", "BREAK 250 ms", "CTS 1": a row after the port's name, as the other events.
    void PortLineEvent(TComm* Port, const std::string& Text) override;
    void PortSendFailed(TComm* Port, int ErrorCode) override;

    // Ends the frame being received if the line has been quiet for the gap; otherwise looks
    // again when it could end.
    void EndQuietFrame();

private:
    void WatchOpenFrame();
    bool ReceiveUnderWay() const;

    TTrafficRecorder& FRecorder;
    QTimer* FQuietTimer;
    QPointer<TComm> FReceivingPort;   // the port of the frame being received
    std::set<std::string> FLostPorts; // lost and not open again since
};
