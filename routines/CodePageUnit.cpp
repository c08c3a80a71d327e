#include "CodePageUnit.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace {

// Bytes below 0x80 mean the same characters in GBK and UTF-8.
bool IsAscii(std::string_view Text) {
    return std::all_of(Text.begin(), Text.end(),
                       [](char C) { return static_cast<unsigned char>(C) < 0x80; });
}

// A conversion descriptor opened once per thread and direction: opening one costs far more
// than converting a received block. Closed when the thread ends.
class TConverter {
public:
    TConverter(const char* From, const char* To) : FCd(iconv_open(To, From)) {}
    ~TConverter() {
        if (Valid())
            iconv_close(FCd);
    }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;
    bool Valid() const { return FCd != reinterpret_cast<iconv_t>(-1); }
    // Back to the initial state, ready for a new text.
    iconv_t Reset() {
        iconv(FCd, nullptr, nullptr, nullptr, nullptr);
        return FCd;
    }

private:
    iconv_t FCd;
};

TConverter& Converter(bool FromUtf8) {
    thread_local TConverter Utf8ToGbkConverter("UTF-8", "GBK");
    thread_local TConverter GbkToUtf8Converter("GBK", "UTF-8");
    return FromUtf8 ? Utf8ToGbkConverter : GbkToUtf8Converter;
}

// One conversion with iconv that steps over what the target cannot take, writing Replacement
// instead. Input that cannot be read is skipped one byte at a time.
std::string Convert(std::string_view Input, bool FromUtf8, std::string_view Replacement) {
    std::string Output;
    if (Input.empty())
        return Output;
    if (IsAscii(Input))
        return std::string(Input);
    TConverter& Conversion = Converter(FromUtf8);
    if (!Conversion.Valid())
        return std::string(Input);
    iconv_t Cd = Conversion.Reset();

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
        if (errno == EILSEQ && FromUtf8) {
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
    return Output;
}

} // namespace

std::string Utf8ToGbk(std::string_view Utf8) {
    return Convert(Utf8, true, "?");
}

std::string GbkToUtf8(std::string_view Gbk) {
    return Convert(Gbk, false, "\xEF\xBF\xBD");
}

std::string FileTextToUtf8(std::string_view Bytes) {
    QStringDecoder Utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString Text =
        Utf8.decode(QByteArrayView(Bytes.data(), static_cast<qsizetype>(Bytes.size())));
    if (Utf8.hasError())
        return GbkToUtf8(Bytes);
    const std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    if (Bytes.starts_with(ByteOrderMark))
        Bytes.remove_prefix(ByteOrderMark.size());
    return std::string(Bytes);
}
