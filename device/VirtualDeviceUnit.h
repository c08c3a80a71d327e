#pragma once
// The virtual device: a pseudo-terminal whose other side (the one a program opens) is the port,
// and the instrument that plays on this side until a stop signal comes.
//
// One thread. It blocks in ppoll on the pseudo-terminal's master, a signalfd for SIGINT,
// SIGTERM and SIGHUP, an inotify descriptor on the port, and the next deadline of the mode (the
// end of a Modbus frame, the next stream line); it never busy-waits. The device keeps its own
// descriptor of the port open, so that the master never sees a hang-up between one program's
// close and the next open, and so that it can read the line settings the program set.
//
// Programs on the port: the port's node reports every open and every last close of an open
// file (inotify IN_OPEN and IN_CLOSE), so the device counts the programs that hold it. The open
// notice is queued before open() returns, so it is always taken before the opener's first
// bytes. While no program holds the port the device sends nothing and ignores what it reads;
// when the last one closes it, whatever it had queued or the kernel still holds for that
// program is thrown away and the port's exclusive flag (TIOCEXCL) is cleared, so the next
// opener starts clean (one that opens the port within the
// moment before the device has taken the close's notice may still find it). The picture goes
// at every open.
// The master runs in packet mode: a purge of the port by the program (the serial component
// purges at every open and close) reaches the device as a status byte, and the device drops
// what it still holds for the reader; the picture starts again whole. After an open the
// picture waits a moment for that purge, so that a program that purges after opening gets it
// once.

#include "DeviceOptionsUnit.h"
#include "ModbusSlaveUnit.h"

#include <chrono>
#include <optional>
#include <string>

class TVirtualDevice {
public:
    explicit TVirtualDevice(TDeviceOptions Options);
    ~TVirtualDevice(); // closes the pseudo-terminal, removes the link
    TVirtualDevice(const TVirtualDevice&) = delete;
    TVirtualDevice& operator=(const TVirtualDevice&) = delete;

    // Makes the pseudo-terminal (raw), the link and the signal descriptor. Raises
    // std::runtime_error with the system's reason.
    void Open();
    // The port a program opens, for example /dev/pts/4.
    const std::string& PortPath() const { return FPortPath; }
    // Plays the instrument until a stop signal. Raises std::runtime_error on a failure of the
    // pseudo-terminal.
    void Run();

private:
    using TClock = std::chrono::steady_clock;

    bool InputPaused() const;
    void WatchPort();
    void MakeLink();
    void TakeWatchEvents();
    void ProgramOpened();
    void ProgramClosed();
    bool PortHeld() const { return FOpeners > 0 || FOpenersUnknown; }
    bool PortHeldNow();
    void ReadPort();
    void PortFlushed(int Status);
    void DropOutput();
    void QueuePicture();
    void Received(const uint8_t* Data, size_t Length);
    void Queue(const TBytes& Data);
    void WritePending();
    bool Pending() const { return FPendingStart < FPending.size(); }
    std::optional<TClock::time_point> NextDeadline() const;
    void DeadlinesDue(TClock::time_point Now);
    std::chrono::microseconds CurrentFrameSilence() const;
    bool FrameInProgress() const { return !FFrame.empty() || FFrameOverflow; }
    void EndFrame();
    void RemoveLink();
    // The device answers Modbus frames: --mode modbus, or --mode wave --format modbus.
    bool ModbusSlave() const;
    void SendWaveSets(TClock::time_point Now);

    TDeviceOptions FOptions;
    int FMaster = -1;
    int FSlave = -1; // held open: no hang-up on the master, and the line settings to read
    int FSignalFd = -1;
    int FWatchFd = -1; // inotify on the port: opens and closes by programs
    unsigned FOpeners = 0;
    bool FOpenersUnknown = false; // notices were lost: take the port as held from then on
    std::string FPortPath;
    bool FLinkMade = false;

    // Bytes on their way to the port, from FPendingStart on.
    TBytes FPending;
    size_t FPendingStart = 0;

    // Modbus.
    TModbusRegisters FRegisters{};
    TBytes FFrame;
    bool FFrameOverflow = false;
    TClock::time_point FLastByteAt;

    // Stream.
    uint64_t FLineCounter = 0;
    TClock::time_point FNextLineAt;

    // Wave: when the next set is due, and the time its curves started.
    TClock::time_point FNextSetAt;
    TClock::time_point FWaveStart = TClock::now();

    // Pixels: the picture, made at its first sending, and when it starts after an open.
    TBytes FPicture;
    std::optional<TClock::time_point> FPictureDue;
};
