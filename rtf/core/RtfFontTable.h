#pragma once

// The document's fonts: the entries of its \fonttbl, the default font and
// the document's code page they fall back on, and what code page the text
// in each font is written in.

#include <string>
#include <string_view>
#include <unordered_map>

#include "rtf/core/RtfFormats.h"

namespace rtf {

// The code page CodePageOf gives for text in the Symbol font: its bytes are
// glyphs whose Unicode characters SymbolFontChar gives (Greek letters,
// mathematical signs), not characters of a Windows code page.
inline constexpr int kSymbolCodePage = 42;

// The Unicode character a byte of the Symbol font shows; 0 for a byte that
// shows none or nothing Unicode has (the font's logo glyphs).
char32_t SymbolFontChar(unsigned char byte);
// Appends bytes of the Symbol font as the characters they show, as UTF-8;
// bytes without one are read as cp1252, as other text is.
void AppendSymbolDecoded(std::string_view bytes, std::string& out);

class FontTable {
  public:
    // The font with \f number, or nullptr.
    const FontEntry* Find(int number) const {
        const auto it = m_fonts.find(number);
        return it == m_fonts.end() ? nullptr : &it->second;
    }
    int DefaultFont() const { return m_defaultFont; }
    int DocumentCodePage() const { return m_codePage; }
    void SetDefaultFont(int number);
    void SetDocumentCodePage(int codePage);

    // The code page of text in a font (-1: the default font); kSymbolCodePage
    // for the Symbol font (by name, or \fcharset2 under a name no other
    // symbol font has).
    int CodePageOf(int font) {
        if (font == m_cachedFont)
            return m_cachedCodePage;
        return LookUpCodePage(font);
    }
    // True for a font whose bytes are glyph codes rather than text.
    bool IsSymbol(int font) const;

    // The words and text of the table. An entry starts with its \f; its
    // name ends at ";", at its next \f, or where its group ends. Words before
    // the first entry are ignored.
    void BeginEntry(int number);
    void SetFamily(FontFamily family);
    void SetCharset(int charset);
    void SetCodePage(int codePage);
    // Text of the table: ";" ends an entry's name; control bytes are no part
    // of one.
    void Text(std::string_view text);
    // A byte of a name as it stands (an escaped brace or backslash, \'hh).
    void NameByte(char c) { m_name.push_back(c); }
    // A group inside the table closes.
    void EndGroup() {
        if (m_entry >= 0 && !m_name.empty())
            EndEntry();
    }

  private:
    int LookUpCodePage(int font);
    void EndEntry();
    void Changed() { m_cachedFont = kNoFont; }

    std::unordered_map<int, FontEntry> m_fonts;
    int m_codePage = 1252;
    int m_defaultFont = 0;
    int m_entry = -1;    // the \f number of the entry being read
    std::string m_name;  // its name so far, in its code page
    // The code page of the last font asked for, until the table changes.
    static constexpr int kNoFont = -2147483647 - 1;
    int m_cachedFont = kNoFont;
    int m_cachedCodePage = 1252;
};

}  // namespace rtf
