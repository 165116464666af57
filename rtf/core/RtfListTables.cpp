// The document's list tables.
#include "rtf/core/RtfListTables.h"

#include <algorithm>

namespace rtf {

namespace {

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

ListStyle ListTables::StyleOf(int ls, int level) const {
    const auto it = m_overrides.find(ls);
    const int listId = it == m_overrides.end() ? 0 : it->second;
    for (const ListDef& def : m_lists) {
        if (def.id == listId)
            return def.levels[std::clamp(level, 0, 8)];
    }
    return ListStyle::Bullet;
}

void ListTables::BeginList() {
    m_lists.emplace_back();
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

void ListTables::BeginOverride() {
    m_overrideLs = 0;
    m_overrideListId = 0;
}

void ListTables::EndOverrideGroup() {
    if (m_overrideLs == 0)
        return;
    m_overrides[m_overrideLs] = m_overrideListId;
    m_overrideLs = 0;
    m_overrideListId = 0;
}

}  // namespace rtf
