// The document's list tables.
#include "rtf/core/RtfListTables.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "rtf/core/CodePage.h"

namespace rtf {

namespace {

// Collects the list definitions and overrides as the parser meets them, then gives the style and
// marker of a list paragraph. The reading calls fill the last entry of m_lists, or a pending key
// and list id that EndOverrideGroup ties together in m_overrides. Lookups go from an ls number
// through m_overrides to a list id, then to the first list with that id. NextMarker advances
// m_counts, so it must run once per list paragraph, in document order.
ListStyle StyleFromNfc(int nfc) {
    switch (nfc) {
        case 0:
            return ListStyle::Decimal;
        case 1:
            return ListStyle::UpperRoman;
        case 2:
            return ListStyle::LowerRoman;
        case 3:
            return ListStyle::UpperAlpha;
        case 4:
            return ListStyle::LowerAlpha;
        case 255:
            return ListStyle::None;
        default:
            // Ordinals, cardinals and the Asian numberings read as decimal; 23
            // and anything unknown as a bullet.
            return (nfc >= 5 && nfc <= 22) || (nfc >= 24 && nfc <= 47) ? ListStyle::Decimal
                                                                       : ListStyle::Bullet;
    }
}

}  // namespace

std::string ListNumberText(int n, ListStyle style) {
    if ((style == ListStyle::LowerRoman || style == ListStyle::UpperRoman) && n > 0 && n < 4000) {
        static constexpr std::pair<int, const char*> kRoman[] = {
            {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
            {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
        std::string text;
        // Works from the largest value down, so 900 must stand before 500: 1994 gives m, cm, xc,
        // iv.
        for (const auto& [value, digits] : kRoman) {
            for (; n >= value; n -= value)
                text += digits;
        }
        if (style == ListStyle::UpperRoman) {
            for (char& c : text)
                c = static_cast<char>(c - 'a' + 'A');
        }
        return text;
    }
    if ((style == ListStyle::LowerAlpha || style == ListStyle::UpperAlpha) && n > 0) {
        // a..z, then aa..zz, as the letters go round.
        const char first = style == ListStyle::LowerAlpha ? 'a' : 'A';
        // 28 gives two letters, each at offset 1: "bb".
        return std::string(static_cast<std::size_t>((n - 1) / 26 + 1),
                           static_cast<char>(first + (n - 1) % 26));
    }
    return std::to_string(n);
}

std::string ListTables::NextMarker(int ls, int level, ListStyle style) {
    level = std::clamp(level, 0, 8);
    std::array<int, 9>& counts = m_counts.try_emplace(ls, std::array<int, 9>{}).first->second;
    const int n = ++counts[static_cast<std::size_t>(level)];
    // At level 1, counts of 2, 3, 1 become 2, 4, 0. Bullets are counted too, before they return.
    std::fill(counts.begin() + level + 1, counts.end(), 0);
    if (style == ListStyle::Bullet)
        return "\xE2\x80\xA2\t";
    const ListDef* def = DefOf(ls);
    const std::string& text = def ? def->texts[level] : std::string();
    const std::size_t length = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
    // A text shorter than its length byte says falls back to the plain number; bytes beyond the
    // length are ignored.
    if (length == 0 || text.size() < 1 + length)
        return ListNumberText(n, style) + ".\t";
    // The level's text: its placeholders are the numbers of the levels they
    // name, each in that level's style (an upper level not met yet is at 1).
    std::string marker;
    std::string bytes;
    for (std::size_t i = 1; i <= length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // With counts 2 and 1 in decimal levels, the bytes 4, 0, '.', 1, '.' give "2.1.".
        if (c > 8) {
            bytes.push_back(static_cast<char>(c));
            continue;
        }
        AppendDecoded(1252, bytes, marker);
        bytes.clear();
        // The 1 is only shown, not stored, so that level's own first paragraph still counts as 1.
        marker += ListNumberText(std::max(counts[c], 1), def->levels[c]);
    }
    AppendDecoded(1252, bytes, marker);
    return marker + "\t";
}

const ListTables::ListDef* ListTables::DefOf(int ls) const {
    const auto it = m_overrides.find(ls);
    if (it == m_overrides.end())
        return nullptr;
    for (const ListDef& def : m_lists) {
        if (def.id == it->second)
            return &def;
    }
    return nullptr;
}

ListStyle ListTables::StyleOf(int ls, int level) const {
    const ListDef* def = DefOf(ls);
    return def ? def->levels[std::clamp(level, 0, 8)] : ListStyle::Bullet;
}

bool ListTables::Defines(int ls) const {
    return DefOf(ls) != nullptr;
}

void ListTables::BeginList() {
    m_lists.emplace_back();
    // BeginLevel raises this to 0 for the first level; until then, and past the ninth, numbering
    // and text are dropped.
    m_level = -1;
}

void ListTables::SetListId(int id) {
    if (!m_lists.empty())
        m_lists.back().id = id;
}

void ListTables::SetLevelNumbering(int nfc) {
    if (!m_lists.empty() && m_level >= 0 && m_level < 9)
        m_lists.back().levels[m_level] = StyleFromNfc(nfc);
}

void ListTables::AppendLevelText(std::string_view bytes) {
    // Appends because the text comes in pieces, hex bytes one at a time.
    if (!m_lists.empty() && m_level >= 0 && m_level < 9)
        m_lists.back().texts[m_level].append(bytes);
}

void ListTables::BeginOverride() {
    m_overrideLs = 0;
    m_overrideListId = 0;
}

void ListTables::EndOverrideGroup() {
    // Inner groups close here too: without a key yet, the list id read so far stays pending.
    if (m_overrideLs == 0)
        return;
    m_overrides[m_overrideLs] = m_overrideListId;
    // Cleared so that the enclosing group's close stores nothing again.
    m_overrideLs = 0;
    m_overrideListId = 0;
}

}  // namespace rtf
