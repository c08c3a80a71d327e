// Any text either converts to exactly one byte per token or fails with the conversion error:
// - every byte comes from at least one character, and the hex form reads back to the bytes;
// - the error names the token: "'$<token>' is not a valid integer value" (what() ends at a zero
//   byte, which only a quoted token can hold);
// - for text without double quotes (no quoted tokens) the result is checked against a plain
//   reading: tokens are the runs of bytes above 32 (no byte of a double-byte character is 32 or
//   below), each must be 1 or more hex digits worth at most FFFFFFFF, and gives its low byte.
#include "ConvertUnit.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string MessageEnd = "' is not a valid integer value";

bool EndsWith(const std::string& Text, const std::string& End) {
    return Text.size() >= End.size() &&
           Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

std::vector<std::string> UnquotedTokens(const std::string& Text) {
    std::vector<std::string> Tokens;
    std::string Current;
    for (char C : Text) {
        if (static_cast<unsigned char>(C) > 32) {
            Current += C;
        } else if (!Current.empty()) {
            Tokens.push_back(Current);
            Current.clear();
        }
    }
    if (!Current.empty())
        Tokens.push_back(Current);
    return Tokens;
}

std::optional<uint8_t> TokenByte(const std::string& Token) {
    for (char C : Token)
        if (!std::isxdigit(static_cast<unsigned char>(C)))
            return std::nullopt;
    const size_t FirstSignificant = Token.find_first_not_of('0');
    if (FirstSignificant != std::string::npos && Token.size() - FirstSignificant > 8)
        return std::nullopt;
    const std::string Last = Token.size() > 2 ? Token.substr(Token.size() - 2) : Token;
    return static_cast<uint8_t>(std::strtoul(Last.c_str(), nullptr, 16));
}

// The bytes a text without quotes gives, or the message of its first bad token.
void CheckAgainstPlainReading(const std::string& Text, const TBytes* Bytes,
                              const std::string* Message) {
    TBytes Expected;
    for (const std::string& Token : UnquotedTokens(Text)) {
        const std::optional<uint8_t> Byte = TokenByte(Token);
        if (!Byte) {
            if (Message == nullptr || *Message != "'$" + Token + MessageEnd)
                abort();
            return;
        }
        Expected.push_back(*Byte);
    }
    if (Bytes == nullptr || *Bytes != Expected)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    const bool Unquoted = Text.find('"') == std::string::npos;
    try {
        const TBytes Bytes = HexToBytes(Text);
        if (Bytes.size() > Text.size())
            abort();
        if (HexToBytes(BytesToHex(Bytes, true)) != Bytes)
            abort();
        if (Unquoted)
            CheckAgainstPlainReading(Text, &Bytes, nullptr);
    } catch (const EConvertError& Error) {
        const std::string Message = Error.what();
        const bool WholeMessage = Text.find('\0') == std::string::npos;
        if (Message.rfind("'$", 0) != 0 || (WholeMessage && !EndsWith(Message, MessageEnd)))
            abort();
        if (Unquoted)
            CheckAgainstPlainReading(Text, nullptr, &Message);
    }
    return 0;
}
