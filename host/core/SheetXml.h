#pragma once

// How shapes, rows and cells are stored in the XML of a drawing, and the
// names the model addresses them by. Shared by the index, the edits and the
// clipboard of the drawing model; not part of its public interface.

#include <cstdint>
#include <string_view>

#include <pugixml.hpp>

namespace host::sheetxml {

inline bool Is(const char* a, std::string_view b) {
    return std::string_view(a) == b;
}

// The integer an attribute holds; `fallback` when it holds none.
std::int32_t ToInt(const char* s, std::int32_t fallback);

// The name of a row: N, or LocalName as some writers store it.
std::string_view RowName(pugi::xml_node row);

// A row with Del='1' hides the master's row of that name.
inline bool IsDeletedRow(pugi::xml_node row) {
    return Is(row.attribute("Del").value(), "1");
}

// The <Cell N='name'> child of a shape, row or sheet; null when none.
pugi::xml_node ChildCell(pugi::xml_node parent, std::string_view name);

// A cell name split into its parts: "PinX" (a single cell), "User.Row"
// (the row's Value cell), "User.Row.Prompt", "Prop.Row.Label". `valid` is
// false for a prefix other than User and Prop, or an empty part.
struct CellName {
    std::string_view section;  // "User", "Property"; empty for a single cell
    std::string_view row;
    std::string_view cell;
    bool valid = false;
};
CellName ParseCellName(std::string_view name);

}  // namespace host::sheetxml
