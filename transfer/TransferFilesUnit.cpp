/*
 * Reads the files to send and writes the received ones, with one descriptor open at a time in each
 * class. The source walks its path list and reads by absolute offset, so a block can be read
 * again. The sink goes through Open, Write, then Finish or Abandon. A non-empty FPartPath marks a
 * temporary file that Abandon still has to remove, so it is cleared as soon as there is none.
 */
#include "TransferFilesUnit.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// The texts below are the sink's errors as the user reads them (TransferTextUnit translates).

TFileListSource::~TFileListSource() {
    if (FFd >= 0)
        ::close(FFd);
}

bool TFileListSource::NextFile(std::string& Name, int64_t& Size, int64_t& ModTime) {
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    if (FNext >= FPaths.size())
        return false;
    const std::string& Path = FPaths[FNext++];
    FFd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat Info {};
    // Anything but a readable regular file throws, since false would mean the end of the list.
    // FNext has already moved on, so a further call tries the path after this one.
    if (FFd < 0 || ::fstat(FFd, &Info) != 0 || !S_ISREG(Info.st_mode))
        throw std::runtime_error("无法读取文件");
    const auto Slash = Path.find_last_of('/');
    Name = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
    Size = Info.st_size;
    ModTime = Info.st_mtime;
    return true;
}

size_t TFileListSource::Read(int64_t Offset, uint8_t* Data, size_t Length) {
    size_t Got = 0;
    while (Got < Length) {
        // pread takes its own offset and leaves the file position alone. A short read just
        // continues the loop; only 0, the end of the file, makes the result smaller than Length.
        const ssize_t N = ::pread(FFd, Data + Got, Length - Got, Offset + static_cast<off_t>(Got));
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0)
            throw std::runtime_error("无法读取文件");
        if (N == 0)
            break;
        Got += static_cast<size_t>(N);
    }
    return Got;
}

TFolderSink::~TFolderSink() {
    Abandon();
}

std::string TFolderSink::SafeName(const std::string& Name) {
    // A NUL inside the name would cut it short in the C calls that take the path, so a name that
    // shrinks here is refused. Both slashes count as separators: "a/b\c.bin" becomes "c.bin",
    // while "dir/" leaves nothing and is refused as well.
    std::string Last = Name.substr(0, Name.find('\0'));
    if (Last.size() != Name.size())
        return {};
    const auto Slash = Last.find_last_of("/\\");
    if (Slash != std::string::npos)
        Last = Last.substr(Slash + 1);
    if (Last.empty() || Last == "." || Last == "..")
        return {};
    return Last;
}

TSinkOpen TFolderSink::Open(const std::string& Name, int64_t Size, bool Overwrite) {
    Abandon();
    FError.clear();
    const std::string Safe = SafeName(Name);
    if (Safe.empty()) {
        FError = "文件名不可用";
        return TSinkOpen::Failed;
    }
    FFinalPath = FFolder + "/" + Safe;
    struct stat Info {};
    // lstat does not follow links, so a symbolic link counts as existing even when its target is
    // gone, and Overwrite does not replace it.
    if (::lstat(FFinalPath.c_str(), &Info) == 0) {
        if (!Overwrite)
            return TSinkOpen::Exists;
        if (!S_ISREG(Info.st_mode)) {
            FError = "同名的不是普通文件";
            return TSinkOpen::Failed;
        }
    }
    struct statvfs Disk {};
    // An unknown size (-1), an empty file or a failed statvfs skips this check; a full disk then
    // shows up in Write. Free space is blocks times block size: 1000 blocks of 4096 hold 4096000
    // bytes.
    if (Size > 0 && ::statvfs(FFolder.c_str(), &Disk) == 0 &&
        static_cast<unsigned long long>(Size) >
            static_cast<unsigned long long>(Disk.f_bavail) * Disk.f_frsize) {
        FError = "磁盘空间不足";
        return TSinkOpen::Failed;
    }
    FPartPath = FFolder + "/." + Safe + ".part";
    ::unlink(FPartPath.c_str()); // what an earlier run left
    FFd = ::open(FPartPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (FFd < 0) {
        // The entry at that name is not this sink's, so a later Abandon must not unlink it.
        FPartPath.clear();
        FError = "无法创建文件";
        return TSinkOpen::Failed;
    }
    FOverwrite = Overwrite;
    return TSinkOpen::Opened;
}

bool TFolderSink::Write(const uint8_t* Data, size_t Length) {
    size_t Done = 0;
    while (Done < Length) {
        const ssize_t N = ::write(FFd, Data + Done, Length - Done);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0) {
            FError = errno == ENOSPC ? "磁盘空间不足" : "写入文件出错";
            return false;
        }
        Done += static_cast<size_t>(N);
    }
    return true;
}

bool TFolderSink::Finish() {
    if (FFd < 0)
        return false;
    // close can report a write error that write did not. FFd is reset either way, so that Abandon
    // does not close the same number twice.
    const bool Closed = ::close(FFd) == 0;
    FFd = -1;
    if (!Closed) {
        FError = "写入文件出错";
        Abandon();
        return false;
    }
    // Never over a file that appeared while this one came, unless replacing was chosen.
    const unsigned Flags = FOverwrite ? 0 : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, FPartPath.c_str(), AT_FDCWD, FFinalPath.c_str(), Flags) != 0) {
        FError = errno == EEXIST ? "文件已存在" : "无法改名";
        Abandon();
        return false;
    }
    FPartPath.clear();
    FFinished.push_back(FFinalPath);
    return true;
}

void TFolderSink::Abandon() {
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    if (!FPartPath.empty())
        ::unlink(FPartPath.c_str());
    FPartPath.clear();
}
