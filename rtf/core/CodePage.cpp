#include "rtf/core/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "base/Utf8.h"

namespace rtf {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// glibc's name for a Windows code page; nullptr when it has none.
const char* IconvName(int codePage) {
    switch (codePage) {
        case 437:
            return "CP437";
        case 850:
            return "CP850";
        case 866:
            return "CP866";
        case 874:
            return "CP874";
        case 932:
            return "CP932";
        case 936:
            return "CP936";
        case 949:
            return "CP949";
        case 950:
            return "CP950";
        case 1250:
            return "CP1250";
        case 1251:
            return "CP1251";
        case 1252:
            return "CP1252";
        case 1253:
            return "CP1253";
        case 1254:
            return "CP1254";
        case 1255:
            return "CP1255";
        case 1256:
            return "CP1256";
        case 1257:
            return "CP1257";
        case 1258:
            return "CP1258";
        case 1361:
            return "JOHAB";
        case 10000:
            return "MACINTOSH";
        case 10001:
            return "SHIFT_JIS";
        case 10007:
            return "MAC-CYRILLIC";
        case 10029:
            return "MAC-CENTRALEUROPE";
        case 20866:
            return "KOI8-R";
        case 21866:
            return "KOI8-U";
        case 28591:
            return "ISO-8859-1";
        case 28592:
            return "ISO-8859-2";
        case 28595:
            return "ISO-8859-5";
        case 28597:
            return "ISO-8859-7";
        case 54936:
            return "GB18030";
        case 65001:
            return "UTF-8";
        default:
            return nullptr;
    }
}

// Code pages read through a converter rather than a byte table: multi-byte
// ones, and 1258, whose converter combines base letters with following marks.
bool IsMultiByte(int codePage) {
    switch (codePage) {
        case 932:
        case 936:
        case 949:
        case 950:
        case 1258:
        case 1361:
        case 10001:
        case 54936:
        case 65001:
            return true;
        default:
            return false;
    }
}

// UTF-8 of each of the 256 bytes of a single-byte code page.
struct ByteTable {
    std::array<std::array<char, 4>, 256> utf8{};
    std::array<std::uint8_t, 256> length{};
    bool asciiSame = false;  // every byte below 0x80 is its own character
};

// Each byte's character is what the converter gives for that byte alone.
// Some converters (cp1255's) keep a letter back in case a point follows it
// that they could join it with; the flush after the byte gives it out.
std::unique_ptr<ByteTable> BuildTable(const char* name) {
    iconv_t cd = iconv_open("UTF-8", name);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    auto table = std::make_unique<ByteTable>();
    constexpr auto kFailed = static_cast<std::size_t>(-1);
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char outBuf[16];
        char* inPtr = &in;
        std::size_t inLeft = 1;
        char* outPtr = outBuf;
        std::size_t outLeft = sizeof outBuf;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        bool failed = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == kFailed;
        if (!failed)
            failed = iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == kFailed;
        auto n = static_cast<std::size_t>(outPtr - outBuf);
        if (failed || n == 0 || n > 4) {
            std::copy(kReplacement, kReplacement + 3, table->utf8[b].begin());
            table->length[b] = 3;
        } else {
            std::copy(outBuf, outBuf + n, table->utf8[b].begin());
            table->length[b] = static_cast<std::uint8_t>(n);
        }
    }
    iconv_close(cd);
    table->asciiSame = true;
    for (int b = 0; b < 0x80; ++b) {
        if (table->length[b] != 1 || table->utf8[b][0] != static_cast<char>(b))
            table->asciiSame = false;
    }
    return table;
}

// Windows-1252, the code page of nearly every RTF document, is built in:
// reading one then loads no converter module. Bytes 0xA0-0xFF are U+00A0-
// U+00FF; 0x80-0x9F are these (0: unmapped).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::unique_ptr<ByteTable> BuildCp1252Table() {
    auto table = std::make_unique<ByteTable>();
    for (int b = 0; b < 256; ++b) {
        const char32_t cp =
            b < 0x80 || b >= 0xA0 ? static_cast<char32_t>(b) : kCp1252High[b - 0x80];
        std::string utf8;
        if (cp == 0)
            utf8 = kReplacement;
        else
            base::AppendUtf8(utf8, cp);
        std::copy(utf8.begin(), utf8.end(), table->utf8[b].begin());
        table->length[b] = static_cast<std::uint8_t>(utf8.size());
    }
    table->asciiSame = true;
    return table;
}

// Tables are built once and never freed, so readers need no lock after the
// pointer is published.
const ByteTable& LockedTableFor(int codePage);

const ByteTable& TableFor(int codePage) {
    // Each thread remembers the last table it used.
    thread_local int lastCodePage = 0;
    thread_local const ByteTable* lastTable = nullptr;
    if (lastTable && codePage == lastCodePage)
        return *lastTable;
    lastTable = &LockedTableFor(codePage);
    lastCodePage = codePage;
    return *lastTable;
}

const ByteTable& LockedTableFor(int codePage) {
    static std::mutex mutex;
    static std::unordered_map<int, std::unique_ptr<ByteTable>> tables;
    std::lock_guard lock(mutex);
    auto it = tables.find(codePage);
    if (it == tables.end()) {
        const char* name = IconvName(codePage);
        std::unique_ptr<ByteTable> table = codePage == 1252 ? BuildCp1252Table()
                                           : name           ? BuildTable(name)
                                                            : nullptr;
        if (!table && codePage != 1252) {
            // Unknown code pages read as 1252.
            auto fallback = tables.find(1252);
            if (fallback == tables.end()) {
                fallback = tables.emplace(1252, BuildCp1252Table()).first;
            }
            return *fallback->second;
        }
        it = tables.emplace(codePage, std::move(table)).first;
    }
    return *it->second;
}

class ConverterCache {
  public:
    ~ConverterCache() {
        for (auto& [cp, cd] : m_converters) {
            if (cd != reinterpret_cast<iconv_t>(-1))
                iconv_close(cd);
        }
    }
    // The thread's converter from codePage to UTF-8, or (iconv_t)-1.
    iconv_t Get(int codePage) {
        auto it = m_converters.find(codePage);
        if (it != m_converters.end())
            return it->second;
        const char* name = IconvName(codePage);
        iconv_t cd = name ? iconv_open("UTF-8", name) : reinterpret_cast<iconv_t>(-1);
        m_converters.emplace(codePage, cd);
        return cd;
    }

  private:
    std::unordered_map<int, iconv_t> m_converters;
};

void AppendByTable(const ByteTable& table, std::string_view bytes, std::string& out) {
    // Runs of ASCII go on whole; other bytes through a small buffer.
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    char buffer[256];
    std::size_t used = 0;
    while (p < end) {
        if (table.asciiSame && static_cast<unsigned char>(*p) < 0x80) {
            const char* run = p;
            while (p < end && static_cast<unsigned char>(*p) < 0x80)
                ++p;
            if (used) {
                out.append(buffer, used);
                used = 0;
            }
            out.append(run, static_cast<std::size_t>(p - run));
            continue;
        }
        const auto b = static_cast<unsigned char>(*p++);
        if (used > sizeof buffer - 4) {
            out.append(buffer, used);
            used = 0;
        }
        const auto& utf8 = table.utf8[b];
        std::copy(utf8.begin(), utf8.end(), buffer + used);
        used += table.length[b];
    }
    out.append(buffer, used);
}

void AppendByConverter(iconv_t cd, std::string_view bytes, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (r != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // EILSEQ: a byte the code page does not map; EINVAL: a lead byte
        // without its trail at the end. Either way one byte is replaced,
        // after the character the converter still holds (cp1258 keeps a base
        // letter back for a combining mark that may follow).
        outPtr = buffer;
        outLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        out.append(kReplacement);
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any character the converter still holds (cp1258 combining).
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
}

}  // namespace

int CodePageFromCharset(int charset) {
    switch (charset) {
        case 0:
            return 1252;
        case 2:
            // Symbol fonts hold one byte per glyph; read through cp1252, a
            // byte never pairs with the next as a double-byte lead would.
            return 1252;
        case 77:
            return 10000;
        case 78:
            return 10001;
        case 128:
            return 932;
        case 129:
            return 949;
        case 130:
            return 1361;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 254:
            return 437;
        case 255:
            return 850;
        default:
            return 0;
    }
}

bool IsSymbolFontFamily(std::string_view family) {
    static constexpr std::string_view kSymbolFonts[] = {
        "Symbol", "Wingdings", "Wingdings 2", "Wingdings 3", "Webdings", "Marlett", "MT Extra"};
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (const std::string_view name : kSymbolFonts) {
        if (name.size() == family.size() &&
            std::equal(name.begin(), name.end(), family.begin(),
                       [&](char a, char b) { return lower(a) == lower(b); })) {
            return true;
        }
    }
    return false;
}

bool KeepsAscii(int codePage) {
    return codePage != 1258 && codePage != 1361 && codePage != 10001;
}

void AppendDecoded(int codePage, std::string_view bytes, std::string& out) {
    std::size_t i = 0;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
        ++i;
    // ASCII alone is itself also in cp1258, whose converter only joins a
    // letter with a tone mark (a byte above 0x7F) after it.
    if (i == bytes.size() && (KeepsAscii(codePage) || codePage == 1258)) {
        out.append(bytes);
        return;
    }
    if (IsMultiByte(codePage)) {
        thread_local ConverterCache cache;
        iconv_t cd = cache.Get(codePage);
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            AppendByConverter(cd, bytes, out);
            return;
        }
        codePage = 1252;
    }
    AppendByTable(TableFor(codePage), bytes, out);
}

}  // namespace rtf
