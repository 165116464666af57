/*
 * Keeps a drawing's pages, masters and shapes as thin nodes over the parsed XML and makes edits
 * undoable. Load checks the package and indexes the pages; a master's shapes are indexed when one
 * is first asked for. Lookups try a shape's own XML, then its master's. An edit changes the XML at
 * once and records an Action in the pending step; the end of the outermost step moves these to the
 * undo stack, from where undo and redo replay them. Removed XML is parked in the same document, so
 * node handles stay valid.
 */
#include "host/Drawing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <tuple>
#include <unordered_set>

#include "base/RuntimeError.h"
#include "hostapi/HostError.h"
#include "host/CellFormula.h"

namespace host {

namespace {

using base::RuntimeError;
namespace HostError = hostapi::HostError;

constexpr const char* kGraveyard = "jotlet.removed";  // see Package::Serialize
constexpr const char* kClipRoot = "JotletShapes";

bool Is(const char* a, std::string_view b) {
    return std::string_view(a) == b;
}

// Trailing characters are ignored, so "12abc" gives 12. Empty text, a leading plus or space, and a
// value outside 32 bits give the fallback. pugixml returns "" for a missing attribute, so that
// case ends here too.
std::int32_t ToInt(const char* s, std::int32_t fallback) {
    std::int32_t v = fallback;
    const char* end = s + std::strlen(s);
    const auto r = std::from_chars(s, end, v);
    return (r.ec == std::errc() && r.ptr != s) ? v : fallback;
}

// The name of a row: N, or LocalName as some writers store it.
std::string_view RowName(pugi::xml_node row) {
    if (pugi::xml_attribute n = row.attribute("N")) {
        return n.value();
    }
    return row.attribute("LocalName").value();
}

// A row marked this way hides the master's row of the same name. A row that is simply missing lets
// the master's show through.
bool IsDeletedRow(pugi::xml_node row) {
    return Is(row.attribute("Del").value(), "1");
}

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

// The row and cell are views into the parsed name, which has to outlive them.
struct CellName {
    std::string_view section;  // empty: a single cell
    std::string_view row;
    std::string_view cell;
    bool valid = false;
};

// "Width" is a single cell, "User.Note" the Value cell of row Note in section User, and
// "Prop.Cost.Label" the Label cell of row Cost in section Property. Another prefix, an empty row
// or an empty cell leaves valid false. The name is divided at the first two dots; further ones
// stay in the cell's name.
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
    out.cell = dot2 == std::string_view::npos ? std::string_view("Value") : rest.substr(dot2 + 1);
    out.valid = !out.row.empty() && !out.cell.empty();
    return out;
}

// Looks at direct children and takes the first match. A null parent has no children, so it gives a
// null node and needs no test by the caller.
pugi::xml_node ChildCell(pugi::xml_node parent, std::string_view name) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && Is(c.name(), "Cell") &&
            Is(c.attribute("N").value(), name)) {
            return c;
        }
    }
    return {};
}

// hasV tells an empty V from a missing one: with V missing, Value() reads the element's text
// instead.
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

// "Process" for "Process.21"; the name itself when it ends in no ".<digits>".
std::string_view BaseName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A dot at either end makes no suffix: ".5" and "Box." stay whole, while "A.1.2" loses just
    // the ".2".
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
        return name;
    }
    for (std::size_t i = dot + 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return name;
        }
    }
    return name.substr(0, dot);
}

// Gives a pasted shape (already holding its new ID) the name the host gives
// a copy: a name ending in ".<digits>" ("Process.21") becomes
// "<base>.<new ID>"; any other name stays unless a shape of the page already
// has it, then ".<new ID>" is appended. `taken` holds the page's names and
// receives the new ones. A shape without Name and NameU is "Sheet.<ID>" anyway.
void NameCopy(pugi::xml_node shape, std::int32_t id, std::unordered_set<std::string>& taken) {
    const std::string suffix = "." + std::to_string(id);
    std::string named[2];
    int i = 0;
    for (const char* attr : {"Name", "NameU"}) {
        pugi::xml_attribute a = shape.attribute(attr);
        if (!a) {
            continue;
        }
        const std::string_view name = a.value();
        const std::string_view base = BaseName(name);
        std::string next;
        // With the new ID 30, "Process.21" becomes "Process.30", and "Box" becomes "Box.30" if the
        // page has a "Box".
        if (base.size() != name.size()) {
            next = std::string(base) + suffix;
        } else if (taken.count(std::string(name))) {
            next = std::string(name) + suffix;
        } else {
            next = std::string(name);
        }
        // Ends because the name grows with each turn: with "Process.30" taken, the result is
        // "Process.30.30".
        while (taken.count(next)) {
            next += suffix;  // a shape of the page is already named so
        }
        a.set_value(next.c_str());
        named[i++] = std::move(next);
    }
    // Both names are added only now. Added right after the first attribute, an equal Name and
    // NameU would collide with each other and come out as "Box.30" and "Box.30.30".
    for (std::string& n : named) {
        if (!n.empty()) {
            taken.insert(std::move(n));
        }
    }
}

// With 17 significant digits a double reads back as the same value, at the price of text such as
// 0.10000000000000001 for 0.1.
std::string FormatNumber(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

}  // namespace

std::string CellData::Value() const {
    if (hasV) {
        return std::string(v);
    }
    // A text-valued cell keeps its text as element content.
    std::string out;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            out += c.value();
        }
    }
    return out;
}

// ---------------------------------------------------------------- actions

struct Drawing::Action {
    // Attr swaps the value of an attribute. Insert and Remove move a whole node with its subtree
    // between its place and the graveyard.
    enum Kind { Attr, Insert, Remove } kind = Attr;
    ShapeNode* shape = nullptr;         // whose cells changed (index rebuilt), or null
    Page* page = nullptr;               // whose shape list changed, or null
    const std::string* part = nullptr;  // the part it changes: a page's or master's name
    pugi::xml_node node;
    std::string attr;
    // The attribute's other value: before the change while it is applied,
    // the changed value while it is undone. Undo and redo swap it in.
    std::optional<std::string> other;
    // The place to put the node back: after prev, or first in parent when prev is null. It fits
    // only when the siblings are as they were at recording, so a step has to be replayed in order.
    pugi::xml_node parent, prev;
};

// A shape's cells and named rows by name: one open-addressing table per
// shape (one allocation), keys compared against the DOM only on a hash match.
struct ShapeNode::Index {
    // Cells and rows share one table. The kind goes into the hash and is compared as well, so a
    // cell, a User row and a Property row of the same name stay apart.
    enum Kind : std::uint8_t { Empty, Cell, UserRow, PropRow };
    struct Slot {
        std::uint32_t hash = 0;
        Kind kind = Empty;
        // Stays valid while the node is moved within its document, but not if it were removed from
        // it.
        pugi::xml_node_struct* node = nullptr;
    };
    std::vector<Slot> slots;
    std::size_t mask = 0;
    pugi::xml_node user, prop, text;

    // FNV-1a over the bytes of the key, with the kind mixed into the starting value.
    static std::uint32_t Hash(Kind kind, std::string_view key) {
        std::uint32_t h = 2166136261u ^ kind;
        for (char c : key) {
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        }
        return h;
    }
    static std::string_view KeyOf(Kind kind, pugi::xml_node n) {
        return kind == Cell ? std::string_view(n.attribute("N").value()) : RowName(n);
    }
    void Insert(Kind kind, pugi::xml_node n) {
        const std::string_view key = KeyOf(kind, n);
        const std::uint32_t h = Hash(kind, key);
        // Linear probing needs an empty slot to stop at; GetIndex provides one by making the table
        // at least twice as large as its entries.
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& s = slots[i];
            if (s.kind == Empty) {
                s = Slot{h, kind, n.internal_object()};
                return;
            }
            if (s.hash == h && s.kind == kind && KeyOf(kind, pugi::xml_node(s.node)) == key) {
                return;  // the first of equal names wins
            }
        }
    }
    pugi::xml_node Find(Kind kind, std::string_view key) const {
        // The stored hashes are those of the names at building time, so a cell or row whose name
        // changes needs the index dropped through Touch.
        const std::uint32_t h = Hash(kind, key);
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& s = slots[i];
            if (s.kind == Empty) {
                return {};
            }
            if (s.hash == h && s.kind == kind && KeyOf(kind, pugi::xml_node(s.node)) == key) {
                return pugi::xml_node(s.node);
            }
        }
    }
    pugi::xml_node Row(std::string_view section, std::string_view row) const {
        return Find(section == "User" ? UserRow : PropRow, row);
    }
};

struct Drawing::MasterShapes {
    std::vector<ShapeNode*> top;
    std::unordered_map<std::int32_t, ShapeNode*> byId;
    // Also set when the master has no contents, so that an empty result is remembered as well.
    bool loaded = false;
};

// ---------------------------------------------------------------- ShapeNode

std::string ShapeNode::Name() const {
    // NameU() asks in the opposite order. With neither attribute the ID names the shape, so ID 7
    // gives "Sheet.7".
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
    const char* t = m_xml.attribute("Type").value();
    return *t ? t : "Shape";
}

// A sub-shape without a Master attribute takes that of its nearest ancestor. An unreadable value
// ends the walk with -1 and does not pass the question further up.
std::int32_t ShapeNode::MasterId() const {
    for (const ShapeNode* s = this; s; s = s->m_parent) {
        if (pugi::xml_attribute a = s->m_xml.attribute("Master")) {
            return ToInt(a.value(), -1);
        }
    }
    return -1;
}

std::int32_t ShapeNode::MasterShapeId() const {
    return ToInt(m_xml.attribute("MasterShape").value(), -1);
}

const ShapeNode* ShapeNode::Inherited() const {
    // Resolved once and kept, a null result included.
    if (m_inheritedResolved) {
        return m_inherited;
    }
    m_inheritedResolved = true;
    // Shapes of a master inherit nothing, so a lookup that starts on a page takes at most one step
    // up.
    if (m_isMasterShape) {
        return nullptr;
    }
    const std::int32_t master = MasterId();
    if (master < 0) {
        return nullptr;
    }
    const std::int32_t masterShape = MasterShapeId();
    // MasterShape picks one shape of the master by ID. Without it, a shape with its own Master
    // attribute takes the master's top shape, and a sub-shape that merely lies inside an instance
    // inherits nothing.
    if (masterShape >= 0) {
        m_inherited = m_drawing->MasterShape(master, masterShape);
    } else if (m_xml.attribute("Master")) {
        m_inherited = m_drawing->MasterTopShape(master);
    }
    return m_inherited;
}

// Built on demand and dropped by Touch, so the reference must not be kept across an edit that adds
// or removes cells or rows.
const ShapeNode::Index& ShapeNode::GetIndex() const {
    if (m_index) {
        return *m_index;
    }
    auto idx = std::make_unique<Index>();
    std::vector<std::pair<Index::Kind, pugi::xml_node>> entries;
    entries.reserve(64);
    for (pugi::xml_node c = m_xml.first_child(); c; c = c.next_sibling()) {
        const char* n = c.name();
        if (Is(n, "Cell")) {
            entries.emplace_back(Index::Cell, c);
        } else if (Is(n, "Section")) {
            const char* sn = c.attribute("N").value();
            const bool user = Is(sn, "User");
            const bool prop = Is(sn, "Property");
            // The first User and the first Property section count; rows of further ones, and of
            // sections with other names, are not indexed.
            if ((user && idx->user) || (prop && idx->prop) || (!user && !prop)) {
                continue;
            }
            (user ? idx->user : idx->prop) = c;
            for (pugi::xml_node r = c.child("Row"); r; r = r.next_sibling("Row")) {
                entries.emplace_back(user ? Index::UserRow : Index::PropRow, r);
            }
        } else if (Is(n, "Text")) {
            idx->text = c;
        }
    }
    // Entries are collected first so the table can be sized once: a power of two, as the mask
    // requires, and at most half full. Four entries give 8 slots, five give 16.
    std::size_t size = 8;
    while (size < entries.size() * 2) {
        size *= 2;
    }
    idx->slots.resize(size);
    idx->mask = size - 1;
    for (const auto& [kind, node] : entries) {
        idx->Insert(kind, node);
    }
    m_index = std::move(idx);
    return *m_index;
}

// Has three kinds of result: nothing when the cell or its row is absent; data without a node when
// the row is here but lacks the cell; and data flagged as inherited for a row deleted here.
std::optional<CellData> ShapeNode::FindLocal(std::string_view name) const {
    const CellName cn = ParseCellName(name);
    if (!cn.valid) {
        return std::nullopt;
    }
    const Index& idx = GetIndex();
    if (cn.section.empty()) {
        pugi::xml_node c = idx.Find(Index::Cell, cn.cell);
        if (!c) {
            return std::nullopt;
        }
        return MakeData(c, false);
    }
    pugi::xml_node row = idx.Row(cn.section, cn.row);
    if (!row) {
        return std::nullopt;
    }
    CellData d = MakeData(ChildCell(row, cn.cell), false);
    if (IsDeletedRow(row)) {
        d.node = row;  // marks "deleted here"; the caller checks
        d.hasV = d.hasF = false;
        d.inherited = true;
    }
    return d;
}

// 0 means absent, 1 present and 2 a row deleted here. An existing row counts as 1 even when it
// lacks the asked cell, which RowCellFor has to allow for.
int ShapeNode::LocalState(std::string_view name) const {
    const CellName cn = ParseCellName(name);
    if (!cn.valid) {
        return 0;
    }
    const Index& idx = GetIndex();
    if (cn.section.empty()) {
        return idx.Find(Index::Cell, cn.cell) ? 1 : 0;
    }
    pugi::xml_node row = idx.Row(cn.section, cn.row);
    if (!row) {
        return 0;
    }
    return IsDeletedRow(row) ? 2 : 1;
}

bool ShapeNode::HasCell(std::string_view name, bool localOnly) const {
    const int state = LocalState(name);
    // A row deleted here answers no without asking the master, whose row it hides; state 0 alone
    // goes on.
    if (state != 0 || localOnly) {
        return state == 1;
    }
    const ShapeNode* master = Inherited();
    return master && master->HasCell(name, false);
}

std::optional<CellData> ShapeNode::FindCell(std::string_view name, bool localOnly) const {
    std::optional<CellData> local = FindLocal(name);
    // FindLocal uses this flag solely for a deleted row, so it has to be tested before the node,
    // which is set in that case too.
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
        // Lets callers tell the master's data from the shape's own; Formula relies on it.
        up->inherited = true;
        return up;
    }
    // Left here is either nothing or, for a local row that lacks the cell, data without a node,
    // whose Value() is empty.
    return local;
}

// The formula comes before the value. "Inh" passes the question to the master if that has the
// cell, and "No Formula" reads as empty. A value with the unit STR comes back in quotes, so that
// the text 5 is not mistaken for the number 5.
std::string ShapeNode::Formula(std::string_view name) const {
    std::optional<CellData> d = FindCell(name, false);
    if (!d) {
        throw RuntimeError(HostError::NoSuchCell,
                           "Shape " + Name() + ": no cell named " + std::string(name));
    }
    if (d->hasF) {
        if (d->f == "Inh") {
            const ShapeNode* master = Inherited();
            if (!d->inherited && master && master->FindCell(name, false)) {
                return master->Formula(name);
            }
        } else if (d->f == "No Formula") {
            return {};
        } else {
            return std::string(d->f);
        }
    }
    if (d->u == "STR") {
        return QuoteFormula(d->Value());
    }
    return d->Value();
}

// A negative ix takes the first section of that name. A missing IX counts as 0, so asking for 0
// finds a section without one.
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
    // A Text element of the shape's own hides the master's even when it is empty. Of several, the
    // index holds the last.
    if (pugi::xml_node t = GetIndex().text) {
        return t;
    }
    if (!localOnly) {
        if (const ShapeNode* master = Inherited()) {
            return master->TextElement(false);
        }
    }
    return {};
}

// ---------------------------------------------------------------- Page

std::string Page::Name() const {
    if (pugi::xml_attribute a = m_pageXml.attribute("Name")) {
        return a.value();
    }
    return m_pageXml.attribute("NameU").value();
}

std::string Page::NameU() const {
    if (pugi::xml_attribute a = m_pageXml.attribute("NameU")) {
        return a.value();
    }
    return m_pageXml.attribute("Name").value();
}

namespace {
double PageCell(pugi::xml_node page, const char* name, double fallback) {
    pugi::xml_node sheet = page.child("PageSheet");
    pugi::xml_node c = ChildCell(sheet, name);
    if (!c) {
        return fallback;
    }
    char* end = nullptr;
    const char* v = c.attribute("V").value();
    const double d = std::strtod(v, &end);
    // strtod leaves end at v when the text starts with no number, so an empty or unreadable V
    // gives the fallback like a missing cell.
    return end == v ? fallback : d;
}
}  // namespace

double Page::Width() const {
    return PageCell(m_pageXml, "PageWidth", 8.5);
}
double Page::Height() const {
    return PageCell(m_pageXml, "PageHeight", 11);
}
std::vector<Page*> Drawing::TabOrder() const {
    std::vector<Page*> out;
    out.reserve(m_pages.size());
    // Two passes keep the stored order within each group: page A, background B and page C come out
    // as A, C, B.
    for (const bool background : {false, true}) {
        for (const auto& p : m_pages) {
            if (p->IsBackground() == background) {
                out.push_back(p.get());
            }
        }
    }
    return out;
}

bool Page::IsBackground() const {
    return Is(m_pageXml.attribute("Background").value(), "1");
}
std::int32_t Page::BackPageId() const {
    return ToInt(m_pageXml.attribute("BackPage").value(), -1);
}

pugi::xml_node Page::Contents() const {
    return m_doc ? m_doc->document_element() : pugi::xml_node();
}

// A replayed change to the shape list sets m_dirty, and a reader finding it set rebuilds first. A
// rebuild refills the returned list, so it must not be walked while shapes are added or deleted.
const std::vector<ShapeNode*>& Page::Shapes() const {
    if (m_dirty) {
        Rebuild();
    }
    return m_shapes;
}

std::vector<ShapeNode*> Page::AllShapes() const {
    std::vector<ShapeNode*> out;
    out.reserve(m_byId.size());
    // The stack is filled in reverse, so shapes come out in document order with parents before
    // children: A holding B and C, followed by D, gives A, B, C, D.
    std::vector<ShapeNode*> stack(Shapes().rbegin(), Shapes().rend());
    while (!stack.empty()) {
        ShapeNode* s = stack.back();
        stack.pop_back();
        out.push_back(s);
        for (auto it = s->m_children.rbegin(); it != s->m_children.rend(); ++it) {
            stack.push_back(*it);
        }
    }
    return out;
}

ShapeNode* Page::FindShape(std::int32_t id) const {
    if (m_dirty) {
        Rebuild();
    }
    auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

std::int32_t Page::ShapeCount() const {
    if (m_dirty) {
        Rebuild();
    }
    return static_cast<std::int32_t>(m_byId.size());
}

// Reads the shape tree afresh from the XML but keeps the ShapeNode objects, so pointers held by
// callers and by undo actions survive a deletion and its undo.
void Page::Rebuild() const {
    m_dirty = false;
    // The former shapes are needed to find those that vanished: IndexShapes clears m_deleted on
    // the ones it meets, and the rest are marked at the end.
    std::vector<ShapeNode*> before;
    before.reserve(m_byId.size());
    for (const auto& [id, s] : m_byId) {
        before.push_back(s);
    }
    m_shapes.clear();
    m_byId.clear();
    m_maxId = 0;
    auto* self = const_cast<Page*>(this);
    m_drawing->IndexShapes(self, -1, Contents().child("Shapes"), nullptr, m_shapes);
    // Cell indexes are built with the page, so the first edit of a shape
    // costs no more than the next.
    for (const auto& [id, s] : m_byId) {
        s->GetIndex();
    }
    for (ShapeNode* s : before) {
        // The second test catches a shape whose ID now leads to a different node.
        if (m_byId.find(s->m_id) == m_byId.end() || m_byId[s->m_id] != s) {
            s->m_deleted = true;
        }
    }
}

// ---------------------------------------------------------------- Drawing

Drawing::~Drawing() = default;

std::unique_ptr<Drawing> Drawing::Open(const std::string& path, const Progress& progress,
                                       PackageLimits limits) {
    std::unique_ptr<Drawing> d(new Drawing());
    d->m_package = Package::Open(path, limits);
    d->Load(progress);
    return d;
}

// Pages, parents, actions and m_nodeOf store the address, so m_nodes has to keep its elements in
// place as it grows.
ShapeNode* Drawing::NewNode() {
    m_nodes.emplace_back();
    ShapeNode* n = &m_nodes.back();
    n->m_drawing = this;
    return n;
}

// With a page, shapes go into the page's ID table. With a null page they belong to a master and go
// into m_masterShapes[masterOwner], whose entry must exist by then. emplace keeps the first of
// equal IDs. The recursion fills each node's own child list.
void Drawing::IndexShapes(Page* page, std::int32_t masterOwner, pugi::xml_node shapes,
                          ShapeNode* parent, std::vector<ShapeNode*>& out) {
    if (!shapes) {
        return;
    }
    for (pugi::xml_node x = shapes.child("Shape"); x; x = x.next_sibling("Shape")) {
        ShapeNode* n = nullptr;
        // An XML node seen before gets its former ShapeNode back, which is how undoing a deletion
        // revives the same object.
        auto found = m_nodeOf.find(x.internal_object());
        if (found != m_nodeOf.end()) {
            n = found->second;
        } else {
            n = NewNode();
            n->m_xml = x;
            m_nodeOf.emplace(x.internal_object(), n);
        }
        n->m_id = ToInt(x.attribute("ID").value(), 0);
        n->m_page = page;
        n->m_parent = parent;
        n->m_deleted = false;
        n->m_isMasterShape = page == nullptr;
        n->m_masterOwner = masterOwner;
        n->m_children.clear();
        out.push_back(n);
        if (page) {
            page->m_byId.emplace(n->m_id, n);
            page->m_maxId = std::max(page->m_maxId, n->m_id);
        } else {
            m_masterShapes[masterOwner]->byId.emplace(n->m_id, n);
        }
        IndexShapes(page, masterOwner, x.child("Shapes"), n, n->m_children);
    }
}

// Follows the relationships from the package root to the drawing part, and from there to the page
// list and the masters. A broken link on the way to a page throws, with the package's path in the
// message, while a drawing without masters is accepted.
void Drawing::Load(const Progress& progress) {
    Package& pkg = *m_package;
    auto fail = [&](const std::string& problem) {
        throw RuntimeError(HostError::BadArgument, pkg.Path() + ": " + problem);
    };
    if (!pkg.HasPart("[Content_Types].xml")) {
        fail("not a .vsdx drawing (the part [Content_Types].xml is missing)");
    }
    pkg.Xml("[Content_Types].xml");
    if (!pkg.HasPart("_rels/.rels")) {
        fail("not a .vsdx drawing (the part _rels/.rels is missing)");
    }
    std::string documentPart;
    for (pugi::xml_node r : pkg.Xml("_rels/.rels").document_element().children("Relationship")) {
        const std::string type = r.attribute("Type").value();
        // Only the end of the type is compared, so the text before it may vary; 9 is the length of
        // "/document".
        if (type.size() >= 9 && type.compare(type.size() - 9, 9, "/document") == 0) {
            documentPart = Package::ResolveTarget("", r.attribute("Target").value());
        }
    }
    if (documentPart.empty()) {
        fail("not a .vsdx drawing (the package has no drawing part)");
    }
    if (!pkg.HasPart(documentPart)) {
        fail("the part '" + documentPart + "' is missing");
    }
    pkg.Xml(documentPart);
    std::string pagesPart, mastersPart;
    pugi::xml_document& docRels = pkg.Xml(Package::RelsPartOf(documentPart).c_str());
    for (pugi::xml_node r : docRels.document_element().children("Relationship")) {
        const std::string type = r.attribute("Type").value();
        const std::string target =
            Package::ResolveTarget(documentPart, r.attribute("Target").value());
        auto endsWith = [&](const char* s) {
            const std::size_t n = std::strlen(s);
            return type.size() >= n && type.compare(type.size() - n, n, s) == 0;
        };
        if (endsWith("/pages")) {
            pagesPart = target;
        } else if (endsWith("/masters")) {
            mastersPart = target;
        }
    }
    if (pagesPart.empty() || !pkg.HasPart(pagesPart)) {
        fail("the pages part (visio/pages/pages.xml) is missing");
    }
    pugi::xml_document& pages = pkg.Xml(pagesPart);
    if (!Is(pages.document_element().name(), "Pages")) {
        fail("the part '" + pagesPart + "' is not a page list");
    }
    const auto pageRels = pkg.Relationships(pagesPart);
    // Gathered first, so that the progress callback knows the total from its first call.
    std::vector<pugi::xml_node> pageNodes;
    for (pugi::xml_node p : pages.document_element().children("Page")) {
        pageNodes.push_back(p);
    }
    const auto total = static_cast<std::int64_t>(pageNodes.size());
    std::int64_t done = 0;
    for (pugi::xml_node p : pageNodes) {
        auto page = std::make_unique<Page>();
        page->m_drawing = this;
        page->m_id = ToInt(p.attribute("ID").value(), -1);
        page->m_index = m_pages.size();
        page->m_pageXml = p;
        const char* rid = p.child("Rel").attribute("r:id").value();
        auto it = pageRels.find(rid);
        if (it == pageRels.end() || !pkg.HasPart(it->second)) {
            fail("the contents of page '" + page->Name() + "' are missing");
        }
        page->m_part = it->second;
        page->m_doc = &pkg.Xml(page->m_part);
        if (!Is(page->m_doc->document_element().name(), "PageContents")) {
            fail("the part '" + page->m_part + "' is not a page");
        }
        // Contents() reads m_doc, so this must follow its assignment; the root check above keeps a
        // wrong part from being taken for an empty page.
        page->Rebuild();
        m_pages.push_back(std::move(page));
        if (progress) {
            progress(++done, total);
        }
    }
    if (!mastersPart.empty() && pkg.HasPart(mastersPart)) {
        pugi::xml_document& masters = pkg.Xml(mastersPart);
        const auto masterRels = pkg.Relationships(mastersPart);
        for (pugi::xml_node m : masters.document_element().children("Master")) {
            MasterInfo info;
            info.id = ToInt(m.attribute("ID").value(), -1);
            info.name = m.attribute("Name").value();
            info.nameU = m.attribute("NameU").value();
            auto it = masterRels.find(m.child("Rel").attribute("r:id").value());
            // A master without a relationship keeps an empty part name, for which MasterContents
            // gives a null node. The contents are not read here but on the first call of
            // MasterShape.
            if (it != masterRels.end()) {
                info.part = it->second;
            }
            m_masterIndex[info.id] = m_masters.size();
            m_masters.push_back(std::move(info));
        }
    }
}

Page* Drawing::FindPage(std::int32_t id) const {
    for (const auto& p : m_pages) {
        if (p->Id() == id) {
            return p.get();
        }
    }
    return nullptr;
}

pugi::xml_node Drawing::MasterContents(std::int32_t masterId) {
    auto it = m_masterIndex.find(masterId);
    if (it == m_masterIndex.end() || m_masters[it->second].part.empty()) {
        return {};
    }
    pugi::xml_document* doc = m_package->TryXml(m_masters[it->second].part);
    return doc ? doc->document_element() : pugi::xml_node();
}

const ShapeNode* Drawing::MasterShape(std::int32_t masterId, std::int32_t shapeId) {
    auto& slot = m_masterShapes[masterId];
    if (!slot) {
        slot = std::make_unique<MasterShapes>();
    }
    if (!slot->loaded) {
        // Set before the lookup, so a master without contents is tried once. IndexShapes writes
        // through the entry created above.
        slot->loaded = true;
        pugi::xml_node contents = MasterContents(masterId);
        if (contents) {
            IndexShapes(nullptr, masterId, contents.child("Shapes"), nullptr, slot->top);
        }
    }
    // A negative ID asks for the top shape, which exists for this purpose only when the master has
    // exactly one; with none or several, the instance inherits nothing.
    if (shapeId < 0) {
        return slot->top.size() == 1 ? slot->top.front() : nullptr;
    }
    auto it = slot->byId.find(shapeId);
    return it == slot->byId.end() ? nullptr : it->second;
}

const ShapeNode* Drawing::MasterTopShape(std::int32_t masterId) {
    return MasterShape(masterId, -1);
}

// Pages number their shapes separately, so one ID may name a shape on several pages.
std::vector<ShapeNode*> Drawing::ShapesWithId(std::int32_t id) const {
    std::vector<ShapeNode*> out;
    for (const auto& p : m_pages) {
        if (ShapeNode* s = p->FindShape(id)) {
            out.push_back(s);
        }
    }
    return out;
}

// The bare pointer is kept, so an observer has to be removed before it is destroyed.
void Drawing::AddObserver(DrawingObserver* observer) {
    m_observers.push_back(observer);
}

void Drawing::RemoveObserver(DrawingObserver* observer) {
    std::erase(m_observers, observer);
}

template <class Call>
void Drawing::NotifyObservers(Call call) {
    // Observers may come and go inside a call; the ones present at the start
    // are called unless removed meanwhile. Not a vector on the hot path: a
    // note write notifies once per cell.
    DrawingObserver* local[8];
    std::vector<DrawingObserver*> spill;
    DrawingObserver** list = local;
    // The count is fixed here: an observer added during a call waits for the next notification.
    const std::size_t n = m_observers.size();
    if (n > 8) {
        spill = m_observers;
        list = spill.data();
    } else {
        std::copy(m_observers.begin(), m_observers.end(), local);
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Looked up before it is used, because an observer removed meanwhile may no longer exist.
        if (std::find(m_observers.begin(), m_observers.end(), list[i]) != m_observers.end()) {
            call(*list[i]);
        }
    }
}

void Drawing::NotifyShape(ShapeNode& shape) {
    NotifyObservers([&](DrawingObserver& o) { o.ShapeChanged(shape); });
}

void Drawing::NotifyPage(Page& page) {
    NotifyObservers([&](DrawingObserver& o) { o.PageShapesChanged(page); });
}

void Drawing::NotifyUndo() {
    NotifyObservers([](DrawingObserver& o) { o.UndoStackChanged(); });
}

// MarkPart compares these pointers as identities and actions keep them, so they have to lead to
// the page's or master's own string and not to a copy.
const std::string* Drawing::PartOf(const ShapeNode& shape) const {
    if (shape.m_page) {
        return &shape.m_page->m_part;
    }
    auto it = m_masterIndex.find(shape.m_masterOwner);
    return it == m_masterIndex.end() ? nullptr : &m_masters[it->second].part;
}

void Drawing::MarkPart(const std::string* part) {
    // A repeat of the last marked part is recognised by its pointer and skipped. Save resets that
    // pointer, so the first edit after a save marks its part again.
    if (!part || part->empty() || part == m_lastMarked) {
        return;
    }
    if (m_package->ParsedXml(*part)) {
        m_package->MarkChanged(*part);
        m_lastMarked = part;
    }
}

// Needed when a cell, row or section is added or taken away, since the index holds nodes by name.
// It ends the life of references from GetIndex.
void Drawing::Touch(ShapeNode& shape) {
    shape.m_index.reset();
}

// The graveyard is appended behind the root element, so document_element(), which takes the first
// element, still returns the real root.
pugi::xml_node Drawing::Graveyard(pugi::xml_document& doc) {
    for (pugi::xml_node c = doc.last_child(); c; c = c.previous_sibling()) {
        if (c.type() == pugi::node_element && Is(c.name(), kGraveyard)) {
            return c;
        }
    }
    return doc.append_child(kGraveyard);
}

// Moves the node because pugixml frees a removed one, while actions, m_nodeOf and the indexes hold
// its pointer. pugixml moves nodes only within one document, hence a graveyard in each. Callers
// must note the parent and previous sibling beforehand.
void Drawing::MoveToGraveyard(pugi::xml_node node) {
    // xml_node::root() is the document node; the graveyard is one of its children.
    pugi::xml_node root = node.root();
    pugi::xml_node grave;
    for (pugi::xml_node c = root.last_child(); c; c = c.previous_sibling()) {
        if (c.type() == pugi::node_element && Is(c.name(), kGraveyard)) {
            grave = c;
            break;
        }
    }
    if (!grave) {
        grave = root.append_child(kGraveyard);
    }
    grave.append_move(node);
}

namespace {
void PutBack(pugi::xml_node parent, pugi::xml_node prev, pugi::xml_node node) {
    if (prev) {
        parent.insert_move_after(node, prev);
    } else {
        parent.prepend_move(node);
    }
}
}  // namespace

// Plays a step in either direction and leaves it ready for the opposite one, so the same actions
// can pass between the undo and redo stacks.
void Drawing::ApplyStep(std::vector<std::unique_ptr<Action>>& actions, bool undo) {
    std::vector<ShapeNode*> shapes;
    std::vector<Page*> pages;
    auto apply = [&](Action& a) {
        switch (a.kind) {
            case Action::Attr: {
                pugi::xml_attribute at = a.node.attribute(a.attr.c_str());
                std::optional<std::string> current;
                if (at) {
                    current = std::string(at.value());
                }
                // No value here means that the attribute was absent on the other side, which
                // differs from an empty one.
                if (a.other) {
                    if (!at) {
                        at = a.node.append_attribute(a.attr.c_str());
                    }
                    at.set_value(a.other->data(), a.other->size());
                } else {
                    a.node.remove_attribute(at);
                }
                // Keeps the replaced value for the way back: undoing a change from 1 to 2 writes 1
                // and stores 2.
                a.other = std::move(current);
                break;
            }
            case Action::Insert:
            case Action::Remove: {
                // An undone Insert and a redone Remove take the node out; an undone Remove and a
                // redone Insert put it back.
                const bool present = (a.kind == Action::Insert) != undo;
                if (present) {
                    PutBack(a.parent, a.prev, a.node);
                } else {
                    MoveToGraveyard(a.node);
                }
                break;
            }
        }
        MarkPart(a.part);
        if (a.shape) {
            Touch(*a.shape);
            if (std::find(shapes.begin(), shapes.end(), a.shape) == shapes.end()) {
                shapes.push_back(a.shape);
            }
        }
        if (a.page) {
            a.page->m_dirty = true;
            if (std::find(pages.begin(), pages.end(), a.page) == pages.end()) {
                pages.push_back(a.page);
            }
        }
    };
    if (undo) {
        // Reversed, because places were noted after the earlier actions had run. With B and then C
        // removed from A B C, both were noted as following A. Putting back C and then B restores A
        // B C; the other way round gives A C B.
        for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
            apply(**it);
        }
    } else {
        for (auto& a : actions) {
            apply(*a);
        }
    }
    // Pages come first, because the rebuild sets m_deleted, by which the loop below leaves out
    // shapes this step took away.
    for (Page* p : pages) {
        p->Rebuild();
        NotifyPage(*p);
    }
    for (ShapeNode* s : shapes) {
        if (!s->m_deleted) {
            NotifyShape(*s);
        }
    }
}

// Expects the change to be made already and only stores it. Outside any step, it gets a step under
// the default name and so becomes an undo entry of its own.
void Drawing::Record(std::unique_ptr<Action> action, const std::string& defaultStep) {
    MarkPart(action->part);
    if (m_stepMarks.empty()) {
        // Only reached through a change made outside any step.
        BeginStep(defaultStep);
        m_pending.push_back(std::move(action));
        EndStep(true);
        return;
    }
    m_pending.push_back(std::move(action));
}

// A missing value removes the attribute, while an empty string keeps it with no text. The cell
// index is left alone, so this must not change the N of a cell or row.
void Drawing::SetAttr(ShapeNode& shape, pugi::xml_node node, const char* name,
                      std::optional<std::string> value) {
    pugi::xml_attribute at = node.attribute(name);
    // The old value is kept for undo anyway; comparing against the copy
    // costs one pass less than comparing first.
    std::optional<std::string> old;
    if (at) {
        old = std::string(at.value());
    }
    if (old == value) {
        return;  // unchanged: no undo action, no part to rewrite
    }
    auto a = std::make_unique<Action>();
    a->kind = Action::Attr;
    a->shape = &shape;
    a->part = PartOf(shape);
    a->node = node;
    a->attr = name;
    a->other = std::move(old);
    if (value) {
        if (!at) {
            at = node.append_attribute(name);
        }
        at.set_value(value->data(), value->size());
    } else {
        node.remove_attribute(at);
    }
    Record(std::move(a), "Edit");
}

// Call it once the new node is in place with its attributes and children: one move is recorded,
// and they travel with the node. The index is dropped before Record, which may notify observers.
void Drawing::Inserted(ShapeNode& shape, pugi::xml_node node) {
    auto a = std::make_unique<Action>();
    a->kind = Action::Insert;
    a->shape = &shape;
    a->part = PartOf(shape);
    a->node = node;
    a->parent = node.parent();
    a->prev = node.previous_sibling();
    Touch(shape);
    Record(std::move(a), "Edit");
}

namespace {
// Wraps one model operation in a step, rolled back when it throws.
class StepGuard {
  public:
    StepGuard(Drawing& d, const std::string& name) : m_d(d) { m_d.BeginStep(name); }
    // Without a Commit, whether through an exception or an early return, this undoes what was
    // recorded since the guard was made. Destructors may not throw by default, but EndStep can.
    ~StepGuard() noexcept(false) {
        if (!m_done) {
            m_d.EndStep(false);
        }
    }
    void Commit() {
        // Set before EndStep, so that a throw from there does not make the destructor end a second
        // step.
        m_done = true;
        m_d.EndStep(true);
    }

  private:
    Drawing& m_d;
    bool m_done = false;
};

// A ShapeNode outlives its shape, so a pointer kept across a deletion can still be read and is
// refused here.
void CheckLive(const ShapeNode& shape) {
    if (shape.IsDeleted()) {
        throw RuntimeError(HostError::ObjectDeleted, "The shape has been deleted.");
    }
}
}  // namespace

pugi::xml_node Drawing::AddSection(ShapeNode& shape, std::string_view sectionName) {
    CheckLive(shape);
    // An existing local section is returned without a step or a notification.
    if (pugi::xml_node existing = shape.Section(sectionName, -1, true)) {
        return existing;
    }
    StepGuard step(*this, "Add Section");
    // After the shape's single cells, before Geometry, Text and sub-shapes.
    pugi::xml_node x = shape.m_xml;
    pugi::xml_node after;
    // Passes the cells and triggers at the head; the first other element ends the search. With
    // none at the head, the section becomes the first child.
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
    Inserted(shape, sec);
    step.Commit();
    NotifyShape(shape);
    return sec;
}

pugi::xml_node Drawing::AddNamedRow(ShapeNode& shape, std::string_view sectionName,
                                    std::string_view rowName) {
    CheckLive(shape);
    // A dot would put the row out of reach, since ParseCellName divides there: "User.a.b" means
    // cell b of row a.
    if (rowName.empty() || rowName.find('.') != std::string_view::npos) {
        throw RuntimeError(HostError::BadArgument,
                           "Invalid row name '" + std::string(rowName) + "'.");
    }
    StepGuard step(*this, "Add Row");
    pugi::xml_node sec = AddSection(shape, sectionName);
    for (pugi::xml_node r = sec.child("Row"); r; r = r.next_sibling("Row")) {
        if (RowName(r) == rowName) {
            // A row deleted here is revived by dropping its mark and keeps the cells it still
            // holds; a live one is an error.
            if (IsDeletedRow(r)) {
                SetAttr(shape, r, "Del", std::nullopt);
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
    // These cells need no actions of their own, as they are recorded with the row below. Formula()
    // reads the Prompt's "No Formula" as an empty string.
    if (sectionName == "User") {
        pugi::xml_node v = row.append_child("Cell");
        v.append_attribute("N").set_value("Value");
        v.append_attribute("V").set_value("0");
        pugi::xml_node p = row.append_child("Cell");
        p.append_attribute("N").set_value("Prompt");
        p.append_attribute("V").set_value("");
        p.append_attribute("F").set_value("No Formula");
    }
    Inserted(shape, row);
    step.Commit();
    NotifyShape(shape);
    return row;
}

// Returns a cell that can be written on the shape itself and creates what is missing on the way:
// section, row and cell. It has to run inside a step, or each insertion becomes a separate undo
// entry.
pugi::xml_node Drawing::RowCellFor(ShapeNode& shape, std::string_view name) {
    const CellName cn = ParseCellName(name);
    if (!cn.valid) {
        throw RuntimeError(HostError::NoSuchCell, "Unknown cell name " + std::string(name) + ".");
    }
    const int state = shape.LocalState(name);
    if (state == 2) {
        throw RuntimeError(HostError::NoSuchCell, "Shape " + shape.Name() + ": the row of " +
                                                      std::string(name) + " is deleted.");
    }
    if (state == 1) {
        const ShapeNode::Index& idx = shape.GetIndex();
        pugi::xml_node local = cn.section.empty() ? idx.Find(ShapeNode::Index::Cell, cn.cell)
                                                  : ChildCell(idx.Row(cn.section, cn.row), cn.cell);
        if (local) {
            return local;
        }
    }
    // Only a cell that the master has may be made local. State 1 without a local cell passes on,
    // to have the cell added to the existing row.
    if (state == 0 && !shape.HasCell(name, false)) {
        throw RuntimeError(HostError::NoSuchCell,
                           "Shape " + shape.Name() + ": no cell named " + std::string(name) + ".");
    }
    // The cell exists (inherited, or its row is local without it): make it local.
    pugi::xml_node parent = shape.m_xml;
    if (!cn.section.empty()) {
        if (pugi::xml_node row = shape.GetIndex().Row(cn.section, cn.row)) {
            parent = row;
        } else {
            pugi::xml_node sec = AddSection(shape, cn.section);
            // The new row holds just the cell being written; FindCell still takes the others from
            // the master.
            parent = sec.append_child("Row");
            parent.append_attribute("N").set_value(std::string(cn.row).c_str());
            Inserted(shape, parent);
        }
    }
    pugi::xml_node cell;
    // A single cell goes behind the shape's last Cell. Within a row, Value goes first and other
    // cells last.
    if (cn.section.empty()) {
        pugi::xml_node lastCell;
        for (pugi::xml_node c = parent.child("Cell"); c; c = c.next_sibling("Cell")) {
            lastCell = c;
        }
        cell =
            lastCell ? parent.insert_child_after("Cell", lastCell) : parent.prepend_child("Cell");
    } else {
        cell = cn.cell == "Value" ? parent.prepend_child("Cell") : parent.append_child("Cell");
    }
    cell.append_attribute("N").set_value(std::string(cn.cell).c_str());
    Inserted(shape, cell);
    return cell;
}

// Takes three kinds of input. A quoted constant goes into V with the unit STR and no F. An empty
// formula gives an empty V and "No Formula". Anything else goes into F, and V follows only for a
// plain number: "1.5" sets both, while "Width*0.5" keeps the old V.
void Drawing::SetFormula(ShapeNode& shape, std::string_view cellName, const std::string& formula) {
    CheckLive(shape);
    if (!IsStorableText(formula)) {
        throw RuntimeError(HostError::BadArgument,
                           "The text holds characters a drawing cannot store (control "
                           "characters or invalid UTF-8).");
    }
    StepGuard step(*this, "Edit Cell");
    pugi::xml_node cell = RowCellFor(shape, cellName);
    if (std::optional<std::string> text = UnquoteFormula(formula)) {
        // A text-valued cell's element text gives way to V.
        for (pugi::xml_node c = cell.first_child(); c;) {
            // Taken before the move, after which the node's siblings are those in the graveyard.
            pugi::xml_node next = c.next_sibling();
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
                auto a = std::make_unique<Action>();
                a->kind = Action::Remove;
                a->shape = &shape;
                a->part = PartOf(shape);
                a->node = c;
                a->parent = cell;
                a->prev = c.previous_sibling();
                MoveToGraveyard(c);
                Record(std::move(a), "Edit Cell");
            }
            c = next;
        }
        SetAttr(shape, cell, "V", std::move(*text));
        SetAttr(shape, cell, "U", std::string("STR"));
        SetAttr(shape, cell, "F", std::nullopt);
    } else if (formula.empty()) {
        SetAttr(shape, cell, "V", std::string());
        SetAttr(shape, cell, "U", std::nullopt);
        SetAttr(shape, cell, "F", std::string("No Formula"));
    } else {
        if (IsNumberLiteral(formula)) {
            SetAttr(shape, cell, "V", formula);
        }
        // STR marks a text constant, which this cell no longer holds.
        if (Is(cell.attribute("U").value(), "STR")) {
            SetAttr(shape, cell, "U", std::nullopt);
        }
        SetAttr(shape, cell, "F", formula);
    }
    step.Commit();
    NotifyShape(shape);
}

void Drawing::Rename(ShapeNode& shape, const std::string& name) {
    CheckLive(shape);
    if (name.empty()) {
        throw RuntimeError(HostError::BadArgument, "A shape name cannot be empty.");
    }
    // Ends an open implicit step, so that the rename can be undone by itself.
    CloseImplicitStep();
    StepGuard step(*this, "Rename");
    pugi::xml_node x = shape.m_xml;
    const pugi::xml_attribute oldName = x.attribute("Name");
    const pugi::xml_attribute oldU = x.attribute("NameU");
    // NameU follows while it is missing or equal to the old Name: with both "Box", both become
    // "Pump", but a NameU of "Process" stays. This is settled before the first SetAttr, since the
    // attribute handles show the new text afterwards.
    const bool followU = !oldU || (oldName && Is(oldU.value(), oldName.value()));
    if (followU) {
        SetAttr(shape, x, "NameU", name);
        SetAttr(shape, x, "IsCustomNameU", std::string("1"));
    }
    SetAttr(shape, x, "Name", name);
    SetAttr(shape, x, "IsCustomName", std::string("1"));
    step.Commit();
    NotifyShape(shape);
}

void Drawing::DeleteShapes(const std::vector<ShapeNode*>& shapes) {
    // The shapes to move themselves. Null, deleted and master shapes are left out, as are repeats
    // and shapes inside another listed one, which go along with their ancestor.
    std::vector<ShapeNode*> roots;
    for (ShapeNode* s : shapes) {
        if (!s || s->m_deleted || !s->m_page) {
            continue;
        }
        bool covered = false;
        for (ShapeNode* p = s->m_parent; p; p = p->m_parent) {
            covered = covered || std::find(shapes.begin(), shapes.end(), p) != shapes.end();
        }
        if (!covered && std::find(roots.begin(), roots.end(), s) == roots.end()) {
            roots.push_back(s);
        }
    }
    if (roots.empty()) {
        return;
    }
    CloseImplicitStep();
    StepGuard step(*this, "Delete");
    std::vector<Page*> pages;
    for (ShapeNode* s : roots) {
        Page* page = s->m_page;
        // IDs of the whole subtree, because a connection may end at a sub-shape.
        std::unordered_set<std::int32_t> ids;
        std::vector<ShapeNode*> stack{s};
        while (!stack.empty()) {
            ShapeNode* n = stack.back();
            stack.pop_back();
            ids.insert(n->m_id);
            stack.insert(stack.end(), n->m_children.begin(), n->m_children.end());
        }
        // The place is read before the move changes it. The action names the page and no shape, so
        // a replay rebuilds the page's list.
        auto remove = [&](pugi::xml_node node) {
            auto a = std::make_unique<Action>();
            a->kind = Action::Remove;
            a->page = page;
            a->part = &page->m_part;
            a->node = node;
            a->parent = node.parent();
            a->prev = node.previous_sibling();
            MoveToGraveyard(node);
            Record(std::move(a), "Delete");
        };
        remove(s->m_xml);
        // Connections to or from the deleted shapes go with them.
        pugi::xml_node connects = page->Contents().child("Connects");
        for (pugi::xml_node c = connects.child("Connect"); c;) {
            pugi::xml_node next = c.next_sibling("Connect");
            if (ids.count(ToInt(c.attribute("FromSheet").value(), -1)) ||
                ids.count(ToInt(c.attribute("ToSheet").value(), -1))) {
                remove(c);
            }
            c = next;
        }
        page->m_dirty = true;
        if (std::find(pages.begin(), pages.end(), page) == pages.end()) {
            pages.push_back(page);
        }
    }
    // Done before the commit, whose undo notification may lead observers to read these pages.
    for (Page* p : pages) {
        p->Rebuild();
    }
    step.Commit();
    for (Page* p : pages) {
        NotifyPage(*p);
    }
}

std::string Drawing::CopyShapes(const std::vector<ShapeNode*>& shapes) const {
    pugi::xml_document clip;
    pugi::xml_node root = clip.append_child(kClipRoot);
    for (ShapeNode* s : shapes) {
        if (s && !s->m_deleted && s->m_page) {
            root.append_copy(s->m_xml);
        }
    }
    std::ostringstream out;
    // Raw output adds no indentation, which would come back as text, since PasteShapes keeps text
    // made of whitespace alone.
    clip.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

std::vector<ShapeNode*> Drawing::PasteShapes(Page& page, const std::string& copied, double dx,
                                             double dy) {
    pugi::xml_document clip;
    if (!clip.load_buffer(copied.data(), copied.size(),
                          pugi::parse_default | pugi::parse_ws_pcdata) ||
        !Is(clip.document_element().name(), kClipRoot)) {
        throw RuntimeError(HostError::BadArgument, "The clipboard holds no shapes of a drawing.");
    }
    page.Shapes();  // brings the ID counter up to date
    CloseImplicitStep();
    StepGuard step(*this, "Paste");
    pugi::xml_node contents = page.Contents();
    pugi::xml_node shapesEl = contents.child("Shapes");
    if (!shapesEl) {
        // Being the first child, the container needs no prev in its action: a null one puts it
        // back in front.
        shapesEl = contents.prepend_child("Shapes");
        auto a = std::make_unique<Action>();
        a->kind = Action::Insert;
        a->page = &page;
        a->part = &page.m_part;
        a->node = shapesEl;
        a->parent = contents;
        Record(std::move(a), "Paste");
    }
    std::vector<pugi::xml_node> added;
    // New IDs continue from the page's highest. If that is 40, a pasted group with two sub-shapes
    // becomes 41, its second sub-shape 42 and its first 43, because the stack hands out the last
    // one pushed first.
    std::int32_t nextId = page.m_maxId;
    std::unordered_set<std::string> taken;
    // An unnamed shape enters as "Sheet.<ID>", so a copy cannot take that name either.
    for (ShapeNode* n : page.AllShapes()) {
        taken.insert(n->Name());
        taken.insert(n->NameU());
    }
    for (pugi::xml_node s = clip.document_element().child("Shape"); s;
         s = s.next_sibling("Shape")) {
        pugi::xml_node copy = shapesEl.append_copy(s);
        std::vector<pugi::xml_node> stack{copy};
        while (!stack.empty()) {
            pugi::xml_node n = stack.back();
            stack.pop_back();
            n.attribute("ID").set_value(++nextId);
            // Otherwise the copy would carry the same UniqueID as its original.
            n.remove_attribute("UniqueID");
            NameCopy(n, nextId, taken);
            for (pugi::xml_node c = n.child("Shapes").child("Shape"); c;
                 c = c.next_sibling("Shape")) {
                stack.push_back(c);
            }
        }
        // Applied to the top shape of each copy; the numbers of its sub-shapes stay as they were.
        // An offset of 0 leaves the stored text untouched.
        auto shift = [&](const char* cellName, double delta) {
            if (delta == 0) {
                return;
            }
            pugi::xml_node c = ChildCell(copy, cellName);
            if (c) {
                c.attribute("V").set_value(
                    FormatNumber(c.attribute("V").as_double() + delta).c_str());
            }
        };
        shift("PinX", dx);
        shift("PinY", dy);
        // Recorded last, so that one Insert covers the new IDs, names and position. An earlier
        // copy is in place by now and may serve as prev.
        auto a = std::make_unique<Action>();
        a->kind = Action::Insert;
        a->page = &page;
        a->part = &page.m_part;
        a->node = copy;
        a->parent = shapesEl;
        a->prev = copy.previous_sibling();
        Record(std::move(a), "Paste");
        added.push_back(copy);
    }
    page.m_dirty = true;
    // Gives the copies their ShapeNodes, which the lookup in m_nodeOf below depends on.
    page.Rebuild();
    step.Commit();
    NotifyPage(page);
    std::vector<ShapeNode*> out;
    for (pugi::xml_node x : added) {
        out.push_back(m_nodeOf.at(x.internal_object()));
    }
    return out;
}

namespace {
// A shape's place and size, rounded, for finding shapes exactly on top of each other.
using Footprint = std::tuple<long long, long long, long long, long long>;
// Rounding to a millionth makes values that differ by floating-point noise compare equal:
// 1.0000000001 and 1 both give 1000000.
Footprint FootprintOf(double pinX, double pinY, double width, double height) {
    auto r = [](double v) { return std::llround(v * 1e6); };
    return {r(pinX), r(pinY), r(width), r(height)};
}
double CellNumber(pugi::xml_node shape, const char* name) {
    return ChildCell(shape, name).attribute("V").as_double();
}
}  // namespace

// Returns the first multiple of the step, starting with 0, at which no copied top shape falls
// exactly on one of the page's. With steps of 0.25 and a match at 0, the next try is 0.25. After
// 100 failures it returns 100 steps without testing them.
std::pair<double, double> Drawing::FreePasteOffset(const Page& page, const std::string& copied,
                                                   double stepX, double stepY) const {
    pugi::xml_document clip;
    // Unreadable text gives no offset and no error; PasteShapes is the one that throws for it.
    if (!clip.load_buffer(copied.data(), copied.size()) ||
        !Is(clip.document_element().name(), kClipRoot)) {
        return {0, 0};
    }
    std::set<Footprint> onPage;
    for (const ShapeNode* s : page.Shapes()) {
        auto number = [s](const char* name) {
            const std::optional<CellData> c = s->FindCell(name);
            return c ? std::atof(std::string(c->v).c_str()) : 0.0;
        };
        onPage.insert(
            FootprintOf(number("PinX"), number("PinY"), number("Width"), number("Height")));
    }
    constexpr int kTries = 100;
    for (int k = 0; k < kTries; ++k) {
        const double dx = stepX * k;
        const double dy = stepY * k;
        bool covers = false;
        for (pugi::xml_node s = clip.document_element().child("Shape"); s && !covers;
             s = s.next_sibling("Shape")) {
            covers =
                onPage.count(FootprintOf(CellNumber(s, "PinX") + dx, CellNumber(s, "PinY") + dy,
                                         CellNumber(s, "Width"), CellNumber(s, "Height")));
        }
        if (!covers) {
            return {dx, dy};
        }
    }
    return {stepX * kTries, stepY * kTries};
}

// A mark is the length of m_pending when the step starts, which lets nested steps share one list.
// The outermost step sets the name.
void Drawing::BeginStep(const std::string& name) {
    if (m_stepMarks.empty()) {
        m_stepName = name;
    }
    m_stepMarks.push_back(m_pending.size());
}

void Drawing::EndStep(bool commit) {
    if (m_stepMarks.empty()) {
        throw RuntimeError(HostError::InvalidOperation, "No undo step is open.");
    }
    const std::size_t mark = m_stepMarks.back();
    m_stepMarks.pop_back();
    // Undoes the actions after this step's mark and keeps those of the steps around it: with three
    // pending and a mark of 2, just the third is rolled back.
    if (!commit && m_pending.size() > mark) {
        std::vector<std::unique_ptr<Action>> rolled(
            std::make_move_iterator(m_pending.begin() + static_cast<std::ptrdiff_t>(mark)),
            std::make_move_iterator(m_pending.end()));
        m_pending.resize(mark);
        ApplyStep(rolled, true);
    }
    // Say an implicit step with mark 0 and two actions was adopted by a scope with mark 2. When
    // the scope ends, one mark is left and is popped too, so all actions form one undo entry.
    // After a rollback the first two remain, under the implicit step's name.
    if (m_implicit == Implicit::Adopted && m_stepMarks.size() == 1) {
        // The adopting scope ended: the implicit step ends with it, under the
        // scope's name when committed, else under its own.
        if (!commit) {
            m_stepName = m_implicitName;
        }
        m_stepMarks.pop_back();
    }
    if (m_stepMarks.empty()) {
        m_implicit = Implicit::None;
    }
    // A step without actions leaves no entry and does not clear the redo list.
    if (m_stepMarks.empty() && !m_pending.empty()) {
        // Saved at 3 entries, undone to 1 and then edited, the stack would reach 3 again with the
        // second edit and pass for the saved state.
        if (m_cleanIndex > static_cast<std::int64_t>(m_undo.size())) {
            m_cleanIndex = -1;  // the saved state was undone and is now out of reach
        }
        m_undo.push_back(Step{m_stepName, std::move(m_pending)});
        m_pending.clear();
        m_redo.clear();
        NotifyUndo();
    }
}

// Does nothing while a step is open, which then takes in the edits that follow.
void Drawing::BeginImplicitStep(const std::string& name) {
    if (!m_stepMarks.empty()) {
        return;
    }
    BeginStep(name);
    m_implicit = Implicit::Open;
    m_implicitName = name;
}

void Drawing::CloseImplicitStep() {
    // An implicit step with a step nested in it stays open, and an adopted one ends with its scope
    // in EndStep.
    if (m_implicit == Implicit::Open && m_stepMarks.size() == 1) {
        EndStep(true);
    }
}

// Takes over an open implicit step instead of committing it, so the edits before the scope and
// those inside are undone together. It needs a matching EndStep, just as BeginStep does.
void Drawing::BeginScope(const std::string& name) {
    if (m_implicit == Implicit::Open && m_stepMarks.size() == 1) {
        m_stepName = name;
        m_implicit = Implicit::Adopted;
    }
    BeginStep(name);
}

std::vector<std::string> Drawing::UndoNames() const {
    std::vector<std::string> out;
    // The stack grows at the end, so walking it backwards lists the next step to undo first.
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it) {
        out.push_back(it->name);
    }
    return out;
}

std::vector<std::string> Drawing::RedoNames() const {
    std::vector<std::string> out;
    for (auto it = m_redo.rbegin(); it != m_redo.rend(); ++it) {
        out.push_back(it->name);
    }
    return out;
}

void Drawing::Undo() {
    // Committed first, the implicit step can be undone by this very call. A step still open after
    // that is refused, because its pending actions build on the state that would change.
    CloseImplicitStep();
    if (InStep()) {
        throw RuntimeError(HostError::InvalidOperation, "Cannot undo while an undo scope is open.");
    }
    if (m_undo.empty()) {
        return;
    }
    Step step = std::move(m_undo.back());
    m_undo.pop_back();
    ApplyStep(step.actions, true);
    // The step has been turned round by ApplyStep, so it can be replayed forwards as it is.
    m_redo.push_back(std::move(step));
    NotifyUndo();
}

void Drawing::Redo() {
    CloseImplicitStep();
    if (InStep()) {
        throw RuntimeError(HostError::InvalidOperation, "Cannot redo while an undo scope is open.");
    }
    if (m_redo.empty()) {
        return;
    }
    Step step = std::move(m_redo.back());
    m_redo.pop_back();
    ApplyStep(step.actions, false);
    // Pushed directly and not through EndStep, which would clear the redo entries still waiting.
    m_undo.push_back(std::move(step));
    NotifyUndo();
}

bool Drawing::Modified() const {
    // The drawing counts as saved when the undo stack has the height noted at the last save, so
    // undoing back to that point clears the flag. A noted -1 matches no height, and pending
    // actions count as a change at once.
    return !m_pending.empty() || m_cleanIndex != static_cast<std::int64_t>(m_undo.size());
}

void Drawing::SetClean() {
    // Closed first, so that its edits are part of the height noted below.
    CloseImplicitStep();
    m_cleanIndex = static_cast<std::int64_t>(m_undo.size());
}

void Drawing::Save(const std::string& path, const Progress& progress) {
    CloseImplicitStep();
    m_package->Save(path, progress);
    // A save that throws does not get here, so the drawing still counts as modified.
    m_lastMarked = nullptr;
    m_cleanIndex = static_cast<std::int64_t>(m_undo.size());
}

}  // namespace host
