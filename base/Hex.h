#pragma once

// Hex digits, the one place that reads and writes them.

#include <string>

namespace base {

// The value of a hex digit (either case), or -1 for any other character.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The digit of a value 0..15, lower case unless `upper`.
constexpr char HexDigit(unsigned value, bool upper = false) {
    return static_cast<char>(value < 10 ? '0' + value : (upper ? 'A' : 'a') + value - 10);
}

// Appends the byte as two lower-case hex digits.
inline void AppendHexByte(std::string& out, unsigned char byte) {
    out += HexDigit(byte >> 4);
    out += HexDigit(byte & 15u);
}

}  // namespace base
