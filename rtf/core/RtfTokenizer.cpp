#include "rtf/core/RtfTokenizer.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rtf {

namespace {

constexpr std::size_t kMaxWordLength = 32;
constexpr std::int64_t kSaturated = std::int64_t{1} << 40;

// What each byte is to a run of text: the TextBytes it adds, or kEndsText.
constexpr std::uint8_t kEndsText = 0x80;
constexpr auto kByteClass = [] {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 0x20; ++b)
        t[b] = kControlBytes;
    t['\t'] = 0;
    for (int b = 0x80; b < 0x100; ++b)
        t[b] = kHighBytes;
    t['\\'] = t['{'] = t['}'] = t['\r'] = t['\n'] = kEndsText;
    return t;
}();

inline bool IsLetter(unsigned char c) {
    return static_cast<unsigned char>((c | 0x20) - 'a') < 26;
}
inline bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

inline int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

Token RtfTokenizer::Next() {
    const std::size_t size = m_input.size();
    const char* data = m_input.data();
    // Line ends carry no meaning in RTF; skip them between tokens.
    while (m_pos < size && (data[m_pos] == '\r' || data[m_pos] == '\n')) {
        ++m_pos;
    }
    Token token;
    token.offset = m_pos;
    if (m_pos >= size) {
        token.type = TokenType::End;
        return token;
    }
    const char c = data[m_pos];
    if (c == '{') {
        ++m_pos;
        token.type = TokenType::GroupStart;
        return token;
    }
    if (c == '}') {
        ++m_pos;
        token.type = TokenType::GroupEnd;
        return token;
    }
    if (c == '\\') {
        return ReadControl();
    }
    // A text run ends at the next special byte.
    std::size_t end = m_pos;
    std::uint8_t bytes = 0;
    while (end < size) {
#if defined(__SSE2__)
        // Sixteen bytes at a time while they are all printable ASCII: long
        // runs (text, a picture's hex digits) are most of a document.
        if (size - end >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + end));
            // Bytes below 0x20 and, compared as signed, those from 0x80 up.
            const __m128i odd = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')),
                             _mm_cmpeq_epi8(v, _mm_set1_epi8('{'))),
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('}')),
                             _mm_cmplt_epi8(v, _mm_set1_epi8(0x20))));
            const int mask = _mm_movemask_epi8(odd);
            if (mask == 0) {
                end += 16;
                continue;
            }
            // Plain bytes up to the first other one, which the table decides.
            end += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
#endif
        const std::uint8_t cls = kByteClass[static_cast<unsigned char>(data[end])];
        if (cls & kEndsText)
            break;
        bytes |= cls;
        ++end;
    }
    token.type = TokenType::Text;
    token.textBytes = bytes;
    token.text = m_input.substr(m_pos, end - m_pos);
    m_pos = end;
    return token;
}

Token RtfTokenizer::ReadControl() {
    const std::size_t size = m_input.size();
    const char* data = m_input.data();
    Token token;
    token.offset = m_pos;
    ++m_pos;  // the backslash
    if (m_pos >= size) {
        // A lone backslash at the very end: nothing to read.
        token.type = TokenType::End;
        return token;
    }
    const auto first = static_cast<unsigned char>(data[m_pos]);
    if (!IsLetter(first)) {
        ++m_pos;
        if (first == '\'') {
            const int hi = m_pos < size ? HexValue(static_cast<unsigned char>(data[m_pos])) : -1;
            const int lo =
                m_pos + 1 < size ? HexValue(static_cast<unsigned char>(data[m_pos + 1])) : -1;
            if (hi >= 0 && lo >= 0) {
                m_pos += 2;
                token.type = TokenType::HexByte;
                token.param = hi * 16 + lo;
                return token;
            }
            // A broken "\'" escape: take the digits that are there, as one byte.
            token.type = TokenType::HexByte;
            token.param = hi >= 0 ? hi : '?';
            if (hi >= 0)
                ++m_pos;
            return token;
        }
        token.type = TokenType::ControlSymbol;
        token.param = first;
        return token;
    }
    const std::size_t nameStart = m_pos;
    const std::size_t nameLimit = std::min(size, nameStart + kMaxWordLength);
    while (m_pos < nameLimit && IsLetter(static_cast<unsigned char>(data[m_pos]))) {
        ++m_pos;
    }
    token.type = TokenType::ControlWord;
    token.text = m_input.substr(nameStart, m_pos - nameStart);
    bool negative = false;
    if (m_pos + 1 < size && data[m_pos] == '-' &&
        IsDigit(static_cast<unsigned char>(data[m_pos + 1]))) {
        negative = true;
        ++m_pos;
    }
    if (m_pos < size && IsDigit(static_cast<unsigned char>(data[m_pos]))) {
        // Every digit belongs to the parameter; a value beyond 32 bits
        // saturates (and stops growing, so it cannot overflow).
        std::int64_t value = 0;
        while (m_pos < size && IsDigit(static_cast<unsigned char>(data[m_pos]))) {
            if (value <= kSaturated)
                value = value * 10 + (data[m_pos] - '0');
            ++m_pos;
        }
        if (negative)
            value = -value;
        if (value > INT32_MAX)
            value = INT32_MAX;
        if (value < INT32_MIN)
            value = INT32_MIN;
        token.param = static_cast<std::int32_t>(value);
        token.hasParam = true;
    }
    if (m_pos < size && data[m_pos] == ' ') {
        ++m_pos;
    }
    if (token.text.size() == 3 && std::memcmp(token.text.data(), "bin", 3) == 0) {
        std::size_t count = token.param > 0 ? static_cast<std::size_t>(token.param) : 0;
        if (count > size - m_pos)
            count = size - m_pos;
        token.type = TokenType::Binary;
        token.text = m_input.substr(m_pos, count);
        m_pos += count;
    }
    return token;
}

}  // namespace rtf
