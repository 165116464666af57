/*
 * Converts between UTF-16 text and Windows code pages. Single characters go through the cp1252
 * table kHigh in both directions, with plain range checks for the bytes that equal their code
 * point. Whole font names go through iconv: EncodeFontName picks candidate character sets and
 * Convert accepts one only if it holds the name exactly. Nothing is kept between calls.
 */
#include "rtf/qt/RtfWriterCodePage.h"

#include <iconv.h>

#include <cerrno>

namespace rtf {
namespace {

// Characters of the bytes 0x80 to 0x9F; 0 marks an unassigned byte.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       //
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

struct Charset {
    int number;
    const char* codePage;
};

// Tried from first to last, so the order decides the result when several code pages hold the same
// name.
constexpr Charset kCharsets[] = {
    {134, "CP936"},  {136, "CP950"},  {128, "CP932"},  {129, "CP949"},  {204, "CP1251"},
    {161, "CP1253"}, {238, "CP1250"}, {162, "CP1254"}, {186, "CP1257"}, {177, "CP1255"},
    {178, "CP1256"}, {222, "CP874"},  {163, "CP1258"},
};

bool Convert(const char* codePage, std::u16string_view name, std::string& out) {
    iconv_t cd = iconv_open(codePage, "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    // iconv is told UTF-16LE, so the low byte goes first whatever the host's byte order.
    std::string in;
    in.reserve(name.size() * 2);
    for (char16_t c : name) {
        in += static_cast<char>(c & 0xFF);
        in += static_cast<char>(c >> 8);
    }
    // Four output bytes for each UTF-16 unit plus 8 spare; the unused tail is cut off after the
    // conversion.
    out.assign(in.size() * 2 + 8, '\0');
    char* src = in.data();
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    const std::size_t result = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1) || srcLeft != 0 || result != 0) {
        return false;  // a character without a byte, or one converted only approximately
    }
    out.resize(out.size() - dstLeft);
    return true;
}

}  // namespace

// On failure out.charset is untouched, but out.bytes may hold leftovers of the last attempt, so
// use out only after true.
bool EncodeFontName(std::u16string_view name, EncodedFontName& out) {
    bool kana = false;
    bool hangul = false;
    for (char16_t c : name) {
        kana = kana || (c >= 0x3040 && c <= 0x30FF) || (c >= 0xFF66 && c <= 0xFF9F);
        hangul = hangul || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF);
    }
    // Number 0 switches an entry off. Kana or hangul decides before the general list, where an
    // earlier code page could also hold the name.
    const Charset preferred[] = {{kana ? 128 : 0, "CP932"}, {hangul ? 129 : 0, "CP949"}};
    for (const Charset& charset : preferred) {
        if (charset.number != 0 && Convert(charset.codePage, name, out.bytes)) {
            out.charset = charset.number;
            return true;
        }
    }
    for (const Charset& charset : kCharsets) {
        if (Convert(charset.codePage, name, out.bytes)) {
            out.charset = charset.number;
            return true;
        }
    }
    return false;
}

int UnicodeToCp1252(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        return unit;
    }
    if (unit < 0xA0) {
        return -1;
    }
    // Units here are 0x100 or above, so the 0 entries never match. U+20AC is at index 0 and gives
    // 0x80; U+0178 at index 31 gives 0x9F.
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == unit) {
            return 0x80 + i;
        }
    }
    return -1;
}

char16_t Cp1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        const char16_t c = kHigh[byte - 0x80];
        return c != 0 ? c : char16_t(byte);
    }
    return byte;
}

}  // namespace rtf
