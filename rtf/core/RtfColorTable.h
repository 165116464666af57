#pragma once

// The document's \colortbl: entries end at ";", an empty one stands for the
// automatic colour.

#include <cstddef>
#include <string_view>
#include <vector>

#include "rtf/core/RtfFormats.h"

namespace rtf {

class ColorTable {
  public:
    // The entry at index, or nullptr when index is outside the table.
    const Color* At(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= m_colors.size())
            return nullptr;
        return &m_colors[static_cast<std::size_t>(index)];
    }

    // \red, \green, \blue (part 0, 1, 2) of the entry being read, clamped to
    // 0..255.
    void SetPart(int part, int value);
    // Text of the table: each ";" ends an entry.
    void Text(std::string_view text);
    // A group inside the table closes: a last entry without its ";" ends.
    void EndGroup();

  private:
    void EndEntry();

    std::vector<Color> m_colors;
    Color m_color;  // the entry being read
    bool m_hasValue = false;
};

}  // namespace rtf
