#include "LogWriterUnit.h"

#include "TrafficTextUnit.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The writer writes at least this often while lines come in, and at once once this much waits.
constexpr std::chrono::milliseconds WriteEvery{250};
constexpr size_t WriteAtOnce = size_t{64} << 10;

int OpenForAppend(const std::string& FileName) {
    return open(FileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

std::string OldFileName(const std::string& FileName, int Number) {
    return FileName + "." + std::to_string(Number);
}

// Whether the regular file FileName ends with something other than a line end.
bool EndsInsideALine(const std::string& FileName) {
    const int Fd = open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0)
        return false;
    struct stat Info {};
    char Last = '\n';
    if (fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_size > 0 &&
        pread(Fd, &Last, 1, Info.st_size - 1) != 1)
        Last = '\n';
    close(Fd);
    return Last != '\n';
}

// Beyond a file-size limit the kernel sends SIGXFSZ to the thread that wrote, which ends a
// program that has not set it aside; held back here, the write fails with EFBIG instead, and
// the signal goes with the thread.
void HoldBackFileSizeSignal() {
    sigset_t Signals;
    sigemptyset(&Signals);
    sigaddset(&Signals, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &Signals, nullptr);
}

int64_t WallNowNs() {
    timespec Now{};
    clock_gettime(CLOCK_REALTIME, &Now);
    return int64_t{Now.tv_sec} * 1'000'000'000 + Now.tv_nsec;
}

} // namespace

std::unique_ptr<TLogWriter> TLogWriter::Open(const std::string& FileName, std::string& Error,
                                             uint64_t RotateBytes, size_t QueueBytes) {
    const int Fd = OpenForAppend(FileName);
    if (Fd < 0) {
        Error = std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<TLogWriter>(new TLogWriter(FileName, Fd, RotateBytes, QueueBytes));
}

TLogWriter::TLogWriter(std::string FileName, int Fd, uint64_t RotateBytes, size_t QueueBytes)
    : FFileName(std::move(FileName)), FRotateBytes(RotateBytes), FQueueBytes(QueueBytes), FFd(Fd) {
    NoteSize();
    FThread = std::thread([this] { Run(); });
}

// The open file's size, and whether its last line lacks its end.
void TLogWriter::NoteSize() {
    struct stat Info {};
    FSize = fstat(FFd, &Info) == 0 ? static_cast<uint64_t>(Info.st_size) : 0;
    FInsideLine = FSize > 0 && EndsInsideALine(FFileName);
}

TLogWriter::~TLogWriter() {
    {
        std::lock_guard Lock(FLock);
        QueueDroppedLine(); // lines dropped at the very end are told too
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
    if (FFd >= 0)
        close(FFd);
}

// Counts a line of Size bytes (and its end) into the queue unless it would pass the bound. A
// line that goes in after dropped ones has the line that tells of them before it.
bool TLogWriter::Queue(size_t Size) {
    if (FQueuedBytes + Size + 1 > FQueueBytes) {
        FDroppedLines.fetch_add(1);
        ++FDroppedSince;
        return false;
    }
    QueueDroppedLine();
    FQueuedBytes += Size + 1;
    return true;
}

// The line is short and goes in beyond the bound: the gap is told even when the queue is full.
void TLogWriter::QueueDroppedLine() {
    if (FDroppedSince == 0)
        return;
    char Count[64];
    std::snprintf(Count, sizeof Count, DroppedText, static_cast<unsigned long long>(FDroppedSince));
    FDroppedSince = 0;
    const std::string Line = DateTimeText(WallNowNs()) + " — " + Count + "\n";
    if (FQueued.empty() || FQueued.back().Make)
        FQueued.emplace_back();
    FQueued.back().Text += Line;
    FQueuedBytes += Line.size();
}

void TLogWriter::Add(std::string_view Line) {
    if (FFailed.load())
        return; // the log has stopped
    bool Wake = false;
    {
        std::lock_guard Lock(FLock);
        if (!Queue(Line.size()))
            return;
        if (FQueued.empty() || FQueued.back().Make)
            FQueued.emplace_back();
        FQueued.back().Text.append(Line);
        FQueued.back().Text += '\n';
        Wake = FQueuedBytes >= WriteAtOnce;
    }
    if (Wake)
        FWake.notify_one();
}

void TLogWriter::AddMade(size_t Size, std::function<void(std::string&)> Make) {
    if (FFailed.load())
        return;
    bool Wake = false;
    {
        std::lock_guard Lock(FLock);
        if (!Queue(Size))
            return;
        FQueued.push_back(TPiece{{}, std::move(Make)});
        Wake = FQueuedBytes >= WriteAtOnce;
    }
    if (Wake)
        FWake.notify_one();
}

// The text of the pieces taken from the queue, each line made now.
std::string TLogWriter::MakeText(std::vector<TPiece>& Pieces) {
    if (Pieces.size() == 1 && !Pieces.front().Make)
        return std::move(Pieces.front().Text);
    std::string Text;
    for (TPiece& Piece : Pieces) {
        if (Piece.Make) {
            Piece.Make(Text);
            Text += '\n';
        } else {
            Text += Piece.Text;
        }
    }
    return Text;
}

std::string TLogWriter::Failure() const {
    std::lock_guard Lock(FLock);
    return FFailure;
}

void TLogWriter::Flush() {
    std::unique_lock Lock(FLock);
    FFlushWanted = true;
    FWake.notify_one();
    FWritten.wait(Lock, [this] { return (FQueued.empty() && !FBusy) || !FFailure.empty(); });
}

void TLogWriter::Run() {
    HoldBackFileSizeSignal();
    std::unique_lock Lock(FLock);
    for (;;) {
        FWake.wait_for(Lock, WriteEvery,
                       [this] { return FStop || FFlushWanted || FQueuedBytes >= WriteAtOnce; });
        FFlushWanted = false;
        const bool Stopping = FStop;
        std::vector<TPiece> Pieces;
        Pieces.swap(FQueued);
        FQueuedBytes = 0;
        FBusy = true;
        Lock.unlock();
        bool Written = Pieces.empty() || FFailed.load();
        if (!Written) {
            const std::string Text = MakeText(Pieces);
            Written = WriteOut(Text);
        }
        Pieces.clear(); // what the made lines held goes here, not on the owner's thread
        Lock.lock();
        FBusy = false;
        if (!Written) {
            FQueued.clear();
            FQueuedBytes = 0;
        }
        FWritten.notify_all();
        if (Stopping && FQueued.empty())
            return;
    }
}

// Writes whole lines, starting a new file before a line that would take the file past the
// rotation size (a file holds at least one line, however long).
bool TLogWriter::WriteOut(const std::string& Text) {
    if (!StillOurFile())
        return false;
    if (FInsideLine && !WriteAll("\n", 1))
        return false;
    FInsideLine = false;
    size_t Start = 0;
    while (Start < Text.size()) {
        size_t End = Text.find('\n', Start) + 1; // the text ends with a line end
        if (FSize > 0 && FSize + (End - Start) > FRotateBytes && !Rotate())
            return false;
        while (End < Text.size()) {
            const size_t Next = Text.find('\n', End) + 1;
            if (FSize + (Next - Start) > FRotateBytes)
                break;
            End = Next;
        }
        if (!WriteAll(Text.data() + Start, End - Start))
            return false;
        Start = End;
    }
    return true;
}

bool TLogWriter::WriteAll(const char* Data, size_t Size) {
    const char* const Begin = Data;
    while (Size > 0) {
        const ssize_t Written = write(FFd, Data, Size);
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0) {
            Fail(std::strerror(Written < 0 ? errno : ENOSPC));
            TakeBackHalfLine(Begin, static_cast<size_t>(Data - Begin));
            return false;
        }
        Data += Written;
        Size -= static_cast<size_t>(Written);
        FSize += static_cast<uint64_t>(Written);
    }
    return true;
}

// A write that failed part-way through a line leaves no half line behind: the file is cut back
// to the end of the last whole line written. Where it cannot be cut (not a regular file), the
// next log on the file starts a line of its own (NoteSize).
void TLogWriter::TakeBackHalfLine(const char* Written, size_t Count) {
    size_t Whole = Count;
    while (Whole > 0 && Written[Whole - 1] != '\n')
        --Whole;
    const uint64_t Half = Count - Whole;
    struct stat Info {};
    if (Half == 0 || fstat(FFd, &Info) != 0 || !S_ISREG(Info.st_mode) ||
        static_cast<uint64_t>(Info.st_size) < Half)
        return;
    if (ftruncate(FFd, Info.st_size - static_cast<off_t>(Half)) == 0)
        FSize -= std::min(FSize, Half);
}

bool TLogWriter::Rotate() {
    close(FFd);
    FFd = -1;
    for (int Number = KeptOldFiles - 1; Number >= 1; --Number)
        std::rename(OldFileName(FFileName, Number).c_str(),
                    OldFileName(FFileName, Number + 1).c_str()); // a missing one is no failure
    if (std::rename(FFileName.c_str(), OldFileName(FFileName, 1).c_str()) != 0) {
        Fail(std::strerror(errno));
        return false;
    }
    FFd = OpenForAppend(FFileName);
    if (FFd < 0) {
        Fail(std::strerror(errno));
        return false;
    }
    FSize = 0;
    return true;
}

// A file removed under the log takes no more lines: writing on into a file nobody can reach
// would lose them as surely as a failed write, and making it again behind the user's back is
// not ours to do. A file moved away (renamed, as log rotation does) is still there: the lines go
// on in a new file at the path.
bool TLogWriter::StillOurFile() {
    struct stat Named {};
    struct stat Open {};
    if (fstat(FFd, &Open) != 0) {
        Fail(std::strerror(errno));
        return false;
    }
    if (stat(FFileName.c_str(), &Named) != 0) {
        if (errno != ENOENT || Open.st_nlink == 0) {
            Fail(std::strerror(errno));
            return false;
        }
        return StartAnew();
    }
    if (Named.st_dev == Open.st_dev && Named.st_ino == Open.st_ino)
        return true;
    if (Open.st_nlink == 0) {
        Fail(std::strerror(ENOENT)); // removed, and something else put in its place
        return false;
    }
    return StartAnew();
}

// The file at the path, made now or by whoever moved ours, takes the lines from here on; its
// first line tells a reader where the ones before went.
bool TLogWriter::StartAnew() {
    close(FFd);
    FFd = OpenForAppend(FFileName);
    if (FFd < 0) {
        Fail(std::strerror(errno));
        return false;
    }
    NoteSize();
    if (FInsideLine && !WriteAll("\n", 1))
        return false;
    FInsideLine = false;
    const std::string Line = DateTimeText(WallNowNs()) + " — " + MovedAwayText + "\n";
    return WriteAll(Line.data(), Line.size());
}

void TLogWriter::Fail(const std::string& Reason) {
    std::lock_guard Lock(FLock);
    if (FFailure.empty())
        FFailure = Reason;
    FFailed.store(true);
}
