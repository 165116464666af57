/*
 * Works out the value a shape's cell has when it may stand in the shape, in its master's shape or
 * in a style. SheetOf gathers these sources as a Sheet, and the other lookups read from it,
 * nearest source first. ReadCells and StyleCells flatten the XML into arrays indexed by CellKey;
 * the resolver caches them and a Sheet points into the caches, so a Sheet must not outlive its
 * resolver. The values are pointers into the pugixml document, which has to stay loaded and
 * unchanged while they are in use.
 */
#include "host/render/CellResolver.h"

#include "host/render/RenderScene.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>

namespace render {
namespace {

// A name's position is its CellKey, so adding or moving one needs the same change in the enum. The
// row cells come last, Character cells from "Color" and Paragraph cells from "HorzAlign", because
// ReadCells tells them apart by key range. A name missing at the end would leave a null pointer,
// from which KeyOf cannot make a string_view.
constexpr std::array<const char*, kCellCount> kCellNames = {"PinX",
                                                            "PinY",
                                                            "Width",
                                                            "Height",
                                                            "LocPinX",
                                                            "LocPinY",
                                                            "Angle",
                                                            "FlipX",
                                                            "FlipY",
                                                            "LineWeight",
                                                            "LineColor",
                                                            "LinePattern",
                                                            "LineCap",
                                                            "LineColorTrans",
                                                            "BeginArrow",
                                                            "EndArrow",
                                                            "BeginArrowSize",
                                                            "EndArrowSize",
                                                            "QuickStyleLineColor",
                                                            "FillForegnd",
                                                            "FillPattern",
                                                            "FillForegndTrans",
                                                            "FillBkgnd",
                                                            "FillBkgndTrans",
                                                            "FillGradientEnabled",
                                                            "FillGradientDir",
                                                            "FillGradientAngle",
                                                            "ShdwForegnd",
                                                            "ShdwForegndTrans",
                                                            "ShdwPattern",
                                                            "ShapeShdwOffsetX",
                                                            "ShapeShdwOffsetY",
                                                            "ShapeShdwType",
                                                            "QuickStyleFillColor",
                                                            "TxtPinX",
                                                            "TxtPinY",
                                                            "TxtWidth",
                                                            "TxtHeight",
                                                            "TxtLocPinX",
                                                            "TxtLocPinY",
                                                            "TxtAngle",
                                                            "VerticalAlign",
                                                            "LeftMargin",
                                                            "RightMargin",
                                                            "TopMargin",
                                                            "BottomMargin",
                                                            "HideText",
                                                            "BeginX",
                                                            "EndX",
                                                            "ImgOffsetX",
                                                            "ImgOffsetY",
                                                            "ImgWidth",
                                                            "ImgHeight",
                                                            "Color",
                                                            "Size",
                                                            "Style",
                                                            "Font",
                                                            "ColorTrans",
                                                            "Strikethru",
                                                            "DblUnderline",
                                                            "Pos",
                                                            "Case",
                                                            "HorzAlign",
                                                            "IndFirst",
                                                            "IndLeft",
                                                            "IndRight",
                                                            "SpLine",
                                                            "SpBefore",
                                                            "SpAfter",
                                                            "Bullet",
                                                            "BulletStr"};

// The style a cell inherits from: 0 line, 1 fill, 2 text.
constexpr int kLineStyle = 0;
constexpr int kFillStyle = 1;
constexpr int kTextStyle = 2;

// Relies on the order of the keys: line cells and fill cells are unbroken runs, and the shadow
// cells lie inside the fill run. Whatever is outside both runs, even PinX or Width, is looked up
// in the text style.
int StyleKindOf(CellKey key) {
    if (key >= kLineWeight && key <= kQuickStyleLineColor) {
        return kLineStyle;
    }
    if (key >= kFillForegnd && key <= kQuickStyleFillColor) {
        return kFillStyle;
    }
    return kTextStyle;
}

// The ID of the style a sheet names for that kind; -1 when none.
int StyleAttr(pugi::xml_node sheet, int kind) {
    const char* attr = kind == kLineStyle   ? "LineStyle"
                       : kind == kFillStyle ? "FillStyle"
                                            : "TextStyle";
    pugi::xml_attribute a = sheet.attribute(attr);
    return a ? a.as_int(-1) : -1;
}

// The key of a cell name among keys [from, to); -1 for a name the renderer
// does not read. A hash lookup: shapes have dozens of cells.
int KeyOf(const char* name, int from, int to) {
    // Built once, at the first call. The views point at string literals, which live as long as the
    // program.
    static const std::unordered_map<std::string_view, int> keys = [] {
        std::unordered_map<std::string_view, int> m;
        for (int i = 0; i < kCellCount; ++i) {
            m.emplace(kCellNames[static_cast<std::size_t>(i)], i);
        }
        return m;
    }();
    // "Color", "Size", "Style" and "HorzAlign" are row cells; the range keeps
    // a shape cell of the same name apart.
    auto it = keys.find(std::string_view(name));
    if (it == keys.end() || it->second < from || it->second >= to) {
        return -1;
    }
    return it->second;
}

// Row 0 of a section: IX='0' or the first row.
pugi::xml_node FirstRow(pugi::xml_node section) {
    // A row with IX='0' wins wherever it stands in the section. A section without rows gives a
    // null node, and looping over the children of a null node does nothing.
    pugi::xml_node first;
    for (pugi::xml_node row : section.children("Row")) {
        if (!first) {
            first = row;
        }
        if (std::strcmp(row.attribute("IX").value(), "0") == 0) {
            return row;
        }
    }
    return first;
}

// Flattens one shape or style sheet into an array of value pointers, taking only the first row of
// its Character and Paragraph sections; other rows are read on demand through Row and RowValue. A
// cell that is absent stays null and so lets inheritance go on, while a cell without a V attribute
// gives an empty string, which counts as present. When a cell occurs twice, the later one wins.
CellSet ReadCells(pugi::xml_node sheet) {
    CellSet set;
    for (pugi::xml_node child : sheet.children()) {
        const char* tag = child.name();
        if (std::strcmp(tag, "Cell") == 0) {
            const int key = KeyOf(child.attribute("N").value(), 0, kCharColor);
            if (key >= 0) {
                set.v[static_cast<std::size_t>(key)] = child.attribute("V").value();
            }
        } else if (std::strcmp(tag, "Section") == 0) {
            const char* n = child.attribute("N").value();
            const bool chr = std::strcmp(n, "Character") == 0;
            const bool para = !chr && std::strcmp(n, "Paragraph") == 0;
            if (!chr && !para) {
                continue;
            }
            pugi::xml_node row = FirstRow(child);
            for (pugi::xml_node cell : row.children("Cell")) {
                const int key =
                    chr ? KeyOf(cell.attribute("N").value(), kCharColor, kParaHorzAlign)
                        : KeyOf(cell.attribute("N").value(), kParaHorzAlign, kCellCount);
                if (key >= 0) {
                    set.v[static_cast<std::size_t>(key)] = cell.attribute("V").value();
                }
            }
        }
    }
    return set;
}

// A local element and the master's one it overrides, by IX.
using Merged = std::map<int, std::pair<pugi::xml_node, pugi::xml_node>>;

// A flag cell of a Geometry section: the shape's section's, else the master's.
bool SectionFlag(pugi::xml_node local, pugi::xml_node master, const char* name) {
    // The first section that has the cell decides, so a shape's 0 switches off a flag its master
    // sets. Either node may be null and then simply has no cells.
    for (pugi::xml_node sec : {local, master}) {
        for (pugi::xml_node c : sec.children("Cell")) {
            if (std::strcmp(c.attribute("N").value(), name) == 0) {
                return CellNumber(c.attribute("V").value(), 0) != 0;
            }
        }
    }
    return false;
}

// A Geometry row from the master's row with the shape's cells over it.
GeometryRow GeometryRowOf(pugi::xml_node local, pugi::xml_node master) {
    GeometryRow r;
    r.type = local.attribute("T").value();
    if (r.type.empty()) {
        r.type = master.attribute("T").value();
    }
    // The master goes first so that the shape's cells overwrite its values. A cell the shape
    // leaves out keeps the master's value: with X=1, Y=2 in the master and X=5 in the shape, the
    // row ends up with x 5 and y 2.
    for (pugi::xml_node row : {master, local}) {
        for (pugi::xml_node c : row.children("Cell")) {
            const char* n = c.attribute("N").value();
            // The cells read here have one-letter names; the test skips longer and empty names
            // before the switch looks at the first letter alone.
            if (n[0] == '\0' || n[1] != '\0') {
                continue;
            }
            const char* f = c.attribute("F").value();
            // "Inh" marks an inherited formula, not a formula text. Skipping it keeps the master's
            // formula from the first round, even where the shape's cell brings a new value.
            const bool ownFormula = *f != '\0' && std::strcmp(f, "Inh") != 0;
            const double v = CellNumber(c.attribute("V").value(), 0);
            switch (n[0]) {
                case 'X':
                    r.x = v;
                    break;
                case 'Y':
                    r.y = v;
                    break;
                case 'A':
                    r.a = v;
                    if (ownFormula) {
                        r.formulaA = f;
                    }
                    break;
                case 'B':
                    r.b = v;
                    break;
                case 'C':
                    r.c = v;
                    break;
                case 'D':
                    r.d = v;
                    break;
                case 'E':
                    // Only the formula of this cell is kept; its value is not used.
                    if (ownFormula) {
                        r.formulaE = f;
                    }
                    break;
                default:
                    break;
            }
        }
    }
    return r;
}

// The rows of a Geometry section and of the master's one it overrides, by IX
// (rows without IX count on from 1).
Merged GeometryRows(pugi::xml_node local, pugi::xml_node master) {
    Merged rows;
    auto collect = [&](pugi::xml_node sec, bool isLocal) {
        // Rows with the IX values 1, none, 5, none are filed under 1, 2, 5 and 6. The count starts
        // anew for each sheet, so unnumbered rows of shape and master pair up by position.
        int next = 1;
        for (pugi::xml_node row : sec.children("Row")) {
            const int ix = row.attribute("IX").as_int(next);
            next = ix + 1;
            // The map creates the slot on first use, leaving the other side null when only one
            // sheet has the row. It also sorts the rows by IX, whatever their order in the XML.
            auto& slot = rows[ix];
            (isLocal ? slot.first : slot.second) = row;
        }
    };
    collect(local, true);
    collect(master, false);
    return rows;
}

}  // namespace

// Takes the number at the start of the text and ignores what follows, so "2.5 in" gives 2.5. Null,
// empty or non-numeric text gives the fallback, as do "nan" and a number too large for a double
// such as "1e999", so callers need not test for infinities.
double CellNumber(const char* value, double fallback) {
    if (value == nullptr || *value == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const double v = std::strtod(value, &end);
    if (end == value || !std::isfinite(v)) {
        return fallback;
    }
    return v;
}

// Indexes the style sheets by ID, so that following a chain of parents needs no search through the
// XML. A style without an ID lands under -1, which the lookups here do not ask for, since they
// stop at negative IDs. For a repeated ID the last style stays.
CellResolver::CellResolver(pugi::xml_node documentRoot) : m_doc(documentRoot) {
    for (pugi::xml_node style : m_doc.child("StyleSheets").children("StyleSheet")) {
        m_styles[style.attribute("ID").as_int(-1)] = style;
    }
}

// Reads a sheet's cells once and then answers from the cache, keyed by the address of the XML
// node. A sheet edited after its first read would still give the old pointers. SheetOf keeps the
// addresses of these sets while more are added, so the container must be one that does not move
// its elements when it grows.
const CellSet& CellResolver::CellsOf(pugi::xml_node sheet) {
    auto it = m_cells.find(sheet.internal_object());
    if (it != m_cells.end()) {
        return it->second;
    }
    return m_cells.emplace(sheet.internal_object(), ReadCells(sheet)).first->second;
}

// Collects what Value needs for one shape, so that later lookups are array reads and not XML
// searches. masterShape may be null, and then the master's cells are left unset, which Value
// checks for.
Sheet CellResolver::SheetOf(pugi::xml_node shape, pugi::xml_node masterShape) {
    Sheet s;
    s.local = shape;
    s.master = masterShape;
    s.localCells = &CellsOf(shape);
    if (masterShape) {
        s.masterCells = &CellsOf(masterShape);
    }
    for (int kind : {kLineStyle, kFillStyle, kTextStyle}) {
        int id = StyleAttr(shape, kind);
        // The style is chosen for each kind on its own: a shape that names just a FillStyle still
        // takes its line and text styles from the master.
        if (id < 0 && masterShape) {
            id = StyleAttr(masterShape, kind);
        }
        s.styleIds[static_cast<std::size_t>(kind)] = id;
        s.styleCells[static_cast<std::size_t>(kind)] = &StyleCells(id, kind);
    }
    return s;
}

// Gives the cells of a style with those of its ancestors already filled in, so Value needs a
// single read for the whole chain. The result is cached for each pair of style and kind.
const CellSet& CellResolver::StyleCells(int styleId, int kind) {
    if (styleId < 0) {
        return m_noCells;
    }
    // Gives each pair its own number: style 7 as a fill style is 7 * 3 + 1 = 22. The product is
    // made in 64 bits, as a large ID times 3 could overflow an int.
    const std::int64_t key = static_cast<std::int64_t>(styleId) * 3 + kind;
    auto found = m_styleCells.find(key);
    if (found != m_styleCells.end()) {
        return found->second;
    }
    // Each cell from the nearest style of the chain that has it; the chain
    // ends at an unknown style, a style that is its own parent, or 16 deep.
    CellSet merged;
    // The depth limit also ends a ring of several styles; going round it again changes nothing,
    // since cells already found are not overwritten.
    for (int depth = 0, id = styleId; depth < 16 && id >= 0; ++depth) {
        auto it = m_styles.find(id);
        if (it == m_styles.end()) {
            break;
        }
        const CellSet& own = CellsOf(it->second);
        for (std::size_t k = 0; k < merged.v.size(); ++k) {
            if (merged.v[k] == nullptr) {
                merged.v[k] = own.v[k];
            }
        }
        // The parent is read from the attribute of the same kind, so one style can have different
        // parents for line, fill and text. Sets merged for one kind therefore cannot serve
        // another.
        const int parent = StyleAttr(it->second, kind);
        if (parent == id) {
            break;
        }
        id = parent;
    }
    return m_styleCells.emplace(key, merged).first->second;
}

// Looks in the shape, then its master, then the style of the cell's kind, and returns null when
// none has the cell. An empty string in a nearer source ends the search like any other value.
const char* CellResolver::Value(const Sheet& s, CellKey key) {
    const auto k = static_cast<std::size_t>(key);
    if (const char* v = s.localCells->v[k]) {
        return v;
    }
    if (s.masterCells != nullptr) {
        if (const char* v = s.masterCells->v[k]) {
            return v;
        }
    }
    return s.styleCells[static_cast<std::size_t>(StyleKindOf(key))]->v[k];
}

// A value that is no color, such as a word, gives the fallback; the search does not go on to the
// master or style behind it.
QColor CellResolver::Color(const Sheet& s, CellKey key, const QColor& fallback) {
    const char* v = Value(s, key);
    if (v == nullptr) {
        return fallback;
    }
    QColor c = ParseColor(v, m_doc);
    return c.isValid() ? c : fallback;
}

// The element is taken whole from the shape or else from the master; their contents are not
// merged.
pugi::xml_node CellResolver::Element(const Sheet& s, const char* name) {
    pugi::xml_node e = s.local.child(name);
    if (!e && s.master) {
        e = s.master.child(name);
    }
    return e;
}

// Finds the row with this IX in the shape and in the master separately, leaving a null node where
// there is none, so that RowValue can prefer one cell by cell. Rows without IX count on from 0
// here, not from 1 as in a Geometry section.
SheetRow CellResolver::Row(const Sheet& s, const char* section, int ix) {
    auto rowOf = [&](pugi::xml_node sheet) -> pugi::xml_node {
        for (pugi::xml_node sec : sheet.children("Section")) {
            if (std::strcmp(sec.attribute("N").value(), section) != 0) {
                continue;
            }
            int next = 0;
            for (pugi::xml_node row : sec.children("Row")) {
                const int rix = row.attribute("IX").as_int(next);
                next = rix + 1;
                if (rix == ix) {
                    return row;
                }
            }
        }
        return {};
    };
    return {rowOf(s.local), s.master ? rowOf(s.master) : pugi::xml_node()};
}

// Asks the shape's row first, then the master's, each by cell name, as these rows are not in the
// cached arrays.
const char* CellResolver::RowValue(const Sheet& s, const SheetRow& row, CellKey key) {
    const char* name = kCellNames[static_cast<std::size_t>(key)];
    for (pugi::xml_node r : {row.local, row.master}) {
        if (r) {
            if (pugi::xml_node c = r.find_child_by_attribute("Cell", "N", name)) {
                return c.attribute("V").value();
            }
        }
    }
    // Here the search falls back to the first row's cells and then the text style. A third
    // Character row without "Size", and with none in the master's row, gets the size of the
    // shape's first row.
    return Value(s, key);
}

// Pairs the sections of shape and master by IX, counting on from 0 where it is missing, and then
// merges each pair row by row. The result is in IX order and leaves out deleted and hidden
// sections; a section without rows is still returned.
std::vector<GeometrySection> CellResolver::Geometry(const Sheet& s) {
    Merged sections;
    auto collect = [&](pugi::xml_node sheet, bool isLocal) {
        int next = 0;
        for (pugi::xml_node sec : sheet.children("Section")) {
            if (std::strcmp(sec.attribute("N").value(), "Geometry") != 0) {
                continue;
            }
            const int ix = sec.attribute("IX").as_int(next);
            next = ix + 1;
            auto& slot = sections[ix];
            (isLocal ? slot.first : slot.second) = sec;
        }
    };
    collect(s.local, true);
    if (s.master) {
        collect(s.master, false);
    }
    std::vector<GeometrySection> out;
    for (const auto& entry : sections) {
        // Plain variables: clang 14 cannot capture structured bindings.
        const pugi::xml_node local = entry.second.first;
        const pugi::xml_node master = entry.second.second;
        // The Del flag belongs to the shape's section but removes the master's one too, which is
        // why it is tested after pairing. Otherwise the inherited section would be drawn again.
        if (local && local.attribute("Del").as_int() != 0) {
            continue;
        }
        GeometrySection g;
        g.noFill = SectionFlag(local, master, "NoFill");
        g.noLine = SectionFlag(local, master, "NoLine");
        g.noShow = SectionFlag(local, master, "NoShow");
        if (g.noShow) {
            continue;
        }
        for (const auto& row : GeometryRows(local, master)) {
            // A single inherited row is deleted in the same way, while the rest of the section
            // stays.
            if (row.second.first && row.second.first.attribute("Del").as_int() != 0) {
                continue;
            }
            g.rows.push_back(GeometryRowOf(row.second.first, row.second.second));
        }
        out.push_back(std::move(g));
    }
    return out;
}

// Starts from one inherited section, the master's or else that of the nearest fill style that has
// it, and lays the shape's rows over it. Rows are replaced whole, not cell by cell as in Geometry.
std::vector<pugi::xml_node> CellResolver::FillGradientRows(const Sheet& s) {
    auto sectionOf = [](pugi::xml_node sheet) {
        return sheet.find_child_by_attribute("Section", "N", "FillGradient");
    };
    pugi::xml_node inherited = s.master ? sectionOf(s.master) : pugi::xml_node();
    int styleId = s.styleIds[static_cast<std::size_t>(kFillStyle)];
    // Does not run at all when the master has the section. The depth limit ends a ring of styles,
    // and a style that is its own parent ends the chain through -1.
    for (int depth = 0; !inherited && depth < 16 && styleId >= 0; ++depth) {
        auto it = m_styles.find(styleId);
        if (it == m_styles.end()) {
            break;
        }
        inherited = sectionOf(it->second);
        const int parent = StyleAttr(it->second, kFillStyle);
        styleId = parent == styleId ? -1 : parent;
    }
    std::map<int, pugi::xml_node> rows;
    // The shape's section has to come second, as a later row with the same IX replaces the earlier
    // one.
    for (pugi::xml_node section : {inherited, sectionOf(s.local)}) {
        int next = 0;
        for (pugi::xml_node row : section.children("Row")) {
            const int ix = row.attribute("IX").as_int(next);
            next = ix + 1;
            rows[ix] = row;
        }
    }
    std::vector<pugi::xml_node> out;
    for (const auto& entry : rows) {
        // Deleted rows are dropped only after the overlay, so that they can displace inherited
        // ones first: rows 0, 1 and 2 with a local row 1 marked Del leave 0 and 2.
        if (entry.second.attribute("Del").as_int() == 0) {
            out.push_back(entry.second);
        }
    }
    return out;
}

namespace {

// The built-in colors by index, 0 to 23. The entries carry no alpha, which is fine for
// QColor::fromRgb: it ignores alpha and makes them opaque.
const std::array<QRgb, 24> kPalette = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                       0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000,
                                       0x800080, 0x008080, 0xC0C0C0, 0xE6E6E6, 0xCDCDCD, 0xB3B3B3,
                                       0x9A9A9A, 0x808080, 0x666666, 0x4D4D4D, 0x333333, 0x1A1A1A};

}  // namespace

// Reads either a "#" color or a decimal index and returns an invalid QColor for anything else,
// which Color turns into its fallback. "19" gives the gray 0x808080 from the palette; 24 and up
// are looked up in the document's ColorEntry list.
QColor ParseColor(const char* value, pugi::xml_node documentRoot) {
    if (value == nullptr) {
        return {};
    }
    if (value[0] == '#') {
        QColor c(QString::fromLatin1(value));
        return c.isValid() ? c : QColor();
    }
    char* end = nullptr;
    const long idx = std::strtol(value, &end, 10);
    // The whole text must be a number, unlike in CellNumber: "12pt" is refused, not read as 12.
    if (end == value || *end != '\0' || idx < 0) {
        return {};
    }
    if (idx < static_cast<long>(kPalette.size())) {
        return QColor::fromRgb(kPalette[static_cast<std::size_t>(idx)]);
    }
    for (pugi::xml_node e : documentRoot.child("Colors").children("ColorEntry")) {
        if (e.attribute("IX").as_int(-1) == idx) {
            // The null document stops the recursion after one step: an entry whose RGB is itself
            // an index can reach the palette but not another entry, so entries cannot refer to
            // each other in a ring.
            return ParseColor(e.attribute("RGB").value(), pugi::xml_node());
        }
    }
    return {};
}

}  // namespace render
