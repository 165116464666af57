#pragma once

// The undo journal of a drawing: every change to its DOM is made through
// here, kept in the open step, and the steps are undone and redone as the
// host's Edit menu shows them. Also knows which parts changed (for the next
// save) and whether the drawing differs from its saved state.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

namespace host {

class DrawingObserver;
class Package;
class Page;
class ShapeIndex;
class ShapeNode;

class UndoJournal {
  public:
    // `observers` hears the shapes and pages an undo, redo or rollback
    // changed and every change of the undo and redo lists.
    UndoJournal(Package& package, ShapeIndex& shapes, DrawingObserver& observers);
    ~UndoJournal();
    UndoJournal(const UndoJournal&) = delete;
    UndoJournal& operator=(const UndoJournal&) = delete;

    // Changes, each made now and recorded in the open step (in a step of its
    // own named "Edit" when none is open). A shape's change makes its cells
    // be looked up afresh; a page's change (its shape list) does not reindex
    // the page: the caller does, once it has made all of them.
    // Sets an attribute of an element of the shape, or removes it (nullopt).
    // Records nothing when the attribute already has that value.
    void SetAttribute(ShapeNode& shape, pugi::xml_node node, const char* name,
                      std::optional<std::string> value);
    // An element just inserted into the shape's (the page's) XML.
    void Inserted(ShapeNode& shape, pugi::xml_node node);
    void Inserted(Page& page, pugi::xml_node node);
    // Takes a node out of the shape's (the page's) XML; it is kept, never
    // written, for undo.
    void Remove(ShapeNode& shape, pugi::xml_node node);
    void Remove(Page& page, pugi::xml_node node);

    // Steps nest; only the outermost makes an entry on the undo list.
    // EndStep(false) rolls back the changes since the matching BeginStep.
    // EndStep finishes its bookkeeping (and a rollback its changes) before
    // it tells the observers; an exception from them comes last.
    void BeginStep(const std::string& name);
    void EndStep(bool commit);
    bool InStep() const { return !m_stepMarks.empty(); }

    // The implicit step and adopting scopes: see Drawing.
    void BeginImplicitStep(const std::string& name);
    void CloseImplicitStep();
    bool InImplicitStep() const { return m_implicit != Implicit::None; }
    void BeginScope(const std::string& name);

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // Names of the steps, most recent first.
    std::vector<std::string> UndoNames() const;
    std::vector<std::string> RedoNames() const;
    // The name of the step Undo (Redo) would take back; empty when there is none.
    std::string UndoName() const { return m_undo.empty() ? std::string() : m_undo.back().name; }
    std::string RedoName() const { return m_redo.empty() ? std::string() : m_redo.back().name; }
    // Close the implicit step first; throw base::RuntimeError inside an open step.
    void Undo();
    void Redo();

    // True when changed since opened or saved (undo back to it clears it).
    bool Modified() const;
    // Takes the present state as the saved one (closes the implicit step).
    void SetClean();
    // The package was just written: the present state is the saved one.
    void Saved();

  private:
    struct Change {
        enum Kind { Attr, Insert, Remove } kind = Attr;
        ShapeNode* shape = nullptr;         // whose cells changed, or null
        Page* page = nullptr;               // whose shape list changed, or null
        const std::string* part = nullptr;  // the part it changes: a page's or master's name
        pugi::xml_node node;
        std::string attr;
        // The attribute's other value: before the change while it is applied,
        // the changed value while it is undone. Undo and redo swap it in.
        std::optional<std::string> other;
        pugi::xml_node parent, prev;
    };
    struct Step {
        std::string name;
        std::vector<Change> changes;
    };
    // What applying changes touched, each shape and page once, in order.
    struct Touched {
        std::vector<ShapeNode*> shapes;
        std::vector<Page*> pages;
        std::unordered_set<const void*> seen;
    };

    void Record(Change change);
    // Records an insertion or removal into a shape (shape set) or into a
    // page's shape list (page set); a removal takes the node out first.
    void RecordNode(Change::Kind kind, ShapeNode* shape, Page* page, pugi::xml_node node);
    void MarkPart(const std::string* part);
    // Undoes (or redoes) the changes in the DOM and reindexes the pages whose
    // shape lists changed. Tells nobody.
    Touched Apply(std::vector<Change>& changes, bool undo);
    // Tells the observers what Apply touched and, when `stackChanged`, that
    // the undo lists changed. Every call is made; the first exception is
    // rethrown after the last.
    void Announce(const Touched& touched, bool stackChanged);

    Package& m_package;
    ShapeIndex& m_shapes;
    DrawingObserver& m_observers;
    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
    std::vector<Change> m_pending;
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

// One model operation as a step of the journal: begun when made, ended by
// Commit. Left without Commit (an exception is passing), it rolls the
// operation's changes back; the rollback finishes whatever an observer does,
// and an observer's failure during it gives way to the exception in flight.
class JournalStep {
  public:
    JournalStep(UndoJournal& journal, const std::string& name);
    ~JournalStep();
    JournalStep(const JournalStep&) = delete;
    JournalStep& operator=(const JournalStep&) = delete;
    void Commit();

  private:
    UndoJournal& m_journal;
    bool m_done = false;
};

}  // namespace host
