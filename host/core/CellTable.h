#pragma once

// A shape's own cells and named rows by name, built on first lookup: one
// open-addressing table per shape (one allocation), keys compared against
// the DOM only on a hash match. Internal to the drawing model.

#include <cstdint>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace host {

class CellTable {
  public:
    enum Kind : std::uint8_t { Empty, Cell, UserRow, PropRow };

    // Indexes the direct children of a <Shape>: its single cells, the rows
    // of its first User and first Property section, and its <Text>.
    explicit CellTable(pugi::xml_node shape);

    // The first element of that kind and name; null when none.
    pugi::xml_node Find(Kind kind, std::string_view key) const;
    // A row of "User" or "Property" by name; null when none.
    pugi::xml_node Row(std::string_view section, std::string_view row) const {
        return Find(section == "User" ? UserRow : PropRow, row);
    }
    // The shape's <Text>; null when none.
    pugi::xml_node Text() const { return m_text; }

  private:
    struct Slot {
        std::uint32_t hash = 0;
        Kind kind = Empty;
        pugi::xml_node_struct* node = nullptr;
    };
    void Insert(Kind kind, pugi::xml_node n);

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    pugi::xml_node m_text;
};

}  // namespace host
