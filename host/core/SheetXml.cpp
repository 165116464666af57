/*
 * Reads names and numbers out of a drawing's XML and splits the cell names callers ask for into
 * section, row and cell. The results are mostly views into the document or the caller's string, so
 * they must not outlive either. Bad input gives a fallback, a null node or `valid` left false.
 */
#include "host/core/SheetXml.h"

#include <charconv>
#include <cstring>

namespace host::sheetxml {

std::int32_t ToInt(const char* s, std::int32_t fallback) {
    std::int32_t v = fallback;
    const char* end = s + std::strlen(s);
    const auto r = std::from_chars(s, end, v);
    // Text after the number is ignored, so "12abc" gives 12; an empty, non-numeric or out-of-range
    // value gives the fallback.
    return (r.ec == std::errc() && r.ptr != s) ? v : fallback;
}

std::string_view RowName(pugi::xml_node row) {
    if (pugi::xml_attribute n = row.attribute("N")) {
        return n.value();
    }
    return row.attribute("LocalName").value();
}

pugi::xml_node ChildCell(pugi::xml_node parent, std::string_view name) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && Is(c.name(), "Cell") &&
            Is(c.attribute("N").value(), name)) {
            return c;
        }
    }
    return {};
}

namespace {
// "User" -> "User", "Prop" -> "Property"; empty for names this model does not address.
std::string_view SectionOfPrefix(std::string_view prefix) {
    if (prefix == "User") {
        return "User";
    }
    if (prefix == "Prop") {
        return "Property";
    }
    return {};
}
}  // namespace

CellName ParseCellName(std::string_view name) {
    CellName out;
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        out.cell = name;
        out.valid = !name.empty();
        return out;
    }
    out.section = SectionOfPrefix(name.substr(0, dot));
    if (out.section.empty()) {
        return out;
    }
    std::string_view rest = name.substr(dot + 1);
    const std::size_t dot2 = rest.find('.');
    out.row = rest.substr(0, dot2);
    // Only the first two dots split, so "User.A.B.C" gives row "A" and cell "B.C", while "User.A."
    // leaves the cell empty and is invalid.
    out.cell = dot2 == std::string_view::npos ? std::string_view("Value") : rest.substr(dot2 + 1);
    out.valid = !out.row.empty() && !out.cell.empty();
    return out;
}

}  // namespace host::sheetxml
