#include "rtf/core/RtfTokenizer.h"

#include <array>
#include <cstring>

namespace rtf {

namespace {

constexpr std::size_t kMaxWordLength = 32;
constexpr std::int64_t kSaturated = std::int64_t{1} << 40;

// Bytes that end a run of text.
constexpr auto kEndsText = [] {
    std::array<bool, 256> t{};
    t['\\'] = t['{'] = t['}'] = t['\r'] = t['\n'] = true;
    return t;
}();

inline bool IsLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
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
    std::size_t end = m_pos + 1;
    while (end < size && !kEndsText[static_cast<unsigned char>(data[end])]) {
        ++end;
    }
    token.type = TokenType::Text;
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
    while (m_pos < size && m_pos - nameStart < kMaxWordLength &&
           IsLetter(static_cast<unsigned char>(data[m_pos]))) {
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
