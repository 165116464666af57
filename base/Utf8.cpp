/*
 * Decodes, checks and writes UTF-8 on plain byte offsets, keeping no state between calls.
 * DecodeUtf8 judges one sequence and reports failure through a length of 0; FirstBadUtf8 walks a
 * text by those lengths and stops at the first 0. AppendUtf8 goes the other way and replaces
 * values that have no encoding, so what it appends is well-formed for every input.
 */
#include "base/Utf8.h"

namespace base {

char32_t DecodeUtf8(std::string_view text, std::size_t pos, std::size_t& length) {
    // Stays 0 until the whole sequence has passed. Callers must test it rather than the result,
    // since a genuine U+FFFD decodes to the same character with length 3.
    length = 0;
    if (pos >= text.size()) {
        return U'\uFFFD';
    }
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
        length = 1;
        return b;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    char32_t c = 0;
    // C0 and C1 could only start overlong forms, and 80 to BF only continue a sequence, so none of
    // them is accepted as a lead byte.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        lo = b == 0xE0 ? 0xA0 : 0x80;  // no overlong form
        hi = b == 0xED ? 0x9F : 0xBF;  // no surrogate
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        lo = b == 0xF0 ? 0x90 : 0x80;  // no overlong form
        hi = b == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
        c = b & 0x07;
    } else {
        return U'\uFFFD';
    }
    if (len > text.size() - pos) {
        return U'\uFFFD';
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto t = static_cast<unsigned char>(text[pos + k]);
        if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) {
            return U'\uFFFD';
        }
        // E2 82 AC builds up as 2, then 0x82, then 0x20AC.
        c = (c << 6) | (t & 0x3F);
    }
    length = len;
    return c;
}

std::size_t FirstBadUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        DecodeUtf8(text, i, length);
        if (length == 0) {
            return i;
        }
        i += length;
    }
    return std::string_view::npos;
}

void AppendUtf8(std::string& out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        c = 0xFFFD;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace base
