#include "CodePageUnit.h"

#include <cerrno>
#include <iconv.h>

namespace {

// One conversion with iconv that steps over what the target cannot take, writing Replacement
// instead. Input that cannot be read is skipped one byte at a time.
std::string Convert(std::string_view Input, const char* From, const char* To,
                    std::string_view Replacement) {
    std::string Output;
    if (Input.empty())
        return Output;
    iconv_t Cd = iconv_open(To, From);
    if (Cd == reinterpret_cast<iconv_t>(-1))
        return std::string(Input);

    Output.reserve(Input.size() * 2);
    char* In = const_cast<char*>(Input.data());
    size_t InLeft = Input.size();
    char Chunk[4096];
    while (InLeft > 0) {
        char* Out = Chunk;
        size_t OutLeft = sizeof(Chunk);
        size_t Result = iconv(Cd, &In, &InLeft, &Out, &OutLeft);
        Output.append(Chunk, static_cast<size_t>(Out - Chunk));
        if (Result != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ: a sequence the source cannot decode or the target cannot hold.
        // EINVAL: an incomplete sequence at the end.
        Output.append(Replacement);
        if (errno == EILSEQ && std::string_view(From) == "UTF-8") {
            // Skip the whole UTF-8 character, not just its lead byte.
            size_t Step = 1;
            while (Step < InLeft && (static_cast<unsigned char>(In[Step]) & 0xC0) == 0x80)
                ++Step;
            In += Step;
            InLeft -= Step;
        } else {
            ++In;
            --InLeft;
        }
    }
    iconv_close(Cd);
    return Output;
}

} // namespace

std::string Utf8ToGbk(std::string_view Utf8) {
    return Convert(Utf8, "UTF-8", "GBK", "?");
}

std::string GbkToUtf8(std::string_view Gbk) {
    return Convert(Gbk, "GBK", "UTF-8", "\xEF\xBF\xBD");
}
