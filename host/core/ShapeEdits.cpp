/*
 * Changes a shape's XML elements in place and records the changes in the undo journal, so that
 * they can be taken back. A public method checks its arguments, opens a JournalStep, edits, and
 * commits the step last. SetFormula gets its target from CellForWrite, which may in turn call
 * AddSection, as AddNamedRow does, so steps can nest. New elements are put into the DOM first and
 * then reported with Inserted, while attribute changes and removals go through the journal itself.
 * DeleteShapes also drops connections to the shapes that leave and has ShapeIndex walk the page
 * again before observers hear of it.
 */
#include "host/core/ShapeEdits.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/RuntimeError.h"
#include "host/core/CellFormula.h"
#include "host/core/CellTable.h"
#include "host/core/DrawingObserver.h"
#include "host/core/Page.h"
#include "host/core/ShapeIndex.h"
#include "host/core/ShapeNode.h"
#include "host/core/SheetXml.h"
#include "host/core/UndoJournal.h"
#include "hostapi/HostError.h"

namespace host {

namespace {

using base::RuntimeError;
using namespace sheetxml;
namespace HostError = hostapi::HostError;

// ShapeIndex keeps a node after its shape has left the page, so a caller can still hold a pointer
// to a deleted one; this stops an edit of its detached element.
void CheckLive(const ShapeNode& shape) {
    if (shape.IsDeleted()) {
        throw RuntimeError(HostError::ObjectDeleted, "The shape has been deleted.");
    }
}

// The shapes of `chosen` that no other chosen shape contains (a group takes
// its sub-shapes with it), live page shapes only, each once, in the given
// order. Linear in the shapes and the groups above them, whatever the depth.
std::vector<ShapeNode*> TopmostOf(const std::vector<ShapeNode*>& chosen) {
    // Tells in constant time whether a group met on the way up was itself chosen.
    const std::unordered_set<const ShapeNode*> isChosen(chosen.begin(), chosen.end());
    // Group -> "this group or one above it is chosen", filled as groups are met.
    std::unordered_map<const ShapeNode*, bool> takenWith;
    std::vector<const ShapeNode*> path;
    std::unordered_set<const ShapeNode*> seen;
    std::vector<ShapeNode*> out;
    for (ShapeNode* s : chosen) {
        // The null test has to come first, as the others dereference the pointer. Shapes without
        // an owner page, such as those of masters, are dropped here too.
        if (!s || s->IsDeleted() || !s->OwnerPage() || !seen.insert(s).second) {
            continue;
        }
        bool covered = false;
        path.clear();
        // Climbs until a group with a known answer, a chosen group or the top. Example: chosen G
        // holds H, which holds A and B, both chosen. A passes H, stops at G and is covered, which
        // notes H as taken; B then stops at H.
        for (const ShapeNode* g = s->Parent(); g; g = g->Parent()) {
            if (auto known = takenWith.find(g); known != takenWith.end()) {
                covered = known->second;
                break;
            }
            if (isChosen.count(g)) {
                covered = true;
                break;
            }
            path.push_back(g);
        }
        // The groups passed on the way share the answer, since none of them was chosen and the
        // climb ended above them all.
        for (const ShapeNode* g : path) {
            takenWith.emplace(g, covered);
        }
        if (!covered) {
            out.push_back(s);
        }
    }
    return out;
}

}  // namespace

// Keeps references only, so the three objects must outlive this one.
ShapeEdits::ShapeEdits(UndoJournal& journal, ShapeIndex& shapes, DrawingObserver& observers)
    : m_journal(journal), m_shapes(shapes), m_observers(observers) {}

// Returns the shape's own section of that name, whatever its index, without a step or a notice
// when it is already there. A section that only the master has does not count, because an edit
// needs an element on this shape.
pugi::xml_node ShapeEdits::AddSection(ShapeNode& shape, std::string_view sectionName) {
    CheckLive(shape);
    if (pugi::xml_node existing = shape.Section(sectionName, -1, true)) {
        return existing;
    }
    JournalStep step(m_journal, "Add Section");
    // After the shape's single cells, before Geometry, Text and sub-shapes.
    pugi::xml_node x = shape.Xml();
    pugi::xml_node after;
    // Ends at the first element that is neither a Cell nor a Trigger. With Cell, Cell, Section,
    // Text, the new section goes after the second Cell, ahead of the existing Section; with no
    // leading cells it becomes the first child.
    for (pugi::xml_node c = x.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && (Is(c.name(), "Cell") || Is(c.name(), "Trigger"))) {
            after = c;
        } else if (c.type() == pugi::node_element) {
            break;
        }
    }
    pugi::xml_node sec =
        after ? x.insert_child_after("Section", after) : x.prepend_child("Section");
    sec.append_attribute("N").set_value(std::string(sectionName).c_str());
    m_journal.Inserted(shape, sec);
    step.Commit();
    m_observers.ShapeChanged(shape);
    return sec;
}

pugi::xml_node ShapeEdits::AddNamedRow(ShapeNode& shape, std::string_view sectionName,
                                       std::string_view rowName) {
    CheckLive(shape);
    // A dot separates the parts of a cell name such as "User.JotNote1", so a row with a dot in its
    // name could not be addressed.
    if (rowName.empty() || rowName.find('.') != std::string_view::npos) {
        throw RuntimeError(HostError::BadArgument,
                           "Invalid row name '" + std::string(rowName) + "'.");
    }
    JournalStep step(m_journal, "Add Row");
    pugi::xml_node sec = AddSection(shape, sectionName);
    // Looks at the shape's own rows only, so a row of the same name on the master does not stop a
    // local one from being added.
    for (pugi::xml_node r = sec.child("Row"); r; r = r.next_sibling("Row")) {
        if (RowName(r) == rowName) {
            // Without its Del mark the row is back with the cells it still holds; the default
            // cells below are not added.
            if (IsDeletedRow(r)) {
                m_journal.SetAttribute(shape, r, "Del", std::nullopt);
                step.Commit();
                return r;
            }
            throw RuntimeError(
                HostError::BadArgument,
                "Shape " + shape.Name() + " already has a row named " + std::string(rowName) + ".");
        }
    }
    pugi::xml_node row = sec.append_child("Row");
    row.append_attribute("N").set_value(std::string(rowName).c_str());
    // A User row starts with the value 0 and an empty prompt. FormulaView answers "No Formula"
    // with an empty view, not with those words.
    if (sectionName == "User") {
        pugi::xml_node v = row.append_child("Cell");
        v.append_attribute("N").set_value("Value");
        v.append_attribute("V").set_value("0");
        pugi::xml_node p = row.append_child("Cell");
        p.append_attribute("N").set_value("Prompt");
        p.append_attribute("V").set_value("");
        p.append_attribute("F").set_value("No Formula");
    }
    // Reported once the row has its name and cells, so they need no entries of their own.
    m_journal.Inserted(shape, row);
    step.Commit();
    m_observers.ShapeChanged(shape);
    return row;
}

// Opens no step itself: the caller must have one open, and must fill in the new cell, which gets
// nothing but its name here.
pugi::xml_node ShapeEdits::CellForWrite(ShapeNode& shape, std::string_view name) {
    const CellName cn = ParseCellName(name);
    if (!cn.valid) {
        throw RuntimeError(HostError::NoSuchCell, "Unknown cell name " + std::string(name) + ".");
    }
    const int state = shape.LocalState(name);
    if (state == 2) {
        throw RuntimeError(HostError::NoSuchCell, "Shape " + shape.Name() + ": the row of " +
                                                      std::string(name) + " is deleted.");
    }
    // For a cell in a section, state 1 says only that the row is there and not deleted. The cell
    // can still be missing, and is then added to that row below, without asking the master.
    if (state == 1) {
        const CellTable& cells = shape.Cells();
        pugi::xml_node local = cn.section.empty()
                                   ? cells.Find(CellTable::Cell, cn.cell)
                                   : ChildCell(cells.Row(cn.section, cn.row), cn.cell);
        if (local) {
            return local;
        }
    }
    if (state == 0 && !shape.HasCell(name, false)) {
        throw RuntimeError(HostError::NoSuchCell,
                           "Shape " + shape.Name() + ": no cell named " + std::string(name) + ".");
    }
    // The cell exists (inherited, or its row is local without it): make it local.
    pugi::xml_node parent = shape.Xml();
    if (!cn.section.empty()) {
        if (pugi::xml_node row = shape.Cells().Row(cn.section, cn.row)) {
            parent = row;
        } else {
            // The new row holds just its name and the one cell to be written. Its other cells
            // still come from the master, because Locate goes on to the master when a local row
            // lacks a cell.
            pugi::xml_node sec = AddSection(shape, cn.section);
            parent = sec.append_child("Row");
            parent.append_attribute("N").set_value(std::string(cn.row).c_str());
            m_journal.Inserted(shape, parent);
        }
    }
    pugi::xml_node cell;
    // Keeps the shape's single cells together ahead of its sections; AddSection relies on that
    // when it looks for its place.
    if (cn.section.empty()) {
        pugi::xml_node lastCell;
        for (pugi::xml_node c = parent.child("Cell"); c; c = c.next_sibling("Cell")) {
            lastCell = c;
        }
        cell =
            lastCell ? parent.insert_child_after("Cell", lastCell) : parent.prepend_child("Cell");
    } else {
        // Value goes first in its row, the order AddNamedRow uses as well.
        cell = cn.cell == "Value" ? parent.prepend_child("Cell") : parent.append_child("Cell");
    }
    cell.append_attribute("N").set_value(std::string(cn.cell).c_str());
    m_journal.Inserted(shape, cell);
    return cell;
}

// Stores the formula in one of three forms. A quoted "abc" becomes V=abc with U=STR and no F; an
// empty one becomes an empty V with "No Formula"; anything else goes into F as it is.
void ShapeEdits::SetFormula(ShapeNode& shape, std::string_view cellName,
                            const std::string& formula) {
    CheckLive(shape);
    // Tested before the step opens, so refused text leaves the shape untouched.
    if (!IsStorableText(formula)) {
        throw RuntimeError(HostError::BadArgument,
                           "The text holds characters a drawing cannot store (control "
                           "characters or invalid UTF-8).");
    }
    JournalStep step(m_journal, "Edit Cell");
    pugi::xml_node cell = CellForWrite(shape, cellName);
    if (std::optional<std::string> text = UnquoteFormula(formula)) {
        // A text-valued cell's element text gives way to V.
        for (pugi::xml_node c = cell.first_child(); c;) {
            // Taken before the removal, which unlinks the node from its siblings.
            pugi::xml_node next = c.next_sibling();
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
                m_journal.Remove(shape, c);
            }
            c = next;
        }
        m_journal.SetAttribute(shape, cell, "V", std::move(*text));
        m_journal.SetAttribute(shape, cell, "U", std::string("STR"));
        // With F gone, FormulaView builds the formula from V and quotes it because of U.
        m_journal.SetAttribute(shape, cell, "F", std::nullopt);
    } else if (formula.empty()) {
        m_journal.SetAttribute(shape, cell, "V", std::string());
        m_journal.SetAttribute(shape, cell, "U", std::nullopt);
        m_journal.SetAttribute(shape, cell, "F", std::string("No Formula"));
    } else {
        // A literal such as 5 is its own result, so V and F both become 5. For Width*2 nothing is
        // calculated here, and V keeps its earlier value.
        if (IsNumberLiteral(formula)) {
            m_journal.SetAttribute(shape, cell, "V", formula);
        }
        // The cell no longer holds plain text. A unit other than STR stays.
        if (Is(cell.attribute("U").value(), "STR")) {
            m_journal.SetAttribute(shape, cell, "U", std::nullopt);
        }
        m_journal.SetAttribute(shape, cell, "F", formula);
    }
    step.Commit();
    m_observers.ShapeChanged(shape);
}

void ShapeEdits::Rename(ShapeNode& shape, const std::string& name) {
    CheckLive(shape);
    if (name.empty()) {
        throw RuntimeError(HostError::BadArgument, "A shape name cannot be empty.");
    }
    m_journal.CloseImplicitStep();
    JournalStep step(m_journal, "Rename");
    pugi::xml_node x = shape.Xml();
    const pugi::xml_attribute oldName = x.attribute("Name");
    const pugi::xml_attribute oldU = x.attribute("NameU");
    // NameU changes too when it is missing or equal to the old Name: Box/Box becomes New/New, but
    // Kasten with NameU Box keeps Box. Decided before any write, because the handles read the live
    // attributes.
    const bool followU = !oldU || (oldName && Is(oldU.value(), oldName.value()));
    if (followU) {
        m_journal.SetAttribute(shape, x, "NameU", name);
        m_journal.SetAttribute(shape, x, "IsCustomNameU", std::string("1"));
    }
    m_journal.SetAttribute(shape, x, "Name", name);
    m_journal.SetAttribute(shape, x, "IsCustomName", std::string("1"));
    step.Commit();
    m_observers.ShapeChanged(shape);
}

void ShapeEdits::DeleteShapes(const std::vector<ShapeNode*>& shapes) {
    const std::vector<ShapeNode*> roots = TopmostOf(shapes);
    if (roots.empty()) {
        return;
    }
    m_journal.CloseImplicitStep();
    JournalStep step(m_journal, "Delete");
    // Each page once, with the IDs of the shapes that leave it.
    std::vector<std::pair<Page*, std::unordered_set<std::int32_t>>> pages;
    for (ShapeNode* s : roots) {
        Page* page = s->OwnerPage();
        auto entry = std::find_if(pages.begin(), pages.end(),
                                  [page](const auto& p) { return p.first == page; });
        if (entry == pages.end()) {
            entry = pages.insert(pages.end(), {page, {}});
        }
        // Collects the IDs of the whole subtree, since a connection can end at a sub-shape.
        // Deleting group 5 with shapes 6 and 7 gives 5, 6 and 7, so a Connect to 7 goes as well.
        std::vector<const ShapeNode*> stack{s};
        while (!stack.empty()) {
            const ShapeNode* n = stack.back();
            stack.pop_back();
            entry->second.insert(n->Id());
            stack.insert(stack.end(), n->Children().begin(), n->Children().end());
        }
        m_journal.Remove(*page, s->Xml());
    }
    for (auto& [page, ids] : pages) {
        // Connections to or from the deleted shapes go with them.
        pugi::xml_node connects = page->Contents().child("Connects");
        for (pugi::xml_node c = connects.child("Connect"); c;) {
            pugi::xml_node next = c.next_sibling("Connect");
            if (ids.count(ToInt(c.attribute("FromSheet").value(), -1)) ||
                ids.count(ToInt(c.attribute("ToSheet").value(), -1))) {
                m_journal.Remove(*page, c);
            }
            c = next;
        }
        // Has to follow the removal: the walk marks as deleted the shapes it no longer meets,
        // sub-shapes included.
        m_shapes.IndexPage(*page);
    }
    step.Commit();
    // Told only after the commit and once the last page is indexed, so an observer finds the pages
    // in their final state.
    for (auto& [page, ids] : pages) {
        m_observers.PageShapesChanged(*page);
    }
}

}  // namespace host
