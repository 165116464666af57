/*
 * Collects a shape's cells, its User and Property rows and its text element in one pass over the
 * children, then hashes the named ones into a table sized once. Insert and Find walk the same
 * probe sequence from the same hash, so they must change together. Names are not stored: a hash
 * match is confirmed by reading the name from the XML node, so the nodes must outlive the table
 * and keep their names.
 */
#include "host/core/CellTable.h"

#include <utility>

#include "host/core/SheetXml.h"

namespace host {

namespace {

using sheetxml::Is;

// The kind goes into the start value and is compared as well, so a cell and a row of the same name
// stay separate entries.
std::uint32_t Hash(CellTable::Kind kind, std::string_view key) {
    std::uint32_t h = 2166136261u ^ kind;
    for (char c : key) {
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return h;
}

std::string_view KeyOf(CellTable::Kind kind, pugi::xml_node n) {
    return kind == CellTable::Cell ? std::string_view(n.attribute("N").value())
                                   : sheetxml::RowName(n);
}

}  // namespace

CellTable::CellTable(pugi::xml_node shape) {
    std::vector<std::pair<Kind, pugi::xml_node>> entries;
    entries.reserve(64);
    bool haveUser = false;
    bool haveProp = false;
    for (pugi::xml_node c = shape.first_child(); c; c = c.next_sibling()) {
        const char* n = c.name();
        if (Is(n, "Cell")) {
            entries.emplace_back(Cell, c);
        } else if (Is(n, "Section")) {
            const char* sn = c.attribute("N").value();
            const bool user = Is(sn, "User");
            const bool prop = Is(sn, "Property");
            // Only the first section of each sort counts, even when it has no rows.
            if ((user && haveUser) || (prop && haveProp) || (!user && !prop)) {
                continue;
            }
            (user ? haveUser : haveProp) = true;
            for (pugi::xml_node r = c.child("Row"); r; r = r.next_sibling("Row")) {
                entries.emplace_back(user ? UserRow : PropRow, r);
            }
        } else if (Is(n, "Text")) {
            m_text = c;
        }
    }
    // At most half the slots are filled: 5 entries need 10, so the size goes from 8 to 16. The
    // free slots end the probe loops in Insert and Find, and a power of two lets the mask wrap the
    // index.
    std::size_t size = 8;
    while (size < entries.size() * 2) {
        size *= 2;
    }
    m_slots.resize(size);
    m_mask = size - 1;
    for (const auto& [kind, node] : entries) {
        Insert(kind, node);
    }
}

void CellTable::Insert(Kind kind, pugi::xml_node n) {
    const std::string_view key = KeyOf(kind, n);
    const std::uint32_t h = Hash(kind, key);
    for (std::size_t i = h & m_mask;; i = (i + 1) & m_mask) {
        Slot& s = m_slots[i];
        if (s.kind == Empty) {
            s = Slot{h, kind, n.internal_object()};
            return;
        }
        if (s.hash == h && s.kind == kind && KeyOf(kind, pugi::xml_node(s.node)) == key) {
            return;  // the first of equal names wins
        }
    }
}

pugi::xml_node CellTable::Find(Kind kind, std::string_view key) const {
    const std::uint32_t h = Hash(kind, key);
    for (std::size_t i = h & m_mask;; i = (i + 1) & m_mask) {
        const Slot& s = m_slots[i];
        if (s.kind == Empty) {
            return {};
        }
        if (s.hash == h && s.kind == kind && KeyOf(kind, pugi::xml_node(s.node)) == key) {
            return pugi::xml_node(s.node);
        }
    }
}

}  // namespace host
