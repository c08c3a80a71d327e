#include "CaptureFileUnit.h"

#include "SysUtilsUnit.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

// Closes the descriptor on every path out of AppendToCaptureFile.
class TFileCloser {
public:
    explicit TFileCloser(int Fd) : FFd(Fd) {}
    ~TFileCloser() {
        // Closing a local file after its writes were checked reports nothing the caller could
        // still act on; the lock goes with the descriptor.
        ::close(FFd);
    }
    TFileCloser(const TFileCloser&) = delete;
    TFileCloser& operator=(const TFileCloser&) = delete;

private:
    int FFd;
};

// Writes all of Text at the descriptor's position; returns 0 or the errno of the failure.
int WriteAll(int Fd, const std::string& Text) {
    size_t Done = 0;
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

} // namespace

std::string CaptureFileFullPath(const std::string& FileName) {
    if (!FileName.empty() && FileName.front() == '/')
        return FileName;
    return CurrentDirectory() + "/" + FileName;
}

void AppendToCaptureFile(const std::string& FileName, const std::string& Text) {
    // No O_CREAT: only the clear-file command creates the capture file.
    const int Fd = ::open(FileName.c_str(), O_RDWR | O_CLOEXEC);
    if (Fd < 0)
        RaiseFileError("Cannot open file", FileName, errno);
    TFileCloser Closer(Fd);
    if (::flock(Fd, LOCK_EX | LOCK_NB) != 0)
        RaiseFileError("Cannot open file", FileName, errno);

    const off_t SizeBefore = ::lseek(Fd, 0, SEEK_END);
    if (SizeBefore < 0)
        RaiseFileError("Cannot write file", FileName, errno);
    const int Error = WriteAll(Fd, Text);
    if (Error == 0)
        return;
    // Take back the part that did get written: the caller keeps the whole text for the retry.
    // Should even this fail, the retry may duplicate a part, which is still better than losing
    // the text.
    if (::ftruncate(Fd, SizeBefore) != 0) {
        // Nothing more can be done here; the write error below is what the user needs to see.
    }
    RaiseFileError("Cannot write file", FileName, Error);
}
