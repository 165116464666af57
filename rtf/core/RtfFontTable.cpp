// The document's fonts, as its \fonttbl gives them.
#include "rtf/core/RtfFontTable.h"

#include <algorithm>

#include "base/Utf8.h"
#include "rtf/core/CodePage.h"

namespace rtf {

namespace {

// The characters of the Symbol font's bytes 0x20 to 0xFF (0: none).
constexpr char16_t kSymbolChars[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,  // 20
    0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,  // 40
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,  // 48
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,  // 50
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,  // 58
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,  // 60
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,  // 68
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,  // 70
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0000,  // 78
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 80
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 88
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 90
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 98
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,  // A0
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,  // A8
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,  // B0
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,  // B8
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,  // C0
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,  // C8
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,  // D0
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,  // D8
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,  // E0
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,  // E8
    0x0000, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,  // F0
    0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0x0000,  // F8
};

// True for the Symbol font's own name, without case.
bool EqualsSymbol(std::string_view name) {
    // Only the letters of name are folded below, so this has to stay in lower case.
    constexpr std::string_view kSymbol = "symbol";
    // The size test must come first: std::equal is given no end for kSymbol and would read past it
    // for a longer name.
    return name.size() == kSymbol.size() &&
           std::equal(name.begin(), name.end(), kSymbol.begin(), [](char a, char b) {
               // Adding 32 turns an ASCII capital into its small letter ('S' 83 to 's' 115); other
               // bytes are compared as they are.
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a + 32) : a) == b;
           });
}

}  // namespace

// The table starts at byte 0x20, so lower bytes are answered before the subtraction. Byte 0x61
// takes element 0x41 and gives U+03B1, the small alpha; 0xFF takes element 223, the last.
char32_t SymbolFontChar(unsigned char byte) {
    return byte < 0x20 ? 0 : kSymbolChars[byte - 0x20];
}

void AppendSymbolDecoded(std::string_view bytes, std::string& out) {
    // Each turn uses up at least one byte: a byte with a character is written alone, while
    // neighbours without one are gathered and decoded in one call. For 61 80 81 62 that is alpha,
    // one cp1252 run of two bytes, then beta.
    for (std::size_t i = 0; i < bytes.size();) {
        // The cast matters where char is signed: a byte from 0x80 up would otherwise reach the
        // lookup as a negative number.
        const char32_t c = SymbolFontChar(static_cast<unsigned char>(bytes[i]));
        if (c != 0) {
            base::AppendUtf8(out, c);
            ++i;
            continue;
        }
        // A run of bytes the font shows nothing Unicode has for.
        std::size_t end = i + 1;
        while (end < bytes.size() && SymbolFontChar(static_cast<unsigned char>(bytes[end])) == 0)
            ++end;
        AppendDecoded(1252, bytes.substr(i, end - i), out);
        i = end;
    }
}

void FontTable::SetDefaultFont(int number) {
    // The default font is part of the answer cached for font -1, so the cache is dropped.
    Changed();
    m_defaultFont = number;
}

void FontTable::SetDocumentCodePage(int codePage) {
    // Fonts without a code page of their own fall back on this one, and a cached answer may hold
    // the old value.
    Changed();
    m_codePage = codePage;
}

int FontTable::LookUpCodePage(int font) {
    const FontEntry* entry = Find(font < 0 ? m_defaultFont : font);
    // The key is the number as asked for, not the font it led to, so -1 keeps its own answer until
    // Changed() drops it.
    m_cachedFont = font;
    // The && binds tighter than the ?:, so this picks one of two tests. A name IsSymbolFontFamily
    // accepts must be "symbol" itself, and the charset is then not looked at; under another name,
    // charset 2 is enough. So a different symbol family with charset 2 does not get
    // kSymbolCodePage, as its glyphs are not those of kSymbolChars.
    if (entry && IsSymbolFontFamily(entry->name) ? EqualsSymbol(entry->name)
                                                 : entry && entry->charset == 2) {
        m_cachedCodePage = kSymbolCodePage;
    } else {
        // The entry's own code page comes first, then the document's, which also serves a font
        // number the table lacks.
        m_cachedCodePage = entry && entry->codePage != 0 ? entry->codePage : m_codePage;
    }
    return m_cachedCodePage;
}

// Wider than CodePageOf giving kSymbolCodePage: here charset 2 or a symbol family's name is
// enough, whichever the family. An unknown font is not a symbol font.
bool FontTable::IsSymbol(int font) const {
    const FontEntry* entry = Find(font < 0 ? m_defaultFont : font);
    return entry && (entry->charset == 2 || IsSymbolFontFamily(entry->name));
}

void FontTable::BeginEntry(int number) {
    Changed();
    // An entry may lack its ";", so a name still pending is stored under the old number before
    // m_entry moves on.
    if (m_entry >= 0 && !m_name.empty())
        EndEntry();
    m_entry = number;
    // Creates the entry, so the font can be found even if nothing more follows. A number used
    // before keeps its entry, with the values it had.
    m_fonts[number];
    m_name.clear();
}

// No Changed() here: the family plays no part in finding a code page.
void FontTable::SetFamily(FontFamily family) {
    if (m_entry >= 0)
        m_fonts[m_entry].family = family;
}

void FontTable::SetCharset(int charset) {
    if (m_entry < 0)
        return;
    Changed();
    FontEntry& entry = m_fonts[m_entry];
    entry.charset = charset;
    // This replaces a code page set earlier for the entry, just as SetCodePage replaces the one
    // derived here: the later word wins.
    entry.codePage = CodePageFromCharset(charset);
}

void FontTable::SetCodePage(int codePage) {
    // 0 in an entry means the document's code page, so a parameter of 0 or less is ignored and
    // what the charset gave stays.
    if (m_entry < 0 || codePage <= 0)
        return;
    Changed();
    m_fonts[m_entry].codePage = codePage;
}

void FontTable::Text(std::string_view text) {
    // A name may arrive in several calls, mixed with NameByte, and gathers in m_name as raw bytes.
    // The cast below keeps bytes from 0x80 up, which a signed char would show as negative and so
    // as control bytes.
    for (const char c : text) {
        if (c == ';') {
            if (m_entry >= 0)
                EndEntry();
            m_name.clear();
        } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
            m_name.push_back(c);
        }
    }
}

void FontTable::EndEntry() {
    Changed();
    FontEntry& entry = m_fonts[m_entry];
    // Names are written in the font's own code page.
    std::string name;
    // Decoding waits until the name ends because the charset or code page may be set after the
    // entry was begun.
    AppendDecoded(entry.codePage ? entry.codePage : m_codePage, m_name, name);
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    // Only spaces are trimmed, at both ends. " Arial " has first 1 and last 5, so substr(1, 5)
    // gives "Arial"; a name of nothing but spaces becomes empty.
    entry.name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    m_name.clear();
}

}  // namespace rtf
