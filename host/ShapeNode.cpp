/*
 * Answers questions about one shape's XML, such as its names, cells, formulas, sections and text,
 * and falls back to the master shape it inherits from. A cell lookup first goes through the
 * shape's own CellTable, built on first use, and then recurses into the shape that Inherited()
 * gives. A row marked deleted on the shape stops that recursion. Both the table and the resolved
 * master are cached, so code that adds, removes or renames cells in the XML must call ForgetCells
 * before the next lookup.
 */
#include "host/ShapeNode.h"

#include "base/RuntimeError.h"
#include "host/CellFormula.h"
#include "host/CellTable.h"
#include "host/Drawing.h"
#include "host/SheetXml.h"
#include "hostapi/HostError.h"

namespace host {

namespace {

using base::RuntimeError;
using namespace sheetxml;
namespace HostError = hostapi::HostError;

// hasV and hasF record that the attribute exists, so an empty V is still a value, while a missing
// V sends ValueView to the element's text.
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

}  // namespace

std::string CellData::Value() const {
    std::string scratch;
    return std::string(ValueView(scratch));
}

std::string_view CellData::ValueView(std::string& scratch) const {
    if (hasV) {
        return v;
    }
    // A text-valued cell keeps its text as element content, mostly in one piece.
    std::string_view first;
    // With the pieces "ab" and "cd", first is "ab"; the second piece copies it to scratch and
    // appends, giving "abcd". A single piece is returned without a copy. Joined text lives in
    // scratch, so the caller must keep scratch alive and unchanged while it uses the view.
    int pieces = 0;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            if (pieces++ == 0) {
                first = c.value();
            } else {
                if (pieces == 2) {
                    scratch.assign(first);
                }
                scratch += c.value();
            }
        }
    }
    return pieces > 1 ? std::string_view(scratch) : first;
}

ShapeNode::ShapeNode() = default;
ShapeNode::~ShapeNode() = default;

std::string ShapeNode::Name() const {
    if (pugi::xml_attribute a = m_xml.attribute("Name")) {
        return a.value();
    }
    if (pugi::xml_attribute a = m_xml.attribute("NameU")) {
        return a.value();
    }
    // A shape with neither attribute and the ID 5 is called "Sheet.5".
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
    // Set before the early returns, so that having no master is remembered too and the search runs
    // once.
    m_inheritedResolved = true;
    if (m_isMasterShape) {
        return nullptr;
    }
    const std::int32_t master = MasterId();
    if (master < 0) {
        return nullptr;
    }
    const std::int32_t masterShape = MasterShapeId();
    // A MasterShape number picks that shape of the master. Without one, only a shape that carries
    // the Master attribute itself takes the master's top shape; a shape with neither inherits
    // nothing, even when MasterId() finds a master.
    if (masterShape >= 0) {
        m_inherited = m_drawing->MasterShape(master, masterShape);
    } else if (m_xml.attribute("Master")) {
        m_inherited = m_drawing->MasterTopShape(master);
    }
    return m_inherited;
}

const CellTable& ShapeNode::Cells() const {
    if (!m_cells) {
        m_cells = std::make_unique<CellTable>(m_xml);
    }
    return *m_cells;
}

// The table holds node pointers and hashes of the names as they were when it was built; dropping
// it makes the next Cells() call index the XML afresh.
void ShapeNode::ForgetCells() const {
    m_cells.reset();
}

std::optional<CellData> ShapeNode::FindLocal(std::string_view name) const {
    const CellName cn = ParseCellName(name);
    if (!cn.valid) {
        return std::nullopt;
    }
    const CellTable& cells = Cells();
    if (cn.section.empty()) {
        pugi::xml_node c = cells.Find(CellTable::Cell, cn.cell);
        if (!c) {
            return std::nullopt;
        }
        return MakeData(c, false);
    }
    pugi::xml_node row = cells.Row(cn.section, cn.row);
    if (!row) {
        return std::nullopt;
    }
    // A row that lacks the cell still gives a result, with a null node, so FindCell can end with
    // an empty cell instead of none when the master has nothing either.
    CellData d = MakeData(ChildCell(row, cn.cell), false);
    if (IsDeletedRow(row)) {
        d.node = row;  // marks "deleted here"; the caller checks
        d.hasV = d.hasF = false;
        // Here the flag is the deletion mark: other local data has it false, and FindCell tests it
        // first.
        d.inherited = true;
    }
    return d;
}

// 0 means not here, 1 here and 2 deleted here. For a cell in a row only the row is looked up, so
// the state is 1 even when the row lacks that cell.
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
    // State 2 answers false without asking the master, so a deleted row hides the master's row of
    // the same name.
    if (state != 0 || localOnly) {
        return state == 1;
    }
    const ShapeNode* master = Inherited();
    return master && master->HasCell(name, false);
}

std::optional<CellData> ShapeNode::FindCell(std::string_view name, bool localOnly) const {
    std::optional<CellData> local = FindLocal(name);
    if (local && local->inherited) {
        return std::nullopt;  // a row deleted on the instance
    }
    if (local && (local->node || localOnly)) {
        return local;
    }
    if (localOnly) {
        return std::nullopt;
    }
    // A local row without the cell, or no local cell at all: the master decides.
    const ShapeNode* master = Inherited();
    std::optional<CellData> up = master ? master->FindCell(name, false) : std::nullopt;
    if (up) {
        // The master reports its own cell as local, so the flag is raised here for the shape that
        // asked; FormulaView relies on it.
        up->inherited = true;
        return up;
    }
    return local;
}

std::string ShapeNode::Formula(std::string_view name) const {
    std::string scratch;
    const std::optional<hostapi::FormulaView> view = FormulaView(name, scratch);
    if (!view) {
        throw RuntimeError(HostError::NoSuchCell,
                           "Shape " + Name() + ": no cell named " + std::string(name));
    }
    // With U="STR" and the value a"b the view carries the bare text, and the result is "a""b".
    return view->quotedValue ? QuoteFormula(view->text) : std::string(view->text);
}

std::optional<hostapi::FormulaView> ShapeNode::FormulaView(std::string_view name,
                                                           std::string& scratch) const {
    std::optional<CellData> d = FindCell(name, false);
    if (!d) {
        return std::nullopt;
    }
    if (d->hasF) {
        // "Inh" hands the question to the master. When the master has no such cell, or the data
        // already came from the master, control falls through to the stored value below.
        if (d->f == "Inh") {
            const ShapeNode* master = Inherited();
            if (!d->inherited && master && master->FindCell(name, false)) {
                return master->FormulaView(name, scratch);
            }
        } else if (d->f == "No Formula") {
            return hostapi::FormulaView{};
        } else {
            return hostapi::FormulaView{d->f, false};
        }
    }
    // A string value's formula is the value quoted; any other value is its own formula.
    return hostapi::FormulaView{d->ValueView(scratch), d->u == "STR"};
}

// A negative ix accepts any index, and a section without IX counts as 0. A match on the shape
// hides the master's section as a whole; rows are not merged. Unless localOnly is set, the node
// may belong to the master, and writing to it would then change the master.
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
