#pragma once

// The headless drawing model: an index of pages, shapes (sub-shapes of groups
// included), sections, rows and cells over the DOM of a .vsdx package. The
// DOM stays the truth; the index points into it. Every change goes through
// this class, which records it for undo and tells its observers. The work is
// done by the classes it holds: ShapeIndex (the shapes of pages and
// masters), ShapeEdits (cells, rows, names, deleting), ShapeClipboard (copy
// and paste), UndoJournal (steps, undo, redo, the saved state) and
// ObserverList.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "host/core/DrawingObserver.h"
#include "host/core/Package.h"
#include "host/core/Page.h"
#include "host/core/ShapeClipboard.h"
#include "host/core/ShapeContent.h"
#include "host/core/ShapeEdits.h"
#include "host/core/ShapeIndex.h"
#include "host/core/ShapeNode.h"
#include "host/core/UndoJournal.h"

namespace host {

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
    // With a `content` less than whole, the pages' shapes keep only that
    // (see ShapeContent) and the drawing cannot be saved.
    static std::unique_ptr<Drawing> Open(const std::string& path, const Progress& progress = {},
                                         PackageLimits limits = {},
                                         const ShapeContent& content = {});
    ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    const std::string& Path() const { return m_package->Path(); }
    Package& Parts() { return *m_package; }
    // The drawing's main part ("visio/document.xml"): style sheets, colours.
    const std::string& DocumentPart() const { return m_documentPart; }

    // Pages in the order of pages.xml (background pages included).
    const std::vector<std::unique_ptr<Page>>& Pages() const { return m_pages; }
    // The pages as the host's page tabs show them: the foreground pages in
    // the order of pages.xml, then the background pages in that order.
    std::vector<Page*> TabOrder() const;
    Page* FindPage(std::int32_t id) const;
    const std::vector<MasterInfo>& Masters() const { return m_masters; }
    // A master by ID; null when unknown.
    const MasterInfo* FindMaster(std::int32_t masterId) const;
    // The <MasterContents> root of a master; null when unknown or unreadable.
    pugi::xml_node MasterContents(std::int32_t masterId);
    // A shape of a master; null when unknown.
    const ShapeNode* MasterShape(std::int32_t masterId, std::int32_t shapeId) {
        return m_shapes.MasterShape(masterId, shapeId);
    }
    // The master's top-level shape when it has exactly one; null otherwise.
    const ShapeNode* MasterTopShape(std::int32_t masterId) {
        return m_shapes.MasterShape(masterId, -1);
    }

    // Changes. Each is recorded in the open undo step (or makes its own step
    // when none is open), marks the part changed and is told to the observers.
    // Stores a formula; a string constant is stored as V/U='STR' without F.
    // Creates the cell element (and the row, for a row cell) when missing.
    // Throws base::RuntimeError for a name that cannot be made.
    void SetFormula(ShapeNode& shape, std::string_view cellName, const std::string& formula) {
        m_edits.SetFormula(shape, cellName, formula);
    }
    // Adds the local section when missing; where the host puts it.
    pugi::xml_node AddSection(ShapeNode& shape, std::string_view sectionName) {
        return m_edits.AddSection(shape, sectionName);
    }
    // Adds a named row with the host's default cells (User: Value and Prompt).
    // Throws when a local row of that name exists.
    pugi::xml_node AddNamedRow(ShapeNode& shape, std::string_view sectionName,
                               std::string_view rowName) {
        return m_edits.AddNamedRow(shape, sectionName, rowName);
    }
    // Sets Name and NameU (NameU only when it equalled Name or was absent).
    void Rename(ShapeNode& shape, const std::string& name) { m_edits.Rename(shape, name); }
    // Removes the shapes (and their sub-shapes) from their pages.
    void DeleteShapes(const std::vector<ShapeNode*>& shapes) { m_edits.DeleteShapes(shapes); }
    // The shapes' XML with their sub-shapes, for a later paste.
    std::string CopyShapes(const std::vector<ShapeNode*>& shapes) const {
        return ShapeClipboard::CopyShapes(shapes);
    }
    // Inserts copied shapes at the top of the page's drawing order with new
    // IDs (and new UniqueIDs removed), offset by dx/dy inches on PinX/PinY.
    // Returns the new top-level shapes. Throws when `copied` is not ours.
    // Pasted shapes (and their sub-shapes) are named as the host names
    // copies, Name and NameU alike: "Process.21" becomes "Process.<new ID>";
    // any other name that a shape of the page already has gets ".<new ID>"
    // appended; an unnamed shape is "Sheet.<new ID>".
    std::vector<ShapeNode*> PasteShapes(Page& page, const std::string& copied, double dx = 0,
                                        double dy = 0) {
        return m_clipboard.PasteShapes(page, copied, dx, dy);
    }
    // The smallest multiple k * (stepX, stepY), k = 0, 1, ..., at which no
    // top-level copied shape would land exactly (same pin and size) on a
    // top-level shape of the page. (0, 0) when `copied` is not ours.
    std::pair<double, double> FreePasteOffset(const Page& page, const std::string& copied,
                                              double stepX, double stepY) const {
        return ShapeClipboard::FreePasteOffset(page, copied, stepX, stepY);
    }

    // Undo. Steps nest; only the outermost makes an entry on the undo list.
    // EndStep(false) rolls back the changes since the matching BeginStep.
    // An exception from an observer comes after the step is ended.
    void BeginStep(const std::string& name) { m_journal.BeginStep(name); }
    void EndStep(bool commit) { m_journal.EndStep(commit); }
    bool InStep() const { return m_journal.InStep(); }

    // Changes an add-in makes outside any undo scope gather in one implicit
    // step named `name`, opened here when no step is open (inside an open
    // step the changes simply join it). It stays open until CloseImplicitStep
    // or until an undo scope opened with BeginScope adopts it. Undo, Redo,
    // Save, SetClean, Rename, DeleteShapes and PasteShapes close it first.
    void BeginImplicitStep(const std::string& name) { m_journal.BeginImplicitStep(name); }
    // Commits the open implicit step as one entry (none when it changed
    // nothing). Does nothing when none is open, when a scope adopted it, or
    // while another step is open inside it.
    void CloseImplicitStep() { m_journal.CloseImplicitStep(); }
    bool InImplicitStep() const { return m_journal.InImplicitStep(); }
    // Opens an add-in's undo scope (a step like BeginStep). When only an
    // implicit step is open, the scope adopts it: the matching EndStep(true)
    // makes one entry named `name` of the implicit changes and the scope's;
    // EndStep(false) rolls back the scope's own changes only and leaves the
    // implicit changes as one entry under the implicit step's name. Either
    // way the implicit step is closed.
    void BeginScope(const std::string& name) { m_journal.BeginScope(name); }
    bool CanUndo() const { return m_journal.CanUndo(); }
    bool CanRedo() const { return m_journal.CanRedo(); }
    // Names of the steps, most recent first.
    std::vector<std::string> UndoNames() const { return m_journal.UndoNames(); }
    std::vector<std::string> RedoNames() const { return m_journal.RedoNames(); }
    // The name of the step Undo (Redo) would take back; empty when there is none.
    std::string UndoName() const { return m_journal.UndoName(); }
    std::string RedoName() const { return m_journal.RedoName(); }
    // Throw base::RuntimeError while a step is open. An observer's exception
    // comes after the step has moved to the other list.
    void Undo() { m_journal.Undo(); }
    void Redo() { m_journal.Redo(); }

    // True when changed since opened or saved (undo back to it clears it).
    bool Modified() const { return m_journal.Modified(); }
    // Takes the present state as the saved one (without saving).
    void SetClean() { m_journal.SetClean(); }
    // Writes every changed part; atomic (see Package::Save).
    void Save(const std::string& path, const Progress& progress = {});

    void AddObserver(DrawingObserver* observer) { m_observers.Add(observer); }
    void RemoveObserver(DrawingObserver* observer) { m_observers.Remove(observer); }

    // Every shape whose ID is `id` on any page (IDs are unique per page only).
    std::vector<ShapeNode*> ShapesWithId(std::int32_t id) const;

  private:
    explicit Drawing(std::unique_ptr<Package> package);
    void Load(const Progress& progress, const ShapeContent& content);
    void LoadPages(const std::string& pagesPart, const Progress& progress,
                   const ShapeContent& content);
    void LoadMasters(const std::string& mastersPart);

    std::unique_ptr<Package> m_package;
    ShapeIndex m_shapes;
    ObserverList m_observers;
    UndoJournal m_journal;
    ShapeEdits m_edits;
    ShapeClipboard m_clipboard;
    std::string m_documentPart;
    std::vector<std::unique_ptr<Page>> m_pages;
    std::vector<MasterInfo> m_masters;
    std::unordered_map<std::int32_t, std::size_t> m_masterIndex;
};

}  // namespace host
