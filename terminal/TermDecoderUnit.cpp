#include "TermDecoderUnit.h"

#include "CodePageUnit.h"

#include <array>
#include <iconv.h>
#include <memory>

namespace {

constexpr int GbkLeads = 0xFE - 0x81 + 1;
constexpr int GbkTrails = 0xFE - 0x40 + 1;

bool IsGbkLead(unsigned char Byte) {
    return Byte >= 0x81 && Byte <= 0xFE;
}
bool IsGbkTrail(unsigned char Byte) {
    return Byte >= 0x40 && Byte <= 0xFE && Byte != 0x7F;
}

// Every two-byte GBK character's code point (U+FFFD for the pairs GBK leaves empty), made once
// with the system's converter: a table look-up per character instead of a conversion.
using TGbkTable = std::array<char32_t, GbkLeads * GbkTrails>;

std::unique_ptr<TGbkTable> MakeGbkTable() {
    auto Table = std::make_unique<TGbkTable>();
    Table->fill(ReplacementChar);
    iconv_t Cd = iconv_open("UTF-32LE", "GBK");
    if (Cd == reinterpret_cast<iconv_t>(-1))
        return Table;
    for (int Lead = 0; Lead < GbkLeads; ++Lead) {
        for (int Trail = 0; Trail < GbkTrails; ++Trail) {
            char In[2] = {static_cast<char>(0x81 + Lead), static_cast<char>(0x40 + Trail)};
            unsigned char Out[8] = {};
            char* InPtr = In;
            char* OutPtr = reinterpret_cast<char*>(Out);
            size_t InLeft = 2;
            size_t OutLeft = sizeof(Out);
            iconv(Cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(Cd, &InPtr, &InLeft, &OutPtr, &OutLeft) != static_cast<size_t>(-1) &&
                InLeft == 0 && OutLeft == 4) {
                (*Table)[Lead * GbkTrails + Trail] =
                    Out[0] | (Out[1] << 8) | (Out[2] << 16) | (char32_t{Out[3]} << 24);
            }
        }
    }
    iconv_close(Cd);
    return Table;
}

const TGbkTable& GbkTable() {
    static const std::unique_ptr<TGbkTable> Table = MakeGbkTable();
    return *Table;
}

} // namespace

void AppendUtf8(std::string& Out, char32_t Code) {
    if (Code < 0x80) {
        Out += static_cast<char>(Code);
    } else if (Code < 0x800) {
        Out += static_cast<char>(0xC0 | (Code >> 6));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
        Out += static_cast<char>(0xE0 | (Code >> 12));
        Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (Code >> 18));
        Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    }
}

void TTermDecoder::SetEncoding(TTermEncoding Encoding) {
    if (Encoding != FEncoding)
        Reset();
    FEncoding = Encoding;
    if (FEncoding == TTermEncoding::Gbk)
        (void)GbkTable(); // made before the first received byte needs it
}

void TTermDecoder::Reset() {
    FPartial = 0;
    FNeeded = 0;
    FLowest = 0;
}

void TTermDecoder::Decode(std::string_view Bytes, std::string& Out) {
    Out.reserve(Out.size() + Bytes.size() + Bytes.size() / 2);
    for (const char Char : Bytes) {
        const auto Byte = static_cast<unsigned char>(Char);
        if (FNeeded == 0 && Byte < 0x80) {
            Out += Char; // the common case, and every control and escape sequence
            continue;
        }
        if (FEncoding == TTermEncoding::Utf8)
            DecodeUtf8(Byte, Out);
        else
            DecodeGbk(Byte, Out);
    }
}

void TTermDecoder::DecodeUtf8(unsigned char Byte, std::string& Out) {
    if (FNeeded > 0) {
        if ((Byte & 0xC0) == 0x80) {
            FPartial = (FPartial << 6) | (Byte & 0x3F);
            // Overlong forms, surrogates and code points past U+10FFFF show as soon as the
            // second byte tells, as the maximal part that could have been a character.
            if (--FNeeded == 0) {
                // C1 controls (U+0080 to U+009F) show as bad bytes too: few devices send them
                // in UTF-8, and libvterm 0.1.4 misreads strings begun with them.
                const bool Bad = FPartial < FLowest || FPartial > 0x10FFFF ||
                                 (FPartial >= 0xD800 && FPartial <= 0xDFFF) ||
                                 (FPartial >= 0x80 && FPartial <= 0x9F);
                AppendUtf8(Out, Bad ? ReplacementChar : FPartial);
                Reset();
            }
            return;
        }
        AppendUtf8(Out, ReplacementChar);
        Reset();
        if (Byte < 0x80) {
            Out += static_cast<char>(Byte);
            return;
        }
    }
    if (Byte >= 0xC2 && Byte <= 0xDF) {
        FPartial = Byte & 0x1F;
        FNeeded = 1;
        FLowest = 0x80;
    } else if (Byte >= 0xE0 && Byte <= 0xEF) {
        FPartial = Byte & 0x0F;
        FNeeded = 2;
        FLowest = 0x800;
    } else if (Byte >= 0xF0 && Byte <= 0xF4) {
        FPartial = Byte & 0x07;
        FNeeded = 3;
        FLowest = 0x10000;
    } else {
        AppendUtf8(Out, ReplacementChar); // a stray continuation byte, C0, C1, F5 to FF
    }
}

void TTermDecoder::DecodeGbk(unsigned char Byte, std::string& Out) {
    if (FNeeded > 0) {
        const auto Lead = static_cast<unsigned char>(FPartial);
        Reset();
        if (IsGbkTrail(Byte)) {
            AppendUtf8(Out, GbkTable()[(Lead - 0x81) * GbkTrails + (Byte - 0x40)]);
            return;
        }
        AppendUtf8(Out, ReplacementChar);
        if (Byte < 0x80) {
            Out += static_cast<char>(Byte);
            return;
        }
    }
    if (IsGbkLead(Byte)) {
        FPartial = Byte;
        FNeeded = 1;
    } else {
        AppendUtf8(Out, ReplacementChar); // 0x80 and 0xFF stand for no character
    }
}

std::string EncodeTyped(std::string_view Utf8, TTermEncoding Encoding) {
    return Encoding == TTermEncoding::Utf8 ? std::string(Utf8) : Utf8ToGbk(Utf8);
}
