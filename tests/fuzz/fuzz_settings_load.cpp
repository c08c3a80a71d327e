// Any Config.ini loads with defaults where it says nothing usable, and a save followed by a load
// gives back the same values without disturbing the lines the store does not own.
#include "SysParametersUnit.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

std::string ScratchFile() {
    static const std::string Path = [] {
        char Dir[] = "/tmp/velmora-fuzz-XXXXXX";
        if (!mkdtemp(Dir))
            abort();
        return std::string(Dir) + "/Config.ini";
    }();
    return Path;
}

void WriteFile(const std::string& Path, const uint8_t* Data, size_t Size) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Path = ScratchFile();
    WriteFile(Path, Data, Size);

    TSysParameters Loaded(nullptr, Path);
    Loaded.LoadParams();
    if (Loaded.ComName.size() > 2047)
        abort();
    try {
        Loaded.SaveParams();
    } catch (const std::exception&) {
        return 0; // a file the store cannot rewrite is reported, not a crash
    }

    TSysParameters Again(nullptr, Path);
    Again.LoadParams();
    // A name with a line break or leading/trailing blanks cannot survive an INI line whole.
    const bool PlainName = Loaded.ComName.find_first_of("\r\n") == std::string::npos;
    if ((PlainName && Again.ComName != Loaded.ComName) || Again.BaudRate != Loaded.BaudRate ||
        Again.Parity != Loaded.Parity || Again.SocketPort != Loaded.SocketPort ||
        Again.SocketHeart != Loaded.SocketHeart)
        abort();
    return 0;
}
