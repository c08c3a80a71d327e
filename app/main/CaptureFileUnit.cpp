#include "CaptureFileUnit.h"

#include "SysUtilsUnit.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::string CurrentDirectory() {
    std::string Buffer(4096, '\0');
    while (getcwd(Buffer.data(), Buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        Buffer.resize(Buffer.size() * 2);
    }
    Buffer.resize(std::strlen(Buffer.c_str()));
    return Buffer;
}

[[noreturn]] void RaiseFileError(const char* What, const std::string& FileName, int Error) {
    throw Exception(std::string(What) + " \"" + CaptureFileFullPath(FileName) + "\". " +
                    std::strerror(Error));
}

// Writes all of Text at the end of the file (the descriptor is in append mode). Done counts the
// bytes that did get written, also on a failure; returns 0 or the errno of the failure.
int WriteAll(int Fd, const std::string& Text, size_t& Done) {
    Done = 0;
    while (Done < Text.size()) {
        const ssize_t Written = ::write(Fd, Text.data() + Done, Text.size() - Done);
        if (Written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (Written == 0)
            return EIO;
        Done += static_cast<size_t>(Written);
    }
    return 0;
}

// Takes back the Done bytes a failed write left at the end of the file. Under the lock nobody
// else appended meanwhile, so the size before the write is the size now less those bytes.
void TakeBack(int Fd, size_t Done) {
    struct stat Now;
    if (Done == 0 || ::fstat(Fd, &Now) != 0 || Now.st_size < static_cast<off_t>(Done))
        return;
    if (::ftruncate(Fd, Now.st_size - static_cast<off_t>(Done)) != 0) {
        // Should even this fail, the retry may duplicate a part, which is still better than
        // losing the text; the write error is what the user needs to see.
    }
}

} // namespace

std::string CaptureFileFullPath(const std::string& FileName) {
    if (!FileName.empty() && FileName.front() == '/')
        return FileName;
    return CurrentDirectory() + "/" + FileName;
}

void AppendToCaptureFile(const std::string& FileName, const std::string& Text) {
    TCaptureFile File(FileName);
    File.Append(Text);
}

TCaptureFile::TCaptureFile(std::string FileName) : FFileName(std::move(FileName)) {}

TCaptureFile::~TCaptureFile() {
    Release();
}

void TCaptureFile::Append(const std::string& Text) {
    if (Held() && !StillNamed())
        Release();
    if (!Held())
        Open();
    size_t Done = 0;
    const int Error = WriteAll(FFd, Text, Done);
    if (Error == 0)
        return;
    // The caller keeps the whole text for the retry, so the part that did get written goes.
    TakeBack(FFd, Done);
    Release();
    RaiseFileError("Cannot write file", FFileName, Error);
}

void TCaptureFile::Release() {
    if (!Held())
        return;
    // Closing a local file after its writes were checked reports nothing the caller could still
    // act on; the lock goes with the descriptor.
    ::close(FFd);
    FFd = -1;
}

// No O_CREAT: only the clear-file command creates the capture file.
void TCaptureFile::Open() {
    const int Fd = ::open(FFileName.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (Fd < 0)
        RaiseFileError("Cannot open file", FFileName, errno);
    struct stat Status;
    if (::flock(Fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(Fd, &Status) != 0) {
        const int Error = errno;
        ::close(Fd);
        RaiseFileError("Cannot open file", FFileName, Error);
    }
    FFd = Fd;
    FDevice = Status.st_dev;
    FInode = Status.st_ino;
}

// The name still leads to the file that is held.
bool TCaptureFile::StillNamed() const {
    struct stat Status;
    return ::stat(FFileName.c_str(), &Status) == 0 && Status.st_dev == FDevice &&
           Status.st_ino == FInode;
}
