#pragma once

// UTF-8, the one place that decodes, checks and writes it. Well-formed means
// what the standard says: no overlong forms, no surrogates, nothing above
// U+10FFFF.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// The character of the well-formed sequence at text[pos], and its length in
// `length`; 0 bytes long (and U+FFFD) where the bytes there are not one.
char32_t DecodeUtf8(std::string_view text, std::size_t pos, std::size_t& length);

// The offset of the first byte that does not belong to well-formed UTF-8;
// npos when all do.
std::size_t FirstBadUtf8(std::string_view text);

inline bool IsUtf8(std::string_view text) {
    return FirstBadUtf8(text) == std::string_view::npos;
}

// Appends the character as UTF-8; a surrogate or a value above U+10FFFF is
// written as U+FFFD.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace base
