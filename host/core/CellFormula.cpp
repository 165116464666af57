/*
 * Converts between plain text and quoted string constants, and tests whether text can be stored in
 * XML and whether a formula is a bare number. Quoting and unquoting go to the base helpers with
 * the double quote as delimiter. The functions share no state, so they can be called in any order.
 */
#include "host/core/CellFormula.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "base/StringConstant.h"
#include "base/Utf8.h"

namespace host {

std::string QuoteFormula(std::string_view text) {
    return base::QuoteConstant(text, '"');
}

std::optional<std::string> UnquoteFormula(std::string_view formula) {
    return base::UnquoteConstant(formula, '"');
}

bool IsStorableText(std::string_view text) {
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = begin + text.size();
    const auto* p = begin;
    while (p < end) {
        // Plain ASCII text goes eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            const std::uint64_t high = w & 0x8080808080808080ull;
            // Finds bytes below 0x20: tab, 0x09, minus 0x20 borrows and sets the top bit, while
            // 'A', 0x41, gives 0x21 with it clear. A borrow may mark a neighbour as well, but only
            // next to a real hit, so testing for nonzero stays exact.
            const std::uint64_t low = (w - 0x2020202020202020ull) & ~w & 0x8080808080808080ull;
            // A hit is not yet a refusal: the code below judges one character, then the fast loop
            // resumes.
            if (high | low) {
                break;
            }
            p += 8;
        }
        if (p >= end) {
            break;
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                return false;
            }
            ++p;
            continue;
        }
        std::size_t len = 0;
        const char32_t cp = base::DecodeUtf8(text, static_cast<std::size_t>(p - begin), len);
        // Besides ill-formed bytes, XML cannot carry U+FFFE and U+FFFF.
        if (len == 0 || cp == 0xFFFE || cp == 0xFFFF) {
            return false;
        }
        p += len;
    }
    return true;
}

bool IsNumberLiteral(std::string_view f) {
    std::size_t i = 0;
    if (i < f.size() && (f[i] == '-' || f[i] == '+')) {
        ++i;
    }
    bool digits = false;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) {
        ++i;
        digits = true;
    }
    if (i < f.size() && f[i] == '.') {
        ++i;
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) {
            ++i;
            digits = true;
        }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
    if (!digits) {
        return false;
    }
    if (i < f.size() && (f[i] == 'e' || f[i] == 'E')) {
        ++i;
        if (i < f.size() && (f[i] == '-' || f[i] == '+')) {
            ++i;
        }
        bool exp = false;
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) {
            ++i;
            exp = true;
        }
        if (!exp) {
            return false;
        }
    }
    // "3e4" is used up at 3 of 3 and passes; "1 in" stops at 1 of 4 and fails.
    return i == f.size();
}

}  // namespace host
