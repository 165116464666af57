// The texts around the numbers of \pn lists.
#include "rtf/core/RtfPnTexts.h"

#include "rtf/core/CodePage.h"
#include "rtf/core/RtfFontTable.h"

namespace rtf {

void PnTexts::EndText(int codePage) {
    std::string text;
    if (codePage == kSymbolCodePage) {
        AppendSymbolDecoded(m_bytes, text);
    } else {
        AppendDecoded(codePage, m_bytes, text);
    }
    (m_after ? m_suffix : m_prefix) = std::move(text);
    m_bytes.clear();
}

int PnTexts::EndList() {
    // The index is taken before the pair is appended: the first pair gets 1, a repeated one its
    // earlier index, and 0 stays free.
    const auto [it, added] =
        m_index.try_emplace(std::pair(m_prefix, m_suffix), static_cast<int>(m_affixes.size()) + 1);
    if (added)
        m_affixes.emplace_back(m_prefix, m_suffix);
    // Otherwise a list that gives only one text would inherit the other.
    m_prefix.clear();
    m_suffix.clear();
    return it->second;
}

}  // namespace rtf
