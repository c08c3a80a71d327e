#pragma once
// The capture file Tmp.txt: the receive display moves its accumulated text to the end of it.
// No widgets here, so that the file handling can be tested on its own.

#include <string>
#include <sys/types.h>

// The capture file's name; relative, so it lies in the current directory at each access.
inline constexpr const char* CaptureFileName = "Tmp.txt";

// The name as a full path (the current directory in front of a relative name), for messages.
std::string CaptureFileFullPath(const std::string& FileName);

// Appends every byte of Text to the end of the existing file FileName. The file is never
// created or truncated here, and it is held with flock(LOCK_EX | LOCK_NB) while open, so that
// no other cooperating opener reads or writes it meanwhile.
//
// Raises Exception "Cannot open file \"<full path>\". <reason>" when the file is missing or
// locked, and "Cannot write file \"<full path>\". <reason>" when not every byte reached it (disk
// full, a write error, a file-size limit). After a failed write the file is cut back to its
// size before the write, so that the caller can keep the text and retry without writing any
// of it twice. The file is closed on every path.
void AppendToCaptureFile(const std::string& FileName, const std::string& Text);

// The capture file held open across moves that follow each other closely: the receive display
// keeps it for the rest of one turn of its event loop, so that at high rates the moves of a run
// of blocks share one open, one lock and one close. The name is still looked up before every
// move, so a file deleted, renamed or replaced meanwhile is never written; while held, the file
// is locked exactly as during a single move.
class TCaptureFile {
public:
    explicit TCaptureFile(std::string FileName = CaptureFileName);
    ~TCaptureFile(); // releases
    TCaptureFile(const TCaptureFile&) = delete;
    TCaptureFile& operator=(const TCaptureFile&) = delete;

    // As AppendToCaptureFile, but the file stays open and locked afterwards, until Release. A
    // failed move releases it.
    void Append(const std::string& Text);
    // Closes the file and so lets go of the lock; does nothing when nothing is held.
    void Release();
    bool Held() const { return FFd >= 0; }

private:
    void Open();
    bool StillNamed() const;

    std::string FFileName;
    int FFd = -1;
    dev_t FDevice = 0;
    ino_t FInode = 0;
};
