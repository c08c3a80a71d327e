#include "LogWriterUnit.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

} // namespace

std::unique_ptr<TLogWriter> TLogWriter::Open(const std::string& FileName, std::string& Error,
                                             uint64_t RotateBytes) {
    const int Fd = OpenForAppend(FileName);
    if (Fd < 0) {
        Error = std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<TLogWriter>(new TLogWriter(FileName, Fd, RotateBytes));
}

TLogWriter::TLogWriter(std::string FileName, int Fd, uint64_t RotateBytes)
    : FFileName(std::move(FileName)), FRotateBytes(RotateBytes), FFd(Fd) {
    struct stat Info {};
    if (fstat(FFd, &Info) == 0)
        FSize = static_cast<uint64_t>(Info.st_size);
    FThread = std::thread([this] { Run(); });
}

TLogWriter::~TLogWriter() {
    {
        std::lock_guard Lock(FLock);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
    if (FFd >= 0)
        close(FFd);
}

// Counts a line of Size bytes (and its end) into the queue unless it would pass the bound.
bool TLogWriter::Queue(size_t Size) {
    if (FQueuedBytes + Size + 1 > MostQueuedBytes) {
        FDroppedLines.fetch_add(1);
        return false;
    }
    FQueuedBytes += Size + 1;
    return true;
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
    while (Size > 0) {
        const ssize_t Written = write(FFd, Data, Size);
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0) {
            Fail(std::strerror(Written < 0 ? errno : ENOSPC));
            return false;
        }
        Data += Written;
        Size -= static_cast<size_t>(Written);
        FSize += static_cast<uint64_t>(Written);
    }
    return true;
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

// A file removed or replaced under the log takes no more lines: writing on into a file nobody
// can reach would lose them as surely as a failed write.
bool TLogWriter::StillOurFile() {
    struct stat Named {};
    struct stat Open {};
    if (stat(FFileName.c_str(), &Named) != 0) {
        Fail(std::strerror(errno));
        return false;
    }
    if (fstat(FFd, &Open) != 0 || Named.st_dev != Open.st_dev || Named.st_ino != Open.st_ino) {
        Fail(std::strerror(ENOENT));
        return false;
    }
    return true;
}

void TLogWriter::Fail(const std::string& Reason) {
    std::lock_guard Lock(FLock);
    if (FFailure.empty())
        FFailure = Reason;
    FFailed.store(true);
}
