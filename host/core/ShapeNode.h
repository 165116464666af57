#pragma once

// A shape of a page or of a master, and the cells it has or inherits: the
// read side of the drawing model. Shapes are made and kept by the drawing's
// ShapeIndex; changes go through Drawing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "hostapi/FormulaView.h"

namespace host {

class CellTable;
class Drawing;
class Page;

// One cell as stored: its element and the values of its V, U and F
// attributes (empty views when absent). `inherited` is true when the cell was
// found on the master rather than on the shape itself.
struct CellData {
    pugi::xml_node node;
    std::string_view v;
    std::string_view u;
    std::string_view f;
    bool hasV = false;
    bool hasF = false;
    bool inherited = false;
    // The cell's value text: V, or the element text of a text-valued cell.
    std::string Value() const;
};

// A shape of a page or of a master. Owned by its Drawing; the pointer stays
// valid for the drawing's lifetime, also after the shape is deleted.
class ShapeNode {
  public:
    ShapeNode();
    ~ShapeNode();
    ShapeNode(const ShapeNode&) = delete;
    ShapeNode& operator=(const ShapeNode&) = delete;

    std::int32_t Id() const { return m_id; }
    // The name the host shows: Name, else NameU, else "Sheet.<ID>".
    std::string Name() const;
    // NameU, else Name, else "Sheet.<ID>".
    std::string NameU() const;
    // "Shape", "Group", "Foreign", "Guide"; "Shape" when absent.
    std::string Type() const;
    // The Master attribute of this shape, else of the nearest group above; -1 when none.
    std::int32_t MasterId() const { return m_masterId; }
    // The MasterShape attribute; -1 when absent.
    std::int32_t MasterShapeId() const;
    // The master shape this shape inherits cells from; null when none.
    const ShapeNode* Inherited() const;

    ShapeNode* Parent() const { return m_parent; }
    // Sub-shapes in drawing order (empty unless a group).
    const std::vector<ShapeNode*>& Children() const { return m_children; }
    // The page; null for a shape of a master.
    Page* OwnerPage() const { return m_page; }
    Drawing& OwnerDrawing() const { return *m_drawing; }
    bool IsDeleted() const { return m_deleted; }
    // The <Shape> element.
    pugi::xml_node Xml() const { return m_xml; }

    // Cell by ShapeSheet name: a single cell ("PinX"), a user-defined or
    // shape-data cell ("User.Row", "User.Row.Prompt", "Prop.Row.Label").
    // localOnly false: a cell the shape inherits from its master counts.
    // nullopt when the cell does not exist. O(1) after the first lookup.
    std::optional<CellData> FindCell(std::string_view name, bool localOnly = false) const;
    // FindCell(name, localOnly).has_value(), without reading the cell's values.
    bool HasCell(std::string_view name, bool localOnly = false) const;
    // The cell's formula: F, the quoted string of a string value, the value
    // of a number; an inherited formula ("Inh") resolves through the master.
    // Throws base::RuntimeError when the cell does not exist.
    std::string Formula(std::string_view name) const;
    // The same formula as a view into the document (Formula() is this view
    // made a string); nullopt when the cell does not exist. `scratch` holds
    // the text when it is not one piece of the document.
    std::optional<hostapi::FormulaView> FormulaView(std::string_view name,
                                                    std::string& scratch) const;

    // Builds now what the shape's lookups would build on first use (its cell
    // table, its master shape and that one's table), so that until the next
    // change of the drawing the shape's cells can be read from several
    // threads at once (FindCell, HasCell, Formula, FormulaView, Name).
    void PrepareSharedReading() const;

    // The first section element named `name` (and with IX `ix` when ix >= 0);
    // localOnly false looks in the master when the shape has none.
    pugi::xml_node Section(std::string_view name, std::int32_t ix = -1,
                           bool localOnly = false) const;
    // Every section element of the shape itself, in document order.
    std::vector<pugi::xml_node> LocalSections() const;
    // The <Text> element, local or inherited; null when none.
    pugi::xml_node TextElement(bool localOnly = false) const;

  private:
    friend class ShapeIndex;   // places the shape in its page or master
    friend class UndoJournal;  // drops the cell table after a change
    friend class ShapeEdits;   // finds the local element a write goes to

    const CellTable& Cells() const;
    void ForgetCells() const;
    // Where a cell is, found as FindCell finds it, without reading its values.
    struct CellPlace {
        pugi::xml_node node;  // null for a row without the cell
        bool inherited = false;
    };
    std::optional<CellPlace> Locate(std::string_view name, bool localOnly) const;
    // 0: no local cell; 1: local row or cell; 2: a local row deleted on the instance.
    int LocalState(std::string_view name) const;

    Drawing* m_drawing = nullptr;
    Page* m_page = nullptr;
    ShapeNode* m_parent = nullptr;
    std::vector<ShapeNode*> m_children;
    pugi::xml_node m_xml;
    // The part that holds the shape: its page's or its master's.
    const std::string* m_part = nullptr;
    std::int32_t m_id = 0;
    std::int32_t m_masterId = -1;
    bool m_deleted = false;
    bool m_isMasterShape = false;
    mutable std::unique_ptr<CellTable> m_cells;
    mutable const ShapeNode* m_inherited = nullptr;
    mutable bool m_inheritedResolved = false;
};

}  // namespace host
