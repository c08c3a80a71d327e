#pragma once
// The continuous log: lines handed over by the owner thread are written by a thread of its own,
// so that a slow or full disk never holds up the receive path. The file is appended to; past
// the rotation size it becomes FILE.1 (older ones move up to FILE.5) and a new FILE starts. A
// file moved away by another program (log rotation) is followed by a new FILE whose first line
// says so. The first failed write, or the file removed, stops the log and is kept as its
// reason; a line cut off by the failure is taken back, and a log started on a file that ends
// inside a line starts on a line of its own. A file-size limit fails the writer's writes with
// EFBIG, whether the program sets SIGXFSZ aside or not.
//
// Thread safety: Add, Failure and DroppedLines are called on the owner thread; the writer thread
// touches only the file and the queue (under FLock).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TLogWriter {
public:
    static constexpr uint64_t DefaultRotateBytes = uint64_t{64} << 20;
    static constexpr int KeptOldFiles = 5;
    // Lines beyond this many queued bytes are dropped (and counted) rather than waited for.
    static constexpr size_t MostQueuedBytes = size_t{64} << 20;
    // The first line of the new file started where the file was moved away from.
    static constexpr const char* MovedAwayText = "记录文件已被移走，新文件从此行开始";

    // The line written where lines had to be dropped, after the time: "记录到文件略去 N 行".
    static constexpr const char* DroppedText = "记录到文件略去 %llu 行";

    // Opens (or creates) FileName for appending and starts the writer thread. Null with the
    // system's reason in Error when the file cannot be opened. QueueBytes: the queue's bound.
    static std::unique_ptr<TLogWriter> Open(const std::string& FileName, std::string& Error,
                                            uint64_t RotateBytes = DefaultRotateBytes,
                                            size_t QueueBytes = MostQueuedBytes);
    ~TLogWriter(); // writes what is queued, then ends the thread and closes the file
    TLogWriter(const TLogWriter&) = delete;
    TLogWriter& operator=(const TLogWriter&) = delete;

    // Queues one line (without its line end); never waits for the disk.
    void Add(std::string_view Line);
    // Queues a line that Make appends to the text it is given (without its line end) on the
    // writer thread, in its place among the others; Size: about how long it will be. Make owns
    // what it needs and touches nothing of the owner's.
    void AddMade(size_t Size, std::function<void(std::string&)> Make);
    // Empty while the log works; the reason of the failure that stopped it otherwise.
    std::string Failure() const;
    uint64_t DroppedLines() const { return FDroppedLines.load(); }
    const std::string& FileName() const { return FFileName; }
    // Waits until everything queued so far has been written (or the log has failed).
    void Flush();

private:
    TLogWriter(std::string FileName, int Fd, uint64_t RotateBytes, size_t QueueBytes);
    void Run();
    bool WriteOut(const std::string& Text);
    bool WriteAll(const char* Data, size_t Size);
    void TakeBackHalfLine(const char* Written, size_t Count);
    bool Rotate();
    bool StillOurFile();
    bool StartAnew();
    void NoteSize();
    void Fail(const std::string& Reason);

    const std::string FFileName;
    const uint64_t FRotateBytes;
    const size_t FQueueBytes;
    int FFd;                  // writer thread only, after the start
    uint64_t FSize = 0;       // writer thread only
    bool FInsideLine = false; // writer thread only: the file ends inside a line
    // Queued lines: texts ending in line ends, and lines still to be made.
    struct TPiece {
        std::string Text;
        std::function<void(std::string&)> Make;
    };
    bool Queue(size_t Size); // under FLock: false when the line does not fit
    // Under FLock: the line that says how many lines were dropped since the last one queued.
    void QueueDroppedLine();
    static std::string MakeText(std::vector<TPiece>& Pieces);

    mutable std::mutex FLock; // guards the eight below
    std::condition_variable FWake;
    std::condition_variable FWritten;
    std::vector<TPiece> FQueued;
    size_t FQueuedBytes = 0;
    uint64_t FDroppedSince = 0; // lines dropped since the last one queued
    bool FStop = false;
    bool FFlushWanted = false;
    bool FBusy = false; // the writer thread holds text taken from FQueued
    std::string FFailure;
    std::atomic<bool> FFailed{false};
    std::atomic<uint64_t> FDroppedLines{0};
    std::thread FThread; // last: started when every member it uses is made
};
