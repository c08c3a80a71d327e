#pragma once
// What every file-transfer protocol engine offers its driver: bytes in, bytes out, and time.
//
// An engine is a pure state machine. It never reads a clock, never sleeps and never touches a
// port or a file descriptor: the driver hands it the bytes that came from the line with the
// monotonic time in milliseconds, calls Poll once Deadline() has passed, and writes what
// TakeOutput() returns to the line. So the same engine runs on a serial port, on a socket pair
// in a test, and in a table test that plays both the line and the clock.
//
// Files come and go through ITransferSource (what a sender reads) and ITransferSink (where a
// receiver writes); the engine never opens a file by itself.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using TMs = int64_t; // monotonic milliseconds

enum class TTransferState : uint8_t {
    Running,
    // A received file of that name exists already: the engine waits for Decide().
    AwaitingDecision,
    Succeeded,
    Failed,
};

// Why a transfer failed; TransferText.h has the words.
enum class TTransferFailure : uint8_t {
    None,
    Cancelled,     // this side's "取消"
    PeerCancelled, // the other side sent CAN CAN
    NoStart,       // the other side never began
    NoAnswer,      // a block went unanswered through every retry
    TooManyErrors, // every retry of a block came back damaged or refused
    OutOfStep,     // a block number that is neither the next nor a repeat
    BadHeader,     // a YMODEM header block without a usable name or size
    FileError,     // the source or the sink failed; Detail() says how
    ProgramEnded,  // an outside program (lrzsz) ended without success
    PortGone,      // the port was closed or its device went away
};

// How the engine's waits are measured. The defaults are the protocol description's; tests
// shorten them, so they never wait for a real time-out.
struct TTransferTimeouts {
    TMs StartTotal = 60'000;  // the receiver's start, and the sender's wait for it
    TMs StartRepeat = 3'000;  // between two start characters of a receiver
    TMs BlockAnswer = 10'000; // a sender's wait for the answer to a block
    TMs BlockGap = 10'000;    // a receiver's wait for the next block
    TMs CharGap = 1'000;      // inside a block, between two characters
    TMs Purge = 1'000;        // after a damaged block: quiet before the NAK
    int MostRetries = 10;     // per block
};

struct TTransferProgress {
    std::string FileName;  // the file now under way (UTF-8); empty between files
    int64_t FileSize = -1; // its size; -1 while unknown (XMODEM receive)
    int64_t FileDone = 0;  // bytes of it sent and acknowledged, or received and kept
    int64_t TotalDone = 0; // over every file of the batch
    int Retries = 0;       // every block sent again or refused, over the batch
    int Files = 0;         // files completed
};

// The files a sender reads, one after the other.
class ITransferSource {
public:
    virtual ~ITransferSource() = default;
    // Moves to the next file; false when there is none. Name (UTF-8, the last part of the path)
    // and Size describe it.
    virtual bool NextFile(std::string& Name, int64_t& Size, int64_t& ModTime) = 0;
    // Up to Length bytes of the current file from Offset; fewer only at its end. Throws
    // std::runtime_error when the file cannot be read.
    virtual size_t Read(int64_t Offset, uint8_t* Data, size_t Length) = 0;
};

enum class TSinkOpen : uint8_t { Opened, Exists, Failed };
enum class TSinkDecision : uint8_t { Overwrite, Skip };

// Where a receiver writes. A file is complete only once Finish is called: until then it is
// under a temporary name, and Abandon removes it.
class ITransferSink {
public:
    virtual ~ITransferSink() = default;
    // Begins a file. Name is as the sender gave it (YMODEM) or as the user chose it (XMODEM); Size
    // is -1 when unknown. Exists: a file of that name is there and Overwrite was not given;
    // Failed: Error() says why (also a size beyond the disk's free space).
    virtual TSinkOpen Open(const std::string& Name, int64_t Size, bool Overwrite) = 0;
    // False when the write failed; Error() says why.
    virtual bool Write(const uint8_t* Data, size_t Length) = 0;
    // The file is whole: renamed to its name. False when that failed.
    virtual bool Finish() = 0;
    // The transfer failed or the file is skipped: the temporary file goes.
    virtual void Abandon() = 0;
    virtual std::string Error() const = 0;
};

class TTransferEngine {
public:
    virtual ~TTransferEngine() = default;

    virtual void Start(TMs Now) = 0;
    virtual void Input(const uint8_t* Data, size_t Length, TMs Now) = 0;
    // Time has passed: acts on a deadline reached at Now.
    virtual void Poll(TMs Now) = 0;
    // The user's cancel: the protocol's cancel goes out and the transfer fails as Cancelled.
    // Bytes not yet taken are dropped, so the cancel lands between blocks.
    virtual void Cancel(TMs Now);
    // What drivers call with the line's bytes: Input while running; after a cancel of ours, a
    // further cancel each time the other side still talks, since a receiver takes a CAN that
    // lands inside a block as data (and lrzsz drops what follows a block in the same read).
    void Feed(const uint8_t* Data, size_t Length, TMs Now);
    // After a cancel of ours: how long a driver goes on feeding the line's bytes.
    static constexpr TMs CancelLinger = 3'000;
    // The port has gone: ends as Why, with the protocol's cancel for a port that still takes it.
    void Abort(TTransferFailure Why, TMs Now);
    // The answer to AwaitingDecision.
    virtual void Decide(TSinkDecision Decision, TMs Now);

    // The bytes to write to the line, in order, since the last call.
    std::vector<uint8_t> TakeOutput();
    bool HasOutput() const { return !FOutput.empty(); }
    // When Poll must next be called; -1 for none.
    TMs Deadline() const { return FDeadline; }
    TTransferState State() const { return FState; }
    bool Finished() const {
        return FState == TTransferState::Succeeded || FState == TTransferState::Failed;
    }
    TTransferFailure Failure() const { return FFailure; }
    // Details of a FileError (the sink's or the source's message).
    const std::string& Detail() const { return FDetail; }
    const TTransferProgress& Progress() const { return FProgress; }
    // The name waiting for a decision (AwaitingDecision).
    const std::string& PendingName() const { return FPendingName; }
    // One line per block sent or received, kept only when Trace is set.
    bool Trace = false;
    std::vector<std::string> TakeTrace();

    // The cancel sequence lrzsz sends: eight CAN, then eight backspaces to wipe them off a
    // terminal that shows them.
    static std::vector<uint8_t> CancelSequence();

protected:
    void Emit(const uint8_t* Data, size_t Length);
    void Emit(uint8_t Byte) { Emit(&Byte, 1); }
    void Fail(TTransferFailure Why, std::string Detail = {});
    void Succeed();
    void Note(std::string Line);

    std::vector<uint8_t> FOutput;
    TMs FDeadline = -1;
    TTransferState FState = TTransferState::Running;
    TTransferFailure FFailure = TTransferFailure::None;
    std::string FDetail;
    TTransferProgress FProgress;
    std::string FPendingName;
    std::vector<std::string> FTrace;
    int FCancelRepeats = 0;
};

namespace TransferBytes {
constexpr uint8_t SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, BS = 0x08, NAK = 0x15, CAN = 0x18,
                  SUB = 0x1A, CRCSTART = 'C';
} // namespace TransferBytes

// CRC-16/XMODEM: polynomial 0x1021 (CCITT), initial value 0, no reflection; sent high byte first.
uint16_t Crc16Xmodem(const uint8_t* Data, size_t Length, uint16_t Crc = 0);
// XMODEM's checksum: the sum of the data bytes modulo 256.
uint8_t XmodemChecksum(const uint8_t* Data, size_t Length);
