#pragma once
// Conversions between byte buffers and their two text forms. Text is code-page-936 bytes.

#include "SysUtilsUnit.h"

#include <string>

// Two upper-case hex digits per byte, each followed by a blank when WithSpace is set.
std::string BytesToHex(const TBytes& Data, bool WithSpace);
// One character per byte, zero bytes included.
std::string BytesToText(const TBytes& Data);
// Parses blank-separated hex tokens (quoted tokens allowed) into one byte each.
// Raises EConvertError "'$<token>' is not a valid integer value" for the first bad token.
TBytes HexToBytes(const std::string& Text);
