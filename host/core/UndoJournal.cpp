/*
 * Records changes to a drawing's XML and replays them backwards or forwards for undo, redo and
 * rollback. Each recorded change waits in m_pending while steps open and close around it; when the
 * outermost step ends, what is left becomes one entry on m_undo and the redo stack is emptied.
 * Apply replays a list of changes and collects the shapes and pages it touched, and Announce tells
 * the observers about them last, once the stacks are settled. Changes must be recorded in the
 * order they were made, since each remembers its place relative to its neighbours.
 */
#include "host/core/UndoJournal.h"

#include <exception>
#include <iterator>
#include <utility>

#include "base/RuntimeError.h"
#include "host/core/DrawingObserver.h"
#include "host/core/Package.h"
#include "host/core/Page.h"
#include "host/core/ShapeIndex.h"
#include "host/core/ShapeNode.h"
#include "host/core/SheetXml.h"
#include "hostapi/HostError.h"

namespace host {

namespace {

using base::RuntimeError;
namespace HostError = hostapi::HostError;

// Removed nodes wait, for undo, in an element beside the document element
// that a save leaves out.
void MoveToGraveyard(pugi::xml_node node) {
    // xml_node::root() is the document node; the graveyard is one of its children.
    pugi::xml_node root = node.root();
    pugi::xml_node grave;
    for (pugi::xml_node c = root.last_child(); c; c = c.previous_sibling()) {
        if (c.type() == pugi::node_element && sheetxml::Is(c.name(), Package::kRemovedNodes)) {
            grave = c;
            break;
        }
    }
    if (!grave) {
        grave = root.append_child(Package::kRemovedNodes);
    }
    // The node is moved, not copied, so handles to it held by recorded changes stay valid while it
    // waits here.
    grave.append_move(node);
}

// A null `prev` means the node was the first child. The position is right only because changes are
// replayed in strict order, which has `prev` back in its place by the time it is needed.
void PutBack(pugi::xml_node parent, pugi::xml_node prev, pugi::xml_node node) {
    if (prev) {
        parent.insert_move_after(node, prev);
    } else {
        parent.prepend_move(node);
    }
}

// No value removes the attribute, while an empty string keeps it with an empty value. Removing an
// attribute that is not there does nothing.
void Assign(pugi::xml_node node, const char* name, const std::optional<std::string>& value) {
    pugi::xml_attribute at = node.attribute(name);
    if (value) {
        if (!at) {
            at = node.append_attribute(name);
        }
        at.set_value(value->data(), value->size());
    } else {
        node.remove_attribute(at);
    }
}

}  // namespace

UndoJournal::UndoJournal(Package& package, ShapeIndex& shapes, DrawingObserver& observers)
    : m_package(package), m_shapes(shapes), m_observers(observers) {}

UndoJournal::~UndoJournal() = default;

// ---------------------------------------------------------------- recording

void UndoJournal::MarkPart(const std::string* part) {
    // Comparing pointers is enough to mark a part once for a run of changes to it.
    if (!part || part->empty() || part == m_lastMarked) {
        return;
    }
    if (m_package.ParsedXml(*part)) {
        m_package.MarkChanged(*part);
        m_lastMarked = part;
    }
}

// Queues a change already made to the document. Outside a step it gets one of its own, and so its
// own undo entry.
void UndoJournal::Record(Change change) {
    MarkPart(change.part);
    if (m_stepMarks.empty()) {
        // Only reached through a change made outside any step.
        BeginStep("Edit");
        m_pending.push_back(std::move(change));
        EndStep(true);
        return;
    }
    m_pending.push_back(std::move(change));
}

void UndoJournal::SetAttribute(ShapeNode& shape, pugi::xml_node node, const char* name,
                               std::optional<std::string> value) {
    // The old value is kept for undo anyway; comparing against the copy
    // costs one pass less than comparing first.
    pugi::xml_attribute at = node.attribute(name);
    std::optional<std::string> old;
    if (at) {
        old = std::string(at.value());
    }
    // An absent attribute and an empty one differ here, so writing "" where there was none counts
    // as a change.
    if (old == value) {
        return;  // unchanged: no undo entry, no part to rewrite
    }
    if (!value) {
        node.remove_attribute(at);
    } else {
        (at ? at : node.append_attribute(name)).set_value(value->data(), value->size());
    }
    Change c;
    c.kind = Change::Attr;
    c.shape = &shape;
    c.part = shape.m_part;
    c.node = node;
    c.attr = name;
    c.other = std::move(old);
    Record(std::move(c));
}

// Either `shape` or `page` is given; the part to mark as changed comes from whichever it is.
void UndoJournal::RecordNode(Change::Kind kind, ShapeNode* shape, Page* page, pugi::xml_node node) {
    Change c;
    c.kind = kind;
    c.shape = shape;
    c.page = page;
    c.part = shape ? shape->m_part : &page->PartName();
    c.node = node;
    // Both must be read before the move to the graveyard, which gives the node a new parent and
    // new siblings.
    c.parent = node.parent();
    c.prev = node.previous_sibling();
    if (kind == Change::Remove) {
        MoveToGraveyard(node);
    }
    if (shape) {
        shape->ForgetCells();
    }
    Record(std::move(c));
}

// The node must already be in its final place, because its position is recorded from there.
void UndoJournal::Inserted(ShapeNode& shape, pugi::xml_node node) {
    RecordNode(Change::Insert, &shape, nullptr, node);
}

void UndoJournal::Inserted(Page& page, pugi::xml_node node) {
    RecordNode(Change::Insert, nullptr, &page, node);
}

void UndoJournal::Remove(ShapeNode& shape, pugi::xml_node node) {
    RecordNode(Change::Remove, &shape, nullptr, node);
}

void UndoJournal::Remove(Page& page, pugi::xml_node node) {
    RecordNode(Change::Remove, nullptr, &page, node);
}

// ---------------------------------------------------------------- applying

UndoJournal::Touched UndoJournal::Apply(std::vector<Change>& changes, bool undo) {
    Touched touched;
    auto apply = [&](Change& c) {
        switch (c.kind) {
            case Change::Attr: {
                std::optional<std::string> current;
                if (pugi::xml_attribute at = c.node.attribute(c.attr.c_str())) {
                    current = std::string(at.value());
                }
                Assign(c.node, c.attr.c_str(), c.other);
                // The two values trade places, so the same change works in both directions. After
                // "1" was set to "2", `other` is "1"; undo writes "1" and keeps "2", and redo
                // writes "2" and keeps "1".
                c.other = std::move(current);
                break;
            }
            case Change::Insert:
            case Change::Remove: {
                // Undoing an insertion or redoing a removal takes the node out; the other two
                // cases put it back.
                const bool present = (c.kind == Change::Insert) != undo;
                if (present) {
                    PutBack(c.parent, c.prev, c.node);
                } else {
                    MoveToGraveyard(c.node);
                }
                break;
            }
        }
        MarkPart(c.part);
        if (c.shape) {
            c.shape->ForgetCells();
            // `seen` lists a shape once however many of the changes touched it.
            if (touched.seen.insert(c.shape).second) {
                touched.shapes.push_back(c.shape);
            }
        }
        if (c.page && touched.seen.insert(c.page).second) {
            touched.pages.push_back(c.page);
        }
    };
    // Undo runs from the newest change to the oldest, so each one meets the document as it stood
    // right after that change was made.
    if (undo) {
        for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
            apply(*it);
        }
    } else {
        for (Change& c : changes) {
            apply(c);
        }
    }
    // Indexing waits until the whole list is applied, so it sees the final document, and comes
    // before Announce, so observers find the index up to date.
    for (Page* p : touched.pages) {
        m_shapes.IndexPage(*p);
    }
    return touched;
}

void UndoJournal::Announce(const Touched& touched, bool stackChanged) {
    // A call that throws does not stop the later ones; the first exception is kept and rethrown at
    // the end.
    std::exception_ptr failure;
    auto tell = [&failure](auto&& call) {
        try {
            call();
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    };
    for (Page* p : touched.pages) {
        tell([&] { m_observers.PageShapesChanged(*p); });
    }
    for (ShapeNode* s : touched.shapes) {
        if (!s->IsDeleted()) {
            tell([&] { m_observers.ShapeChanged(*s); });
        }
    }
    if (stackChanged) {
        tell([&] { m_observers.UndoStackChanged(); });
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// ---------------------------------------------------------------- steps

void UndoJournal::BeginStep(const std::string& name) {
    // A nested step's name is dropped, since its changes join the outermost step's entry.
    if (m_stepMarks.empty()) {
        m_stepName = name;
    }
    // The mark is the number of changes pending when the step began. A step opened with 3 pending
    // marks 3, and its rollback leaves those three alone.
    m_stepMarks.push_back(m_pending.size());
}

// Closes the innermost step. Committed changes of a nested step stay pending, so rolling back an
// outer step still undoes them.
void UndoJournal::EndStep(bool commit) {
    if (m_stepMarks.empty()) {
        throw RuntimeError(HostError::InvalidOperation, "No undo step is open.");
    }
    const std::size_t mark = m_stepMarks.back();
    m_stepMarks.pop_back();
    Touched rolledBack;
    if (!commit && m_pending.size() > mark) {
        std::vector<Change> rolled(
            std::make_move_iterator(m_pending.begin() + static_cast<std::ptrdiff_t>(mark)),
            std::make_move_iterator(m_pending.end()));
        m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(mark), m_pending.end());
        rolledBack = Apply(rolled, true);
    }
    // A single mark left is the implicit step's own; a step nested inside the adopting scope
    // leaves at least two and ends nothing more.
    if (m_implicit == Implicit::Adopted && m_stepMarks.size() == 1) {
        // The adopting scope ended: the implicit step ends with it, under the
        // scope's name when committed, else under its own.
        if (!commit) {
            m_stepName = m_implicitName;
        }
        // Changes made before the scope began lie below its mark, so they survive its rollback and
        // still become an entry.
        m_stepMarks.pop_back();
    }
    if (m_stepMarks.empty()) {
        m_implicit = Implicit::None;
    }
    bool pushed = false;
    // A step that leaves no changes adds no entry and keeps the redo stack.
    if (m_stepMarks.empty() && !m_pending.empty()) {
        // With the clean state at depth 5 and two steps undone, the stack holds 3; the new step
        // discards the redo entries that led back to 5.
        if (m_cleanIndex > static_cast<std::int64_t>(m_undo.size())) {
            m_cleanIndex = -1;  // the saved state was undone and is now out of reach
        }
        m_undo.push_back(Step{m_stepName, std::move(m_pending)});
        m_pending.clear();
        m_redo.clear();
        pushed = true;
    }
    Announce(rolledBack, pushed);
}

// The step stays open to gather changes until CloseImplicitStep commits it or a scope takes it
// over. Inside an open step this does nothing.
void UndoJournal::BeginImplicitStep(const std::string& name) {
    if (!m_stepMarks.empty()) {
        return;
    }
    BeginStep(name);
    m_implicit = Implicit::Open;
    m_implicitName = name;
}

// Leaves the step alone while a scope or another step is open inside it.
void UndoJournal::CloseImplicitStep() {
    if (m_implicit == Implicit::Open && m_stepMarks.size() == 1) {
        EndStep(true);
    }
}

// A scope begun directly inside the implicit step renames it and later ends it too, so the earlier
// changes and the scope's own form one undo entry.
void UndoJournal::BeginScope(const std::string& name) {
    if (m_implicit == Implicit::Open && m_stepMarks.size() == 1) {
        m_stepName = name;
        m_implicit = Implicit::Adopted;
    }
    BeginStep(name);
}

std::vector<std::string> UndoJournal::UndoNames() const {
    std::vector<std::string> out;
    // Newest first: the first name is the step Undo() takes back next.
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it) {
        out.push_back(it->name);
    }
    return out;
}

std::vector<std::string> UndoJournal::RedoNames() const {
    std::vector<std::string> out;
    for (auto it = m_redo.rbegin(); it != m_redo.rend(); ++it) {
        out.push_back(it->name);
    }
    return out;
}

void UndoJournal::Undo() {
    CloseImplicitStep();
    if (InStep()) {
        throw RuntimeError(HostError::InvalidOperation, "Cannot undo while an undo scope is open.");
    }
    if (m_undo.empty()) {
        return;
    }
    // Applied before the step changes stacks: Apply swaps the attribute values inside it, which
    // leaves it ready for Redo().
    const Touched touched = Apply(m_undo.back().changes, true);
    m_redo.push_back(std::move(m_undo.back()));
    m_undo.pop_back();
    Announce(touched, true);
}

void UndoJournal::Redo() {
    // If this commits changes, the redo stack is emptied and there is nothing left to redo.
    CloseImplicitStep();
    if (InStep()) {
        throw RuntimeError(HostError::InvalidOperation, "Cannot redo while an undo scope is open.");
    }
    if (m_redo.empty()) {
        return;
    }
    const Touched touched = Apply(m_redo.back().changes, false);
    m_undo.push_back(std::move(m_redo.back()));
    m_redo.pop_back();
    Announce(touched, true);
}

bool UndoJournal::Modified() const {
    // A clean index of -1 matches no depth, so the drawing stays modified until it is next marked
    // clean.
    return !m_pending.empty() || m_cleanIndex != static_cast<std::int64_t>(m_undo.size());
}

void UndoJournal::SetClean() {
    CloseImplicitStep();
    m_cleanIndex = static_cast<std::int64_t>(m_undo.size());
}

void UndoJournal::Saved() {
    // Makes the next change mark its part again, even if it is the part marked last before the
    // save.
    m_lastMarked = nullptr;
    m_cleanIndex = static_cast<std::int64_t>(m_undo.size());
}

// ---------------------------------------------------------------- JournalStep

JournalStep::JournalStep(UndoJournal& journal, const std::string& name) : m_journal(journal) {
    m_journal.BeginStep(name);
}

// A step that was not committed is rolled back, as when an exception unwinds the operation.
JournalStep::~JournalStep() {
    if (m_done) {
        return;
    }
    try {
        m_journal.EndStep(false);
    } catch (...) {
        // What fails here is an observer hearing of the rollback: the changes
        // are rolled back and the step is closed by then, and the exception
        // leaving the operation tells the caller what went wrong.
    }
}

void JournalStep::Commit() {
    // Set first because EndStep can throw from an observer after closing the step; the destructor
    // would then roll back an enclosing step.
    m_done = true;
    m_journal.EndStep(true);
}

}  // namespace host
