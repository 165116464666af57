#pragma once

// The headless drawing model: an index of pages, shapes (sub-shapes of groups
// included), sections, rows and cells over the DOM of a .vsdx package. The
// DOM stays the truth; the index points into it. Every change goes through
// this class, which records it for undo and tells its observers.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "host/Package.h"

namespace host {

class Drawing;
class Page;
class ShapeNode;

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

// Tells a view what changed. Called synchronously, after the change, also
// for undo and redo.
class DrawingObserver {
  public:
    virtual ~DrawingObserver() = default;
    // A cell, row, section or name of the shape changed.
    virtual void ShapeChanged(ShapeNode& /*shape*/) {}
    // Shapes were added to or removed from the page (paste, delete, undo).
    virtual void PageShapesChanged(Page& /*page*/) {}
    // The undo or redo list changed.
    virtual void UndoStackChanged() {}
};

// A shape of a page or of a master. Owned by its Drawing; the pointer stays
// valid for the drawing's lifetime, also after the shape is deleted.
class ShapeNode {
  public:
    std::int32_t Id() const { return m_id; }
    // The name the host shows: Name, else NameU, else "Sheet.<ID>".
    std::string Name() const;
    // NameU, else Name, else "Sheet.<ID>".
    std::string NameU() const;
    // "Shape", "Group", "Foreign", "Guide"; "Shape" when absent.
    std::string Type() const;
    // The Master attribute of this shape, else of the nearest group above; -1 when none.
    std::int32_t MasterId() const;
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

    // The first section element named `name` (and with IX `ix` when ix >= 0);
    // localOnly false looks in the master when the shape has none.
    pugi::xml_node Section(std::string_view name, std::int32_t ix = -1,
                           bool localOnly = false) const;
    // Every section element of the shape itself, in document order.
    std::vector<pugi::xml_node> LocalSections() const;
    // The <Text> element, local or inherited; null when none.
    pugi::xml_node TextElement(bool localOnly = false) const;

  private:
    friend class Drawing;
    friend class Page;
    struct Index;
    const Index& GetIndex() const;
    std::optional<CellData> FindLocal(std::string_view name) const;
    // 0: no local cell; 1: local row or cell; 2: a local row deleted on the instance.
    int LocalState(std::string_view name) const;

    Drawing* m_drawing = nullptr;
    Page* m_page = nullptr;
    ShapeNode* m_parent = nullptr;
    std::vector<ShapeNode*> m_children;
    pugi::xml_node m_xml;
    std::int32_t m_id = 0;
    bool m_deleted = false;
    bool m_isMasterShape = false;
    std::int32_t m_masterOwner = -1;  // master ID when a shape of a master
    mutable std::unique_ptr<Index> m_index;
    mutable const ShapeNode* m_inherited = nullptr;
    mutable bool m_inheritedResolved = false;
};

class Page {
  public:
    std::int32_t Id() const { return m_id; }
    std::string Name() const;   // Name, else NameU
    std::string NameU() const;  // NameU, else Name
    // PageWidth / PageHeight in inches (8.5 x 11 when absent).
    double Width() const;
    double Height() const;
    bool IsBackground() const;
    // The ID of the background page behind this one; -1 when none.
    std::int32_t BackPageId() const;
    // 0-based position in the drawing's page list.
    std::size_t Index() const { return m_index; }
    const std::string& PartName() const { return m_part; }
    // The <Page> element of pages.xml and the <PageContents> root.
    pugi::xml_node PageXml() const { return m_pageXml; }
    pugi::xml_node Contents() const;

    // Top-level shapes in drawing order.
    const std::vector<ShapeNode*>& Shapes() const;
    // Every live shape of the page, sub-shapes included, in document order.
    std::vector<ShapeNode*> AllShapes() const;
    // By ID, sub-shapes included; null when none.
    ShapeNode* FindShape(std::int32_t id) const;
    std::int32_t ShapeCount() const;

  private:
    friend class Drawing;
    void Rebuild() const;

    Drawing* m_drawing = nullptr;
    std::int32_t m_id = 0;
    std::size_t m_index = 0;
    std::string m_part;
    pugi::xml_node m_pageXml;
    mutable pugi::xml_document* m_doc = nullptr;
    mutable std::vector<ShapeNode*> m_shapes;
    mutable std::unordered_map<std::int32_t, ShapeNode*> m_byId;
    mutable bool m_dirty = true;
    mutable std::int32_t m_maxId = 0;
};

// A master of the drawing (masters.xml), its shapes parsed on first use.
struct MasterInfo {
    std::int32_t id = -1;
    std::string name;
    std::string nameU;
    std::string part;  // "visio/masters/master1.xml"; empty when unresolved
};

class Drawing {
  public:
    // Opens and indexes a drawing. Throws base::RuntimeError naming the file
    // and the problem (see Package::Open; also missing or malformed parts).
    static std::unique_ptr<Drawing> Open(const std::string& path, const Progress& progress = {},
                                         PackageLimits limits = {});
    ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    const std::string& Path() const { return m_package->Path(); }
    Package& Parts() { return *m_package; }

    // Pages in the order of pages.xml (background pages included).
    const std::vector<std::unique_ptr<Page>>& Pages() const { return m_pages; }
    // The pages as the host's page tabs show them: the foreground pages in
    // the order of pages.xml, then the background pages in that order.
    std::vector<Page*> TabOrder() const;
    Page* FindPage(std::int32_t id) const;
    const std::vector<MasterInfo>& Masters() const { return m_masters; }
    // The <MasterContents> root of a master; null when unknown or unreadable.
    pugi::xml_node MasterContents(std::int32_t masterId);
    // A shape of a master; null when unknown.
    const ShapeNode* MasterShape(std::int32_t masterId, std::int32_t shapeId);
    // The master's top-level shape when it has exactly one; null otherwise.
    const ShapeNode* MasterTopShape(std::int32_t masterId);

    // Changes. Each is recorded in the open undo step (or makes its own step
    // named `stepName` when none is open) and marks the part changed.
    // Stores a formula; a string constant is stored as V/U='STR' without F.
    // Creates the cell element (and the row, for a row cell) when missing.
    // Throws base::RuntimeError for a name that cannot be made.
    void SetFormula(ShapeNode& shape, std::string_view cellName, const std::string& formula);
    // Adds the local section when missing; where the host puts it.
    pugi::xml_node AddSection(ShapeNode& shape, std::string_view sectionName);
    // Adds a named row with the host's default cells (User: Value and Prompt).
    // Throws when a local row of that name exists.
    pugi::xml_node AddNamedRow(ShapeNode& shape, std::string_view sectionName,
                               std::string_view rowName);
    // Sets Name and NameU (NameU only when it equalled Name or was absent).
    void Rename(ShapeNode& shape, const std::string& name);
    // Removes the shapes (and their sub-shapes) from their pages.
    void DeleteShapes(const std::vector<ShapeNode*>& shapes);
    // The shapes' XML with their sub-shapes, for a later paste.
    std::string CopyShapes(const std::vector<ShapeNode*>& shapes) const;
    // Inserts copied shapes at the top of the page's drawing order with new
    // IDs (and new UniqueIDs removed), offset by dx/dy inches on PinX/PinY.
    // Returns the new top-level shapes. Throws when `copied` is not ours.
    // Pasted shapes (and their sub-shapes) are named as the host names
    // copies, Name and NameU alike: "Process.21" becomes "Process.<new ID>";
    // any other name that a shape of the page already has gets ".<new ID>"
    // appended; an unnamed shape is "Sheet.<new ID>".
    std::vector<ShapeNode*> PasteShapes(Page& page, const std::string& copied, double dx = 0,
                                        double dy = 0);
    // The smallest multiple k * (stepX, stepY), k = 0, 1, ..., at which no
    // top-level copied shape would land exactly (same pin and size) on a
    // top-level shape of the page. (0, 0) when `copied` is not ours.
    std::pair<double, double> FreePasteOffset(const Page& page, const std::string& copied,
                                              double stepX, double stepY) const;

    // Undo. Steps nest; only the outermost makes an entry on the undo list.
    // EndStep(false) rolls back the changes since the matching BeginStep.
    void BeginStep(const std::string& name);
    void EndStep(bool commit);
    bool InStep() const { return !m_stepMarks.empty(); }

    // Changes an add-in makes outside any undo scope gather in one implicit
    // step named `name`, opened here when no step is open (inside an open
    // step the changes simply join it). It stays open until CloseImplicitStep
    // or until an undo scope opened with BeginScope adopts it. Undo, Redo,
    // Save, SetClean, Rename, DeleteShapes and PasteShapes close it first.
    void BeginImplicitStep(const std::string& name);
    // Commits the open implicit step as one entry (none when it changed
    // nothing). Does nothing when none is open, when a scope adopted it, or
    // while another step is open inside it.
    void CloseImplicitStep();
    bool InImplicitStep() const { return m_implicit != Implicit::None; }
    // Opens an add-in's undo scope (a step like BeginStep). When only an
    // implicit step is open, the scope adopts it: the matching EndStep(true)
    // makes one entry named `name` of the implicit changes and the scope's;
    // EndStep(false) rolls back the scope's own changes only and leaves the
    // implicit changes as one entry under the implicit step's name. Either
    // way the implicit step is closed.
    void BeginScope(const std::string& name);
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // Names of the steps, most recent first.
    std::vector<std::string> UndoNames() const;
    std::vector<std::string> RedoNames() const;
    // The name of the step Undo (Redo) would take back; empty when there is none.
    std::string UndoName() const { return m_undo.empty() ? std::string() : m_undo.back().name; }
    std::string RedoName() const { return m_redo.empty() ? std::string() : m_redo.back().name; }
    void Undo();
    void Redo();

    // True when changed since opened or saved (undo back to it clears it).
    bool Modified() const;
    // Takes the present state as the saved one (without saving).
    void SetClean();
    // Writes every changed part; atomic (see Package::Save).
    void Save(const std::string& path, const Progress& progress = {});

    void AddObserver(DrawingObserver* observer);
    void RemoveObserver(DrawingObserver* observer);

    // Every shape whose ID is `id` on any page (IDs are unique per page only).
    std::vector<ShapeNode*> ShapesWithId(std::int32_t id) const;

    struct Action;

  private:
    friend class ShapeNode;
    friend class Page;
    Drawing() = default;
    void Load(const Progress& progress);
    ShapeNode* NewNode();
    void IndexShapes(Page* page, std::int32_t masterOwner, pugi::xml_node shapes, ShapeNode* parent,
                     std::vector<ShapeNode*>& out);
    void Record(std::unique_ptr<Action> action, const std::string& defaultStep);
    void Touch(ShapeNode& shape);
    template <class Call>
    void NotifyObservers(Call call);
    void NotifyShape(ShapeNode& shape);
    void NotifyPage(Page& page);
    void NotifyUndo();
    pugi::xml_node Graveyard(pugi::xml_document& doc);
    void MoveToGraveyard(pugi::xml_node node);
    void SetAttr(ShapeNode& shape, pugi::xml_node node, const char* name,
                 std::optional<std::string> value);
    void Inserted(ShapeNode& shape, pugi::xml_node node);
    pugi::xml_node RowCellFor(ShapeNode& shape, std::string_view name);
    const std::string* PartOf(const ShapeNode& shape) const;
    void MarkPart(const std::string* part);
    void ApplyStep(std::vector<std::unique_ptr<Action>>& actions, bool undo);

    std::unique_ptr<Package> m_package;
    std::vector<std::unique_ptr<Page>> m_pages;
    std::vector<MasterInfo> m_masters;
    std::unordered_map<std::int32_t, std::size_t> m_masterIndex;
    struct MasterShapes;
    std::unordered_map<std::int32_t, std::unique_ptr<MasterShapes>> m_masterShapes;
    std::deque<ShapeNode> m_nodes;
    std::unordered_map<pugi::xml_node_struct*, ShapeNode*> m_nodeOf;
    std::vector<DrawingObserver*> m_observers;

    struct Step {
        std::string name;
        std::vector<std::unique_ptr<Action>> actions;
    };
    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
    std::vector<std::unique_ptr<Action>> m_pending;
    std::vector<std::size_t> m_stepMarks;
    std::string m_stepName;
    // None; Open: the outermost open step is the implicit one; Adopted: a
    // scope opened right inside it has taken it over.
    enum class Implicit { None, Open, Adopted };
    Implicit m_implicit = Implicit::None;
    std::string m_implicitName;
    const std::string* m_lastMarked = nullptr;  // the part marked changed last, to skip lookups
    std::int64_t m_cleanIndex = 0;  // undo depth of the saved state; -1 when unreachable
};

}  // namespace host
