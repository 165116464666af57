#include "TextEncoding.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "CliCommon.h"
#include "base/Utf8.h"

namespace cli {

namespace {

// UTF-16 or UTF-32 (`unit` bytes a code unit) after a byte-order mark of
// `skip` bytes; a lone surrogate, a code point beyond Unicode or a short last
// unit throws naming its offset in the file.
std::string FromUnicode(const std::string& bytes, std::size_t skip, std::size_t unit,
                        bool bigEndian, const std::string& what) {
    std::string out;
    out.reserve(bytes.size());
    const char* name = unit == 2 ? "UTF-16" : "UTF-32";
    auto at = [&](std::size_t i) {
        char32_t value = 0;
        for (std::size_t k = 0; k < unit; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + (bigEndian ? k : unit - 1 - k)]);
            value = (value << 8) | b;
        }
        return value;
    };
    auto bad = [&](std::size_t i, const char* why) {
        return Failure(what + ": not " + name + " at byte " + std::to_string(i) + " (" + why + ")");
    };
    for (std::size_t i = skip; i < bytes.size(); i += unit) {
        if (i + unit > bytes.size()) {
            throw bad(i, "a part of a character at the end");
        }
        const char32_t u = at(i);
        if (unit == 2 && u >= 0xD800 && u <= 0xDBFF) {
            if (i + 2 * unit > bytes.size() || at(i + 2) < 0xDC00 || at(i + 2) > 0xDFFF) {
                throw bad(i, "a surrogate without its pair");
            }
            base::AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (at(i + 2) - 0xDC00));
            i += unit;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            throw bad(i, "a surrogate without its pair");
        } else if (u > 0x10FFFF) {
            throw bad(i, "a code point beyond Unicode");
        } else {
            base::AppendUtf8(out, u);
        }
    }
    return out;
}

// A converter from a named encoding to UTF-8; an unknown name is a usage error.
class Converter {
  public:
    explicit Converter(const std::string& encoding) : m_cd(iconv_open("UTF-8", encoding.c_str())) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            throw UsageError("unknown encoding '" + encoding +
                             "' (iconv names, for example WINDOWS-1252, ISO-8859-15, UTF-16)");
        }
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    iconv_t Get() const { return m_cd; }

  private:
    iconv_t m_cd;
};

// The offset in `bytes` of the character that gave byte `produced` of their
// conversion: the converter stops there when its output is that long.
std::size_t SourceOffset(const std::string& bytes, const std::string& encoding,
                         std::size_t produced) {
    const Converter converter(encoding);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::string out(produced, '\0');
    char* outPtr = out.data();
    std::size_t outLeft = produced;
    iconv(converter.Get(), &in, &inLeft, &outPtr, &outLeft);
    return static_cast<std::size_t>(in - bytes.data());
}

std::string FromEncoding(const std::string& bytes, const std::string& encoding,
                         const std::string& what) {
    const Converter converter(encoding);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[4096];
    bool flushed = false;
    while (!flushed) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        // A last call without input flushes what the converter still holds.
        const std::size_t r = inLeft > 0
                                  ? iconv(converter.Get(), &in, &inLeft, &outPtr, &outLeft)
                                  : iconv(converter.Get(), nullptr, nullptr, &outPtr, &outLeft);
        const int e = errno;
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (r != static_cast<std::size_t>(-1)) {
            flushed = inLeft == 0 && outPtr == buffer;
            continue;
        }
        if (e == E2BIG) {
            continue;
        }
        const auto offset = static_cast<std::size_t>(in - bytes.data());
        throw Failure(what + ": not " + encoding + " at byte " + std::to_string(offset) +
                      (e == EINVAL ? " (the text ends inside a character)" : ""));
    }
    return out;
}

// The name with case, '-', '_' and any "//" suffix left out: "utf_16le" and
// "UTF-16LE//IGNORE" are both "UTF16LE".
std::string Simplified(const std::string& encoding) {
    std::string out;
    for (std::size_t i = 0; i < encoding.size(); ++i) {
        const char c = encoding[i];
        if (c == '/') {
            break;
        }
        if (c != '-' && c != '_' && c != ' ') {
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// A byte-order mark, and the names that agree with it.
struct Mark {
    std::string_view bytes;
    const char* name;
    std::size_t unit;  // bytes a code unit; 1 for UTF-8
    bool bigEndian;
    std::vector<std::string_view> names;  // simplified
};

// The mark `bytes` start with; null when none. UTF-32's come first: the
// little-endian one starts as UTF-16's does.
const Mark* MarkOf(const std::string& bytes) {
    static const std::vector<Mark> marks = {
        {std::string_view("\xFF\xFE\0\0", 4),
         "UTF-32LE",
         4,
         false,
         {"UTF32", "UTF32LE", "UCS4", "UCS4LE"}},
        {std::string_view("\0\0\xFE\xFF", 4),
         "UTF-32BE",
         4,
         true,
         {"UTF32", "UTF32BE", "UCS4", "UCS4BE"}},
        {"\xEF\xBB\xBF", "UTF-8", 1, false, {"UTF8"}},
        {"\xFF\xFE",
         "UTF-16LE",
         2,
         false,
         {"UTF16", "UTF16LE", "UCS2", "UCS2LE", "UNICODE", "UNICODELITTLE"}},
        {"\xFE\xFF",
         "UTF-16BE",
         2,
         true,
         {"UTF16", "UTF16BE", "UCS2", "UCS2BE", "UNICODE", "UNICODEBIG"}},
    };
    for (const Mark& m : marks) {
        if (std::string_view(bytes).substr(0, m.bytes.size()) == m.bytes) {
            return &m;
        }
    }
    return nullptr;
}

// The text after a mark, in the mark's encoding.
std::string FromMarked(const std::string& bytes, const Mark& mark, const std::string& what) {
    if (mark.unit > 1) {
        return FromUnicode(bytes, mark.bytes.size(), mark.unit, mark.bigEndian, what);
    }
    std::string text = bytes.substr(mark.bytes.size());
    if (const std::size_t bad = base::FirstBadUtf8(text); bad != std::string::npos) {
        throw Failure(what + ": not UTF-8 at byte " + std::to_string(bad + mark.bytes.size()));
    }
    return text;
}

// Refuses text that the named encoding converted without an error but that
// another encoding wrote: characters no text file holds (controls other than
// tab, line and page breaks), or, for an encoding of 16 or 32 bits, bytes
// that hold no zero byte (which its ASCII characters have) and read as UTF-8.
void RequireClean(const std::string& bytes, const std::string& text, const std::string& encoding,
                  const std::string& what) {
    const std::string simple = Simplified(encoding);
    const bool wide = simple.rfind("UTF16", 0) == 0 || simple.rfind("UTF32", 0) == 0 ||
                      simple.rfind("UCS2", 0) == 0 || simple.rfind("UCS4", 0) == 0 ||
                      simple.rfind("UNICODE", 0) == 0;
    if (wide && !bytes.empty() && bytes.find('\0') == std::string::npos && base::IsUtf8(bytes)) {
        throw Failure(what + ": not " + encoding + " at byte 0 (the text has no zero bytes, as " +
                      encoding + " text has, and reads as UTF-8: leave out --encoding)");
    }
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 0;
        const char32_t c = base::DecodeUtf8(text, i, length);
        const bool control =
            (c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') ||
            (c >= 0x7F && c <= 0x9F);
        if (control) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            throw Failure(what + ": not " + encoding + " at byte " +
                          std::to_string(SourceOffset(bytes, encoding, i)) + " (it reads as " +
                          code + ", a control character; name the file's encoding)");
        }
        i += length > 0 ? length : 1;
    }
}

}  // namespace

std::string DecodeText(const std::string& bytes, const std::string& encoding,
                       const std::string& what) {
    const Mark* mark = MarkOf(bytes);
    if (!encoding.empty()) {
        const Converter known(encoding);  // an unknown name is refused whatever the file holds
        if (!mark) {
            std::string text = FromEncoding(bytes, encoding, what);
            RequireClean(bytes, text, encoding, what);
            return text;
        }
        const std::string simple = Simplified(encoding);
        if (std::find(mark->names.begin(), mark->names.end(), simple) == mark->names.end()) {
            throw Failure(what + ": the file starts with the byte-order mark of " + mark->name +
                          ", but --encoding names " + encoding + "; leave out --encoding or name " +
                          mark->name);
        }
    }
    if (mark) {
        return FromMarked(bytes, *mark, what);
    }
    if (const std::size_t bad = base::FirstBadUtf8(bytes); bad != std::string::npos) {
        throw Failure(what + ": not UTF-8 at byte " + std::to_string(bad) +
                      "; name its encoding with --encoding (for example --encoding WINDOWS-1252)");
    }
    return bytes;
}

}  // namespace cli
