#include "rtf/core/SevenBitRtf.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Hex.h"
#include "rtf/core/RtfTokenizer.h"

namespace rtf {

namespace {

// Hex digits of binary data per line, as RichEdit wraps picture data.
constexpr std::size_t kHexBytesPerLine = 64;

bool IsBadControl(unsigned char b) {
    return b < 0x20 && b != '\n' && b != '\r' && b != '\t';
}

// The common case, checked at memory speed (the data of a picture is most of
// a note): a group of ASCII text with as many closing as opening braces, none
// escaped, no \bin data and no escaped backslash, that starts and ends as a
// group.
bool IsCleanGroup(std::string_view group) {
    const std::size_t n = group.size();
    if (n < 2 || group.front() != '{' || group.back() != '}') {
        return false;
    }
    const char* p = group.data();
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
    // Bit 7 of each byte of x that equals c (exact for bytes below 0x80).
    const auto equal = [](std::uint64_t x, unsigned char c) {
        const std::uint64_t y = x ^ (kOnes * c);
        return ~(((y & kLow) + kLow) | y | kLow);
    };
    std::uint64_t high = 0;
    std::uint64_t bad = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, p + i, 8);
        high |= x;
        const std::uint64_t below = ~((x & kLow) + kOnes * 0x60) & ~x & kHigh;  // < 0x20
        bad |= below & ~(equal(x, '\n') | equal(x, '\r') | equal(x, '\t'));
    }
    if (bad != 0) {
        return false;
    }
    for (; i < n; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        high |= b;
        if (IsBadControl(b)) {
            return false;
        }
    }
    if ((high & kHigh) != 0) {
        return false;
    }
    const auto count = [&](char c) {
        std::size_t found = 0;
        for (const void* at = std::memchr(p, c, n); at != nullptr;) {
            ++found;
            const auto next = static_cast<const char*>(at) + 1;
            at = std::memchr(next, c, static_cast<std::size_t>(p + n - next));
        }
        return found;
    };
    for (const void* at = std::memchr(p, '\\', n); at != nullptr;) {
        const auto slash = static_cast<const char*>(at);
        const std::string_view rest(slash + 1, static_cast<std::size_t>(p + n - slash - 1));
        // Any \bin: its data is converted, an empty one in a picture dropped.
        const bool binaryData =
            rest.substr(0, 3) == "bin" &&
            (rest.size() == 3 || !std::isalpha(static_cast<unsigned char>(rest[3])));
        if (rest.empty() || rest[0] == '{' || rest[0] == '}' || rest[0] == '\\' || binaryData) {
            return false;
        }
        at = std::memchr(slash + 1, '\\', rest.size());
    }
    return count('{') == count('}');
}

// Destinations whose content is binary data, written as hex digits when not
// as \bin.
bool HoldsData(std::string_view word) {
    static constexpr std::string_view kDataDestinations[] = {
        "pict",      "objdata", "blipuid",     "themedata", "colorschememapping",
        "datastore", "fontemb", "passwordhash"};
    for (const std::string_view d : kDataDestinations) {
        if (word == d)
            return true;
    }
    return false;
}

void AppendEscaped(std::string& out, unsigned char b) {
    out += "\\'";
    out += base::HexDigit(b >> 4);
    out += base::HexDigit(b & 15);
}

class Converter {
  public:
    explicit Converter(std::string_view input)
        : m_input(WithoutLeadingNoise(input)), m_tokenizer(m_input) {}

    SevenBitRtf Run() {
        SevenBitRtf result;
        m_out.reserve(m_input.size() + m_input.size() / 8 + 16);
        std::size_t pos = 0;
        Token token;
        for (;;) {
            token = m_tokenizer.Next();
            if (token.type == TokenType::End)
                break;
            if (m_groups.empty()) {
                if (!m_started && token.type != TokenType::GroupStart) {
                    // No group around the text: it is the inside of one.
                    Open();
                }
                m_started = true;
            }
            // Line ends between tokens carry no meaning but keep the layout.
            m_out.append(m_input.substr(pos, token.offset - pos));
            Convert(token);
            pos = m_tokenizer.Position();
            if (m_groups.empty()) {
                const std::string_view rest = m_input.substr(pos);
                result.droppedTail = rest.find_first_not_of(std::string_view(" \t\r\n}\0", 7)) !=
                                     std::string_view::npos;
                break;
            }
        }
        if (!m_groups.empty()) {
            result.closedGroups = true;
            m_out.append(m_groups.size(), '}');
        }
        result.rtf = std::move(m_out);
        return result;
    }

  private:
    // What a group is, for its \bin data.
    // Unwrapped: a group of picture data written without its braces.
    enum class Kind : std::uint8_t { Text, Data, Unwrapped };

    // Whether only white space stands between the tokenizer and a "}".
    bool NextIsGroupEnd() const {
        const std::size_t at = m_input.find_first_not_of(" \t\r\n", m_tokenizer.Position());
        return at != std::string_view::npos && m_input[at] == '}';
    }

    // A byte-order mark and white space before the group are not part of it.
    static std::string_view WithoutLeadingNoise(std::string_view input) {
        std::size_t i = input.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
        while (i < input.size() &&
               (input[i] == ' ' || input[i] == '\t' || input[i] == '\r' || input[i] == '\n')) {
            ++i;
        }
        return input.substr(i);
    }

    void Open() {
        m_out += '{';
        m_groups.push_back(m_groups.empty() ? Kind::Text : m_groups.back());
        m_fresh = true;
        m_starred = false;
    }

    void Convert(const Token& token) {
        switch (token.type) {
            case TokenType::GroupStart:
                Open();
                return;
            case TokenType::GroupEnd:
                if (m_groups.back() != Kind::Unwrapped)
                    m_out += '}';
                m_groups.pop_back();
                m_fresh = false;
                return;
            case TokenType::ControlWord: {
                // A data destination's sub-group holds data unless it is a
                // destination of its own ("{\*\picprop ...}").
                if (m_fresh) {
                    if (HoldsData(token.text)) {
                        m_groups.back() = Kind::Data;
                    } else if (m_starred) {
                        m_groups.back() = Kind::Text;
                    }
                }
                m_fresh = false;
                m_starred = false;
                m_out.append(Source(token));
                return;
            }
            case TokenType::ControlSymbol: {
                const auto c = static_cast<unsigned char>(token.param);
                if (c >= 0x80 || IsBadControl(c)) {
                    // A symbol no reader knows, kept as one that is ignored
                    // the same way (it still counts as a \uN fallback).
                    m_out += "\\|";
                } else {
                    m_out.append(Source(token));
                }
                // "\*" marks the next control word, and symbols in between
                // leave it marked, as the reader reads them.
                if (c == '*')
                    m_starred = true;
                return;
            }
            case TokenType::HexByte:
                // "\'hh", or a broken escape of at most one digit: ASCII.
                m_out.append(Source(token));
                return;
            case TokenType::Text:
                AppendText(token.text);
                return;
            case TokenType::Binary:
                AppendBinary(token.text,
                             m_input.substr(token.offset, static_cast<std::size_t>(
                                                              token.text.data() - m_input.data()) -
                                                              token.offset),
                             token.param);
                return;
            case TokenType::End:
                return;
        }
    }

    std::string_view Source(const Token& token) const {
        return m_input.substr(token.offset, m_tokenizer.Position() - token.offset);
    }

    void AppendText(std::string_view text) {
        std::size_t run = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto b = static_cast<unsigned char>(text[i]);
            if (b >= 0x80) {
                m_out.append(text.substr(run, i - run));
                AppendEscaped(m_out, b);
                run = i + 1;
            } else if (IsBadControl(b)) {
                m_out.append(text.substr(run, i - run));
                // A symbol every reader ignores, as it ignores the byte: it
                // still ends a control word before it and still counts as
                // one character of a \uN fallback.
                m_out += "\\|";
                run = i + 1;
            }
        }
        m_out.append(text.substr(run));
    }

    void AppendBinary(std::string_view data, std::string_view source, std::int32_t count) {
        if (data.empty() && m_groups.back() != Kind::Text) {
            // No bytes among a picture's data: nothing to keep, and some
            // readers refuse the whole document over it. A space still ends
            // the control word before it.
            m_out += ' ';
            return;
        }
        if (data.empty()) {
            // "\bin", "\bin0 ": a word and nothing more; a count the input
            // ended before would take the closing braces added after it.
            m_out.append(count > 0 ? std::string_view("\\bin0 ") : source);
            return;
        }
        if (m_groups.back() == Kind::Data) {
            // "{\binN data}" inside a picture: readers take the bytes as the
            // picture's, but hex digits in a group of their own as text, so
            // the digits go where the group stood.
            if (m_fresh && m_groups.size() > 1 && m_groups[m_groups.size() - 2] == Kind::Data &&
                m_out.back() == '{' && NextIsGroupEnd()) {
                m_out.pop_back();
                m_groups.back() = Kind::Unwrapped;
            }
            // Hex digits are the same data to every reader; line ends keep
            // them from continuing the control word before them.
            AppendHexData(m_out, data);
            m_out += '\n';
            return;
        }
        // Binary data where text is read: kept, in a group readers skip.
        m_out += "{\\*\\bindata ";
        for (const char c : data)
            AppendEscaped(m_out, static_cast<unsigned char>(c));
        m_out += '}';
    }

    std::string_view m_input;
    RtfTokenizer m_tokenizer;
    std::string m_out;
    std::vector<Kind> m_groups;  // one byte per open group
    bool m_started = false;
    bool m_fresh = false;
    bool m_starred = false;
};

}  // namespace

void AppendHexData(std::string& out, std::string_view bytes) {
    out.reserve(out.size() + bytes.size() * 2 + bytes.size() / kHexBytesPerLine + 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % kHexBytesPerLine == 0)
            out += '\n';
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += base::HexDigit(b >> 4);
        out += base::HexDigit(b & 15);
    }
}

SevenBitRtf MakeSevenBitRtf(std::string_view rtf) {
    if (IsCleanGroup(rtf)) {
        return {std::string(rtf), false, false};
    }
    return Converter(rtf).Run();
}

}  // namespace rtf
