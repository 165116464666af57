/*
 * Answers questions about one shape from its own XML element, and turns to the matching shape of
 * its master for what the element lacks. Locate decides which element stands for a cell, and
 * FindCell and FormulaView build on it; LocalState and HasCell tell only whether the cell is
 * there. The cell table and the link to the master shape are filled in on first use, inside const
 * methods. Threads that read the same shape therefore need PrepareSharedReading to have run first.
 */
#include "host/core/ShapeNode.h"

#include "base/RuntimeError.h"
#include "host/core/CellFormula.h"
#include "host/core/CellTable.h"
#include "host/core/Drawing.h"
#include "host/core/SheetXml.h"
#include "hostapi/HostError.h"

namespace host {

namespace {

using base::RuntimeError;
using namespace sheetxml;
namespace HostError = hostapi::HostError;

// The cell may be a null node, when a row exists but lacks the cell; the data then has neither
// value nor formula. hasV and hasF tell a missing attribute from an empty one.
CellData MakeData(pugi::xml_node cell, bool inherited) {
    CellData d;
    d.node = cell;
    d.inherited = inherited;
    if (!cell) {
        return d;
    }
    if (pugi::xml_attribute v = cell.attribute("V")) {
        d.v = v.value();
        d.hasV = true;
    }
    d.u = cell.attribute("U").value();
    if (pugi::xml_attribute f = cell.attribute("F")) {
        d.f = f.value();
        d.hasF = true;
    }
    return d;
}

// The text of a text-valued cell, kept as element content: a view of its one
// piece, or the pieces joined in `scratch`.
const char* ElementText(pugi::xml_node cell, std::string& scratch) {
    const char* first = "";
    int pieces = 0;
    for (pugi::xml_node c = cell.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            if (pieces++ == 0) {
                first = c.value();
            } else {
                // The first piece is copied only when a second turns up. For "ab", "cd", "ef",
                // scratch becomes "ab", then "abcd", then "abcdef". The result may point into
                // scratch, which must outlive its use.
                if (pieces == 2) {
                    scratch.assign(first);
                }
                scratch += c.value();
            }
        }
    }
    return pieces > 1 ? scratch.c_str() : first;
}

}  // namespace

// An empty V still counts as the value; element text is read only when the attribute is missing.
std::string CellData::Value() const {
    if (hasV) {
        return std::string(v);
    }
    std::string scratch;
    return ElementText(node, scratch);
}

// Defined here, where CellTable is a complete type, because m_cells owns one.
ShapeNode::ShapeNode() = default;
ShapeNode::~ShapeNode() = default;

// An attribute that is present but empty still wins. With neither name, a shape with ID 12 is
// called "Sheet.12"; the master is not asked.
std::string ShapeNode::Name() const {
    if (pugi::xml_attribute a = m_xml.attribute("Name")) {
        return a.value();
    }
    if (pugi::xml_attribute a = m_xml.attribute("NameU")) {
        return a.value();
    }
    return "Sheet." + std::to_string(m_id);
}

std::string ShapeNode::NameU() const {
    if (pugi::xml_attribute a = m_xml.attribute("NameU")) {
        return a.value();
    }
    if (pugi::xml_attribute a = m_xml.attribute("Name")) {
        return a.value();
    }
    return "Sheet." + std::to_string(m_id);
}

std::string ShapeNode::Type() const {
    // A missing attribute reads as an empty string, so missing and empty both give "Shape".
    const char* t = m_xml.attribute("Type").value();
    return *t ? t : "Shape";
}

std::int32_t ShapeNode::MasterShapeId() const {
    return ToInt(m_xml.attribute("MasterShape").value(), -1);
}

const ShapeNode* ShapeNode::Inherited() const {
    if (m_inheritedResolved) {
        return m_inherited;
    }
    // Set before the lookups, so that the early exits are remembered as well.
    m_inheritedResolved = true;
    // A master's own shape inherits from nothing, which keeps the chain to a single step.
    if (m_isMasterShape) {
        return nullptr;
    }
    const std::int32_t master = MasterId();
    if (master < 0) {
        return nullptr;
    }
    const std::int32_t masterShape = MasterShapeId();
    // A sub-shape takes its master ID from its group. In a group of master 4, MasterShape 6 leads
    // to shape 6 of master 4; without MasterShape, only a shape with its own Master attribute gets
    // the top shape, and a plain sub-shape inherits nothing.
    if (masterShape >= 0) {
        m_inherited = m_drawing->MasterShape(master, masterShape);
    } else if (m_xml.attribute("Master")) {
        m_inherited = m_drawing->MasterTopShape(master);
    }
    return m_inherited;
}

// Usually built ahead by ShapeIndex::BuildCellTables; if that ran out of memory, the table is
// built here at the first lookup.
const CellTable& ShapeNode::Cells() const {
    if (!m_cells) {
        m_cells = std::make_unique<CellTable>(m_xml);
    }
    return *m_cells;
}

// Resolves the link and builds the table for this shape and the one it inherits from, so later
// lookups find both caches filled and write nothing.
void ShapeNode::PrepareSharedReading() const {
    for (const ShapeNode* s = this; s != nullptr; s = s->Inherited()) {
        s->Cells();
    }
}

// Ends the life of any reference Cells() gave out. The next lookup reads the element again; the
// link to the master shape is kept.
void ShapeNode::ForgetCells() const {
    m_cells.reset();
}

// Gives no place for an unknown name, a deleted row or a cell found nowhere. A place with a null
// node means that the row is local but the cell was found neither there nor on the master.
std::optional<ShapeNode::CellPlace> ShapeNode::Locate(std::string_view name, bool localOnly) const {
    const CellName cn = ParseCellName(name);
    if (!cn.valid) {
        return std::nullopt;
    }
    const CellTable& cells = Cells();
    std::optional<CellPlace> local;
    if (cn.section.empty()) {
        if (pugi::xml_node c = cells.Find(CellTable::Cell, cn.cell)) {
            local = CellPlace{c, false};
        }
    } else if (pugi::xml_node row = cells.Row(cn.section, cn.row)) {
        // Stops here, so that the master's row of the same name does not show through.
        if (IsDeletedRow(row)) {
            return std::nullopt;  // a row deleted on the instance
        }
        local = CellPlace{ChildCell(row, cn.cell), false};
    }
    // If the local row User.A holds only Prompt, a request for its Value goes on to the master,
    // unless only local cells are wanted.
    if (local && (local->node || localOnly)) {
        return local;
    }
    if (localOnly) {
        return std::nullopt;
    }
    // A local row without the cell, or no local cell at all: the master decides.
    if (const ShapeNode* master = Inherited()) {
        if (std::optional<CellPlace> up = master->Locate(name, false)) {
            up->inherited = true;
            return up;
        }
    }
    return local;
}

// Returns 0 when the shape has nothing of its own for the name or the name is invalid, 1 when its
// cell or a live row is there, and 2 when its row is deleted. A live row gives 1 even if it lacks
// the cell.
int ShapeNode::LocalState(std::string_view name) const {
    const CellName cn = ParseCellName(name);
    if (!cn.valid) {
        return 0;
    }
    const CellTable& cells = Cells();
    if (cn.section.empty()) {
        return cells.Find(CellTable::Cell, cn.cell) ? 1 : 0;
    }
    pugi::xml_node row = cells.Row(cn.section, cn.row);
    if (!row) {
        return 0;
    }
    return IsDeletedRow(row) ? 2 : 1;
}

bool ShapeNode::HasCell(std::string_view name, bool localOnly) const {
    const int state = LocalState(name);
    // State 2 ends the search with false: a row deleted here is gone, even if the master has it.
    if (state != 0 || localOnly) {
        return state == 1;
    }
    const ShapeNode* master = Inherited();
    return master && master->HasCell(name, false);
}

std::optional<CellData> ShapeNode::FindCell(std::string_view name, bool localOnly) const {
    const std::optional<CellPlace> place = Locate(name, localOnly);
    if (!place) {
        return std::nullopt;
    }
    return MakeData(place->node, place->inherited);
}

std::string ShapeNode::Formula(std::string_view name) const {
    std::string scratch;
    const std::optional<hostapi::FormulaView> view = FormulaView(name, scratch);
    if (!view) {
        throw RuntimeError(HostError::NoSuchCell,
                           "Shape " + Name() + ": no cell named " + std::string(name));
    }
    // A text value abc comes back in quotes, the form SetFormula turns into a text value again.
    return view->quotedValue ? QuoteFormula(view->text) : std::string(view->text);
}

// The text may point into the document or into scratch, so it holds only while both stay
// unchanged.
std::optional<hostapi::FormulaView> ShapeNode::FormulaView(std::string_view name,
                                                           std::string& scratch) const {
    const std::optional<CellPlace> place = Locate(name, false);
    if (!place) {
        return std::nullopt;
    }
    const pugi::xml_node cell = place->node;
    if (pugi::xml_attribute f = cell.attribute("F")) {
        const char* formula = f.value();
        // "Inh" on the shape's own cell means the master's formula. When the master has no such
        // cell, the local value below is used instead.
        if (Is(formula, "Inh")) {
            const ShapeNode* master = Inherited();
            if (!place->inherited && master && master->Locate(name, false)) {
                return master->FormulaView(name, scratch);
            }
        } else if (Is(formula, "No Formula")) {
            return hostapi::FormulaView{};
        } else {
            return hostapi::FormulaView{formula, false};
        }
    }
    // A string value's formula is the value quoted; any other value is its own formula.
    const bool quoted = Is(cell.attribute("U").value(), "STR");
    if (pugi::xml_attribute v = cell.attribute("V")) {
        return hostapi::FormulaView{v.value(), quoted};
    }
    // A null cell ends up here too and gives an empty, unquoted text.
    return hostapi::FormulaView{ElementText(cell, scratch), quoted};
}

// A negative ix takes the first section of that name, and a section without IX counts as 0. A
// local match is returned alone, without the master's rows, so callers must look those up
// themselves.
pugi::xml_node ShapeNode::Section(std::string_view name, std::int32_t ix, bool localOnly) const {
    for (pugi::xml_node c = m_xml.child("Section"); c; c = c.next_sibling("Section")) {
        if (Is(c.attribute("N").value(), name) &&
            (ix < 0 || ToInt(c.attribute("IX").value(), 0) == ix)) {
            return c;
        }
    }
    if (!localOnly) {
        if (const ShapeNode* master = Inherited()) {
            return master->Section(name, ix, false);
        }
    }
    return {};
}

std::vector<pugi::xml_node> ShapeNode::LocalSections() const {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node c = m_xml.child("Section"); c; c = c.next_sibling("Section")) {
        out.push_back(c);
    }
    return out;
}

// A text element on the shape replaces the master's entirely, even when it is empty.
pugi::xml_node ShapeNode::TextElement(bool localOnly) const {
    if (pugi::xml_node t = Cells().Text()) {
        return t;
    }
    if (!localOnly) {
        if (const ShapeNode* master = Inherited()) {
            return master->TextElement(false);
        }
    }
    return {};
}

}  // namespace host
