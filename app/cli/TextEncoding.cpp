#include "TextEncoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

#include "CliCommon.h"
#include "base/Utf8.h"

namespace cli {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// UTF-16 after its byte-order mark; a lone surrogate or an odd last byte
// throws naming its offset in the file.
std::string FromUtf16(const std::string& bytes, bool bigEndian, const std::string& what) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t at) {
        const auto a = static_cast<unsigned char>(bytes[at]);
        const auto b = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    auto bad = [&](std::size_t at, const char* why) {
        return Failure(what + ": not UTF-16 at byte " + std::to_string(at) + " (" + why + ")");
    };
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        if (i + 1 >= bytes.size()) {
            throw bad(i, "an odd byte at the end");
        }
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 >= bytes.size() || unit(i + 2) < 0xDC00 || unit(i + 2) > 0xDFFF) {
                throw bad(i, "a surrogate without its pair");
            }
            base::AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                                      (static_cast<char32_t>(unit(i + 2)) - 0xDC00));
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            throw bad(i, "a surrogate without its pair");
        } else {
            base::AppendUtf8(out, u);
        }
    }
    return out;
}

std::string FromEncoding(const std::string& bytes, const std::string& encoding,
                         const std::string& what) {
    iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw UsageError("unknown encoding '" + encoding +
                         "' (iconv names, for example WINDOWS-1252, ISO-8859-15, UTF-16)");
    }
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
        const std::size_t r = inLeft > 0 ? iconv(cd, &in, &inLeft, &outPtr, &outLeft)
                                         : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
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
        iconv_close(cd);
        throw Failure(what + ": not " + encoding + " at byte " + std::to_string(offset) +
                      (e == EINVAL ? " (the text ends inside a character)" : ""));
    }
    iconv_close(cd);
    if (out.compare(0, kUtf8Mark.size(), kUtf8Mark) == 0) {
        out.erase(0, kUtf8Mark.size());
    }
    return out;
}

}  // namespace

std::string DecodeText(const std::string& bytes, const std::string& encoding,
                       const std::string& what) {
    if (!encoding.empty()) {
        return FromEncoding(bytes, encoding, what);
    }
    if (bytes.size() >= 2 &&
        (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
        return FromUtf16(bytes, bytes[0] == '\xFE', what);
    }
    const bool marked = bytes.compare(0, kUtf8Mark.size(), kUtf8Mark) == 0;
    std::string text = marked ? bytes.substr(kUtf8Mark.size()) : bytes;
    if (const std::size_t bad = base::FirstBadUtf8(text); bad != std::string::npos) {
        throw Failure(what + ": not UTF-8 at byte " + std::to_string(bad + (marked ? 3 : 0)) +
                      "; name its encoding with --encoding (for example --encoding WINDOWS-1252)");
    }
    return text;
}

}  // namespace cli
