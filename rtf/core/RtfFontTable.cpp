// The document's fonts, as its \fonttbl gives them.
#include "rtf/core/RtfFontTable.h"

#include "rtf/core/CodePage.h"

namespace rtf {

void FontTable::SetDefaultFont(int number) {
    Changed();
    m_defaultFont = number;
}

void FontTable::SetDocumentCodePage(int codePage) {
    Changed();
    m_codePage = codePage;
}

int FontTable::LookUpCodePage(int font) {
    const FontEntry* entry = Find(font < 0 ? m_defaultFont : font);
    m_cachedFont = font;
    m_cachedCodePage = entry && entry->codePage != 0 ? entry->codePage : m_codePage;
    return m_cachedCodePage;
}

bool FontTable::IsSymbol(int font) const {
    const FontEntry* entry = Find(font < 0 ? m_defaultFont : font);
    return entry && (entry->charset == 2 || IsSymbolFontFamily(entry->name));
}

void FontTable::BeginEntry(int number) {
    Changed();
    if (m_entry >= 0 && !m_name.empty())
        EndEntry();
    m_entry = number;
    m_fonts[number];
    m_name.clear();
}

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
    entry.codePage = CodePageFromCharset(charset);
}

void FontTable::SetCodePage(int codePage) {
    if (m_entry < 0 || codePage <= 0)
        return;
    Changed();
    m_fonts[m_entry].codePage = codePage;
}

void FontTable::Text(std::string_view text) {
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
    AppendDecoded(entry.codePage ? entry.codePage : m_codePage, m_name, name);
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    entry.name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    m_name.clear();
}

}  // namespace rtf
