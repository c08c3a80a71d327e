#pragma once
// Basic types and failures shared by every part of the program.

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

// The value of one hex digit (either case), or -1 for any other character.
int HexDigitValue(char C);

// The message of the conversion error: "'<text>' is not a valid integer value".
std::string InvalidIntegerMessage(const std::string& Text);

// Reads a whole 32-bit integer: leading blanks, an optional sign, then decimal digits or a
// hexadecimal number after "$", "x" or "0x" (x in either case). Anything else fails.
bool TryStrToInt(const std::string& Text, int32_t& Value);
// As TryStrToInt, but raises EConvertError with InvalidIntegerMessage(Text) on failure.
int32_t StrToInt(const std::string& Text);
