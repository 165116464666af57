#include "rtf/core/RtfTokenizer.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/Hex.h"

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

#if defined(__SSE2__)
// The value of the n (0 to 8) decimal digits at p, which has 8 bytes to
// read, without a branch for each digit.
inline std::int64_t EightDigits(const char* p, std::size_t n) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    if (n == 0)
        return 0;
    // Each byte its digit's value (bytes after the digits may borrow, but only
    // from those after them), then the n digits moved to the top, the first
    // as the most significant of eight.
    chunk -= 0x3030303030303030ull;
    chunk <<= (8 - n) * 8;
    chunk = chunk * 10 + (chunk >> 8);
    chunk = (((chunk & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
             (((chunk >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
            32;
    return static_cast<std::int64_t>(chunk);
}

// How many of the 16 bytes at p are letters before the first that is not
// one: one comparison instead of a branch for each letter, whose
// mispredicted end costs more than the scan.
inline std::size_t LeadingLetters16(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // (c | 0x20) - 'a' below 26, unsigned: biased by 0x80 for a signed compare.
    const __m128i t = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i letters = _mm_cmplt_epi8(_mm_xor_si128(t, _mm_set1_epi8(static_cast<char>(0x80))),
                                           _mm_set1_epi8(static_cast<char>(26 ^ 0x80)));
    const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(letters)) & 0xFFFFu;
    return others ? static_cast<std::size_t>(__builtin_ctz(others)) : 16;
}

// The same for decimal digits.
inline std::size_t LeadingDigits16(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i digits = _mm_cmplt_epi8(_mm_xor_si128(t, _mm_set1_epi8(static_cast<char>(0x80))),
                                          _mm_set1_epi8(static_cast<char>(10 ^ 0x80)));
    const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(digits)) & 0xFFFFu;
    return others ? static_cast<std::size_t>(__builtin_ctz(others)) : 16;
}
#endif

}  // namespace

Token RtfTokenizer::Next() {
    const std::size_t size = m_input.size();
    const char* const data = m_input.data();
    // The position is kept in a local: stores to a member could alias the
    // bytes read, and would have to be made one by one.
    std::size_t pos = m_pos;
    // Line ends carry no meaning in RTF; skip them between tokens.
    while (pos < size && (data[pos] == '\r' || data[pos] == '\n')) {
        ++pos;
    }
    Token token;
    token.offset = pos;
    if (pos >= size) {
        m_pos = pos;
        token.type = TokenType::End;
        return token;
    }
    const char c = data[pos];
    if (c == '{' || c == '}') {
        m_pos = pos + 1;
        token.type = c == '{' ? TokenType::GroupStart : TokenType::GroupEnd;
        return token;
    }
    if (c == '\\') {
        m_pos = pos;
        return ReadControl();
    }
    // A text run ends at the next special byte.
    std::size_t end = pos;
    std::uint8_t bytes = 0;
    while (end < size) {
#if defined(__SSE2__)
        // Sixteen bytes at a time while they are all printable ASCII: long
        // runs (text, a picture's hex digits) are most of a document.
        if (size - end >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + end));
            // Bytes below 0x20 and, compared as signed, those from 0x80 up.
            const __m128i odd = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')),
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
    token.text = std::string_view(data + pos, end - pos);
    m_pos = end;
    return token;
}

Token RtfTokenizer::ReadControl() {
    const std::size_t size = m_input.size();
    const char* const data = m_input.data();
    Token token;
    token.offset = m_pos;
    std::size_t pos = m_pos + 1;  // the backslash
    if (pos >= size) {
        // A lone backslash at the very end: nothing to read.
        m_pos = pos;
        token.type = TokenType::End;
        return token;
    }
    const auto first = static_cast<unsigned char>(data[pos]);
    if (!IsLetter(first)) {
        ++pos;
        if (first == '\'') {
            const int hi = pos < size ? base::HexDigitValue(data[pos]) : -1;
            const int lo = pos + 1 < size ? base::HexDigitValue(data[pos + 1]) : -1;
            token.type = TokenType::HexByte;
            if (hi >= 0 && lo >= 0) {
                m_pos = pos + 2;
                token.param = hi * 16 + lo;
                return token;
            }
            // A broken "\'" escape: take the digits that are there, as one byte.
            token.param = hi >= 0 ? hi : '?';
            m_pos = hi >= 0 ? pos + 1 : pos;
            return token;
        }
        m_pos = pos;
        token.type = TokenType::ControlSymbol;
        token.param = first;
        return token;
    }
    const std::size_t nameStart = pos;
#if defined(__SSE2__)
    if (size - pos >= kMaxWordLength + 16) {
        // Room to read two blocks and the digits' block after them.
        std::size_t letters = LeadingLetters16(data + pos);
        if (letters == 16)
            letters += LeadingLetters16(data + pos + 16);
        pos += letters;
    } else
#endif
    {
        const std::size_t nameLimit = std::min(size, nameStart + kMaxWordLength);
        while (pos < nameLimit && IsLetter(static_cast<unsigned char>(data[pos]))) {
            ++pos;
        }
    }
    token.type = TokenType::ControlWord;
    token.text = std::string_view(data + nameStart, pos - nameStart);
    bool negative = false;
    if (pos + 1 < size && data[pos] == '-' && IsDigit(static_cast<unsigned char>(data[pos + 1]))) {
        negative = true;
        ++pos;
    }
    if (pos < size && IsDigit(static_cast<unsigned char>(data[pos]))) {
        // Every digit belongs to the parameter; a value beyond 32 bits
        // saturates (and stops growing, so it cannot overflow). Ten digits
        // cannot reach the saturation point: those need no check.
        std::int64_t value = 0;
        std::size_t unchecked = std::min(size, pos + 10);
#if defined(__SSE2__)
        if (size - pos >= 16) {
            const std::size_t digits = LeadingDigits16(data + pos);
            if (digits <= 8) {
                value = EightDigits(data + pos, digits);
                pos += digits;
                unchecked = pos;
            }
        }
#endif
        while (pos < unchecked && IsDigit(static_cast<unsigned char>(data[pos]))) {
            value = value * 10 + (data[pos] - '0');
            ++pos;
        }
        while (pos < size && IsDigit(static_cast<unsigned char>(data[pos]))) {
            if (value <= kSaturated)
                value = value * 10 + (data[pos] - '0');
            ++pos;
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
    if (pos < size && data[pos] == ' ') {
        ++pos;
    }
    if (token.text.size() == 3 && std::memcmp(token.text.data(), "bin", 3) == 0) {
        std::size_t count = token.param > 0 ? static_cast<std::size_t>(token.param) : 0;
        if (count > size - pos)
            count = size - pos;
        token.type = TokenType::Binary;
        token.text = std::string_view(data + pos, count);
        pos += count;
    }
    m_pos = pos;
    return token;
}

}  // namespace rtf
