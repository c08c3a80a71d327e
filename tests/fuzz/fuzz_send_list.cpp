// Any send-list file either reads or fails with an Exception; what reads writes back to a file
// that reads as the same items, and every item either gives its bytes or fails with the send
// box's conversion error (hex) or an escape error (characters):
// - a list holds at most 1000 items, each with a delay of 0 to 3600000 ms;
// - character data gives at most one byte per byte of text, plus the checksum's bytes.
#include "SendListFileUnit.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

size_t CheckLength(TSendCheck Check) {
    return Check == TSendCheck::Crc16 ? 2 : Check == TSendCheck::Sum ? 1 : 0;
}

void CheckItem(const TSendItem& Item, size_t Number) {
    if (Item.Delay < 0 || Item.Delay > MaxSendDelay)
        abort();
    try {
        const TBytes Bytes = SendItemBytes(Item, Number);
        if (!Item.Hex && Bytes.size() > Item.Data.size() + CheckLength(Item.Check))
            abort();
    } catch (const EConvertError&) {
        if (!Item.Hex)
            abort();
    } catch (const EEscapeError&) {
        if (Item.Hex)
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    std::vector<TSendItem> Items;
    try {
        Items = SendListFile::Parse(Text);
    } catch (const Exception&) {
        return 0;
    }
    if (Items.size() > MaxSendItems)
        abort();
    for (size_t Index = 0; Index < Items.size(); ++Index)
        CheckItem(Items[Index], Index + 1);
    try {
        if (SendListFile::Parse(SendListFile::Format(Items)) != Items)
            abort();
    } catch (const Exception&) {
        abort();
    }
    return 0;
}
