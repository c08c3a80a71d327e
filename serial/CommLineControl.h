#pragma once
// The control lines of an open port, behind one small interface that the port object owns for
// the length of an open: DTR and RTS, the break condition, the flow control, the kernel's RS-485
// mode, and a source of the modem lines (CTS, DSR, DCD, RI). A tty drives them with ioctls
// (MakeTtyLineControl); other kinds of port map them onto their own protocol (NetLineControl.h
// for RFC 2217); tests use a fake that records the calls and plays line changes, since
// pseudo-terminals have no modem lines.
//
// Thread safety: the port object makes every call from its owner thread. A modem-line source
// calls its watcher from any thread (its own, or the port's read thread); after StopModemWatch
// returns it calls the watcher no more. The object is destroyed on the owner thread, after
// StopModemWatch.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

enum class TFlowControl : uint8_t { None, RtsCts, XonXoff };

// The modem lines as the device reports them; true is a raised line.
struct TModemLines {
    bool Cts = false;
    bool Dsr = false;
    bool Dcd = false;
    bool Ri = false;
    friend bool operator==(const TModemLines&, const TModemLines&) = default;
};

// What a line call came to. Unsupported: the port has no such line or mode (a pseudo-terminal,
// a USB adapter without it); that is no failure of the port, which stays open. Failed: the port
// refused with another error. Reason is the system's text for both.
struct TLineResult {
    enum class TKind : uint8_t { Done, Unsupported, Failed };
    TKind Kind = TKind::Done;
    int ErrorCode = 0;
    std::string Reason;

    bool Done() const { return Kind == TKind::Done; }
    static TLineResult Ok() { return {}; }
};

// A change of the modem lines: the new state, or nullopt when the port can tell no more (it
// never could, it has gone, or it stopped answering). After a nullopt the watcher is not called
// again until the watch is started anew.
using TModemWatcher = std::function<void(std::optional<TModemLines> Lines)>;

class ICommLineControl {
public:
    virtual ~ICommLineControl() = default;

    virtual TLineResult SetDtr(bool Raised) = 0;
    virtual TLineResult SetRts(bool Raised) = 0;
    // On: the line is held in the break condition until Off.
    virtual TLineResult SetBreak(bool On) = 0;
    virtual TLineResult SetFlow(TFlowControl Flow) = 0;
    // On: the driver raises RTS while it sends and lowers it after, with no delays around it.
    virtual TLineResult SetRs485(bool On) = 0;

    // The modem-line source. Start calls Watcher once with the lines as they are now (nullopt
    // when the port cannot tell) and then at each change, until Stop; it returns at once. A
    // source that has to ask first (a network port's server) calls it when the answer comes.
    virtual void StartModemWatch(TModemWatcher Watcher) = 0;
    // Ends the watch and waits for the source's own thread, if any; nothing after it returns.
    virtual void StopModemWatch() = 0;
};

// The line control of the tty open on Fd (the descriptor stays the caller's). Its modem-line
// source waits in TIOCMIWAIT on a thread of its own; where the driver has no TIOCMIWAIT it reads
// TIOCMGET 20 times a second, and where it has no TIOCMGET either it reports nullopt once.
std::unique_ptr<ICommLineControl> MakeTtyLineControl(int Fd);

// Makes the line control for an open port's descriptor. The port object calls it at each open;
// tests replace it with one that makes a fake.
using TLineControlMaker = std::function<std::unique_ptr<ICommLineControl>(int Fd)>;
void SetCommLineControlMaker(TLineControlMaker Maker); // empty: MakeTtyLineControl again
std::unique_ptr<ICommLineControl> MakeCommLineControl(int Fd);

// Test seam: the ioctl call of the tty line control (ioctl(2) unless a test plays a driver that
// blocks in TIOCMIWAIT, refuses it, or goes away). Arg is the pointer or the value the request
// takes.
using TLineIoctlCall = int (*)(int Fd, unsigned long Request, void* Arg);
extern std::atomic<TLineIoctlCall> CommLineIoctl;
