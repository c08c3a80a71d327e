#pragma once
// Basic types and failures shared by every part of the program.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A counted buffer of bytes: the unit of data between the window, the port layer and the
// conversions.
using TBytes = std::vector<uint8_t>;

// The general failure: carries only its message text.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text that had to be an integer and was not.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A file operation failed; ErrorCode is the system's errno.
class EInOutError : public Exception {
public:
    EInOutError(const std::string& Message, int Code) : Exception(Message), ErrorCode(Code) {}
    int ErrorCode;
};

namespace SysUtilsDetail {
// Each character's hex digit value, -1 for a character that is not a hex digit. A table, since
// the conversions look up every character of a text.
constexpr std::array<int8_t, 256> MakeHexDigitTable() {
    std::array<int8_t, 256> Table{};
    for (int C = 0; C < 256; ++C)
        Table[C] = C >= '0' && C <= '9'   ? static_cast<int8_t>(C - '0')
                   : C >= 'A' && C <= 'F' ? static_cast<int8_t>(C - 'A' + 10)
                   : C >= 'a' && C <= 'f' ? static_cast<int8_t>(C - 'a' + 10)
                                          : int8_t{-1};
    return Table;
}
inline constexpr std::array<int8_t, 256> HexDigitTable = MakeHexDigitTable();
} // namespace SysUtilsDetail

// The value of one hex digit (either case), or -1 for any other character.
inline int HexDigitValue(char C) {
    return SysUtilsDetail::HexDigitTable[static_cast<unsigned char>(C)];
}

// The message of the conversion error: "'<text>' is not a valid integer value".
std::string InvalidIntegerMessage(const std::string& Text);

// Reads a whole 32-bit integer: leading blanks, an optional sign, then decimal digits or a
// hexadecimal number after "$", "x" or "0x" (x in either case). Anything else fails.
bool TryStrToInt(const std::string& Text, int32_t& Value);
// As TryStrToInt, but raises EConvertError with InvalidIntegerMessage(Text) on failure.
int32_t StrToInt(const std::string& Text);
