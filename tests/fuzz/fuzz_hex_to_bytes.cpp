// Any text either converts to exactly one byte per token or fails with the conversion error.
#include "ConvertUnit.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    try {
        const TBytes Bytes = HexToBytes(Text);
        // Every byte comes from at least one character of the text.
        if (Bytes.size() > Text.size())
            abort();
        // The hex form of the bytes reads back to the same bytes.
        if (HexToBytes(BytesToHex(Bytes, true)) != Bytes)
            abort();
    } catch (const EConvertError& Error) {
        const std::string Message = Error.what();
        if (Message.rfind("'$", 0) != 0)
            abort();
    }
    return 0;
}
