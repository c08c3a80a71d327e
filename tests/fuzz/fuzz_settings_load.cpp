// Any Config.ini loads; saving what was loaded into the same file always succeeds and reads back
// the same values, and saving once more changes nothing:
// - the port name is at most 2047 bytes;
// - a save over a regular file in a writable directory never fails;
// - after the save every value reads back as it was, except that a line break in the port name
//   (a lone CR, since LF ends a line) is written as a blank;
// - a second save of the values read back leaves the file byte for byte as it was.
#include "SysParametersUnit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// One scratch directory for the whole run, removed when the fuzzer exits. It lies in memory
// where it can: the store syncs every write, which on a disk would make each run take a
// hundred milliseconds.
class TScratchFile {
public:
    TScratchFile() {
        char InMemory[] = "/dev/shm/velmora-fuzz-XXXXXX";
        char OnDisk[] = "/tmp/velmora-fuzz-XXXXXX";
        const char* Dir = mkdtemp(InMemory);
        if (Dir == nullptr)
            Dir = mkdtemp(OnDisk);
        if (Dir == nullptr)
            abort();
        FDir = Dir;
        FPath = FDir + "/Config.ini";
    }
    ~TScratchFile() {
        std::remove(FPath.c_str());
        rmdir(FDir.c_str());
    }
    const std::string& Path() const { return FPath; }

private:
    std::string FDir;
    std::string FPath;
};

const std::string& ScratchPath() {
    static const TScratchFile File;
    return File.Path();
}

void WriteFile(const std::string& Path, const uint8_t* Data, size_t Size) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
}

std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

std::string AsWritten(std::string Name) {
    std::replace(Name.begin(), Name.end(), '\r', ' ');
    std::replace(Name.begin(), Name.end(), '\n', ' ');
    return Name;
}

void Save(TSysParameters& Store) {
    try {
        Store.SaveParams();
    } catch (...) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string& Path = ScratchPath();
    WriteFile(Path, Data, Size);

    TSysParameters Loaded(nullptr, Path);
    Loaded.LoadParams();
    if (Loaded.ComName.size() > 2047)
        abort();
    Save(Loaded);

    TSysParameters Again(nullptr, Path);
    Again.LoadParams();
    if (Again.ComName != AsWritten(Loaded.ComName) || Again.BaudRate != Loaded.BaudRate ||
        Again.Parity != Loaded.Parity || Again.SocketPort != Loaded.SocketPort ||
        Again.SocketHeart != Loaded.SocketHeart)
        abort();

    const std::string Saved = ReadFile(Path);
    Save(Again);
    if (ReadFile(Path) != Saved)
        abort();
    return 0;
}
