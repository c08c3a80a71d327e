#pragma once
// The received bytes as text for the console: GBK or UTF-8 in, UTF-8 out. A character split
// between two reads is held back until its last byte comes and then shows once, whole; a byte
// that cannot start or continue a character becomes U+FFFD, and the byte that broke a
// sequence is read again on its own, so an escape sequence right after bad bytes still works.
// The C1 controls (U+0080 to U+009F) count as bad bytes.

#include <cstdint>
#include <string>
#include <string_view>

enum class TTermEncoding : uint8_t { Gbk, Utf8 };

class TTermDecoder {
public:
    TTermEncoding Encoding() const { return FEncoding; }
    // Another encoding drops a character begun in the old one.
    void SetEncoding(TTermEncoding Encoding);
    // Appends the text of Bytes to Out (UTF-8).
    void Decode(std::string_view Bytes, std::string& Out);
    void Reset();

private:
    void DecodeUtf8(unsigned char Byte, std::string& Out);
    void DecodeGbk(unsigned char Byte, std::string& Out);

    TTermEncoding FEncoding = TTermEncoding::Gbk;
    // A character begun: its code point so far and how many bytes it still needs (UTF-8), or
    // the lead byte (GBK).
    uint32_t FPartial = 0;
    int FNeeded = 0;
    uint32_t FLowest = 0; // the least code point the UTF-8 sequence may stand for
};

// Appends Code as UTF-8 to Out.
void AppendUtf8(std::string& Out, char32_t Code);
constexpr char32_t ReplacementChar = 0xFFFD;

// Text typed into the console, as the device's encoding wants it; what GBK cannot hold becomes
// "?".
std::string EncodeTyped(std::string_view Utf8, TTermEncoding Encoding);
