// The document's colour table.
#include "rtf/core/RtfColorTable.h"

#include <algorithm>
#include <cstdint>

namespace rtf {

void ColorTable::SetPart(int part, int value) {
    const auto v = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    if (part == 0)
        m_color.red = v;
    if (part == 1)
        m_color.green = v;
    if (part == 2)
        m_color.blue = v;
    // Any part makes the entry explicit, so \red0\green0\blue0 is black and not the automatic
    // colour.
    m_color.automatic = false;
    m_hasValue = true;
}

void ColorTable::Text(std::string_view text) {
    for (const char c : text) {
        if (c == ';')
            EndEntry();
    }
}

// Each ";" clears m_hasValue through EndEntry, so a table whose last entry has its ";" gains no
// extra one here.
void ColorTable::EndGroup() {
    if (m_hasValue)
        EndEntry();
}

void ColorTable::EndEntry() {
    m_colors.push_back(m_color);
    m_color = Color{};
    m_hasValue = false;
}

}  // namespace rtf
