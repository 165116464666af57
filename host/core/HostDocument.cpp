// An open drawing as add-ins see it (see HostDocument.h).

#include "host/core/HostDocument.h"

#include <algorithm>
#include <filesystem>

#include "host/core/HostApplication.h"
#include "host/core/HostObjectSupport.h"
#include "host/core/HostPage.h"
#include "host/core/HostPages.h"
#include "host/core/HostQuestions.h"
#include "host/core/HostShape.h"
#include "host/core/HostWindow.h"
#include "host/core/WindowPresenter.h"

namespace host {

using base::RuntimeError;
namespace HostError = hostapi::HostError;

// The file path is taken from m_drawing, not from the `drawing` parameter, which has already been
// moved from. This relies on m_drawing being declared before m_file in the class.
HostDocument::HostDocument(HostApplication& app, std::unique_ptr<Drawing> drawing,
                           PackageLimits limits)
    : m_app(&app),
      m_drawing(std::move(drawing)),
      m_file(DocumentFile::PathOf(m_drawing->Path()), limits, app.m_lockSettings) {
    m_drawing->AddObserver(this);
}

// Shape, window and pane objects are shared and can outlive the document, so they are marked
// closed here. The observer is removed while m_drawing still exists, as members are destroyed only
// after this body.
HostDocument::~HostDocument() {
    for (auto& [node, shape] : m_shapes) {
        shape->m_closed = true;
    }
    if (m_window) {
        for (auto& pane : m_window->m_panes) {
            pane->m_closed = true;
        }
        m_window->m_closed = true;
    }
    m_drawing->RemoveObserver(this);
}

void HostDocument::CheckOpen() const {
    if (m_closed) {
        ThrowObjectDeleted("document");
    }
}

Drawing& HostDocument::Model() {
    CheckOpen();
    return *m_drawing;
}

std::uint64_t HostDocument::Advise(hostapi::DocumentEvents* sink) {
    CheckOpen();
    // Tracking starts with the first sink and is not switched off by Unadvise. The baseline is
    // taken before the sink is added, so shapes already on the pages are not told as added.
    if (!m_tracking) {
        TrackShapes();
    }
    return m_sinks.Add(sink);
}

void HostDocument::TrackShapes() {
    for (const auto& page : m_drawing->Pages()) {
        m_known[page.get()] = page->Shapes();
    }
    m_tracking = true;
}

// Compares the remembered shapes of the page with its present ones. With A and B remembered and B
// and C there now, A is told as deleted, C as added, and B is passed over.
void HostDocument::TellShapeChanges(Page& page) {
    if (!m_tracking) {
        return;
    }
    std::vector<ShapeNode*>& known = m_known[&page];
    const std::vector<ShapeNode*>& now = page.Shapes();
    const std::unordered_set<const ShapeNode*> nowSet(now.begin(), now.end());
    const std::unordered_set<const ShapeNode*> knownSet(known.begin(), known.end());
    std::vector<ShapeNode*> gone;
    std::vector<ShapeNode*> added;
    for (ShapeNode* s : known) {
        // The erase runs only for a shape that is really gone. If AnnounceDelete marked it, the
        // mark is used up here and the shape is not told a second time.
        if (nowSet.count(s) == 0 && m_announced.erase(s) == 0) {
            gone.push_back(s);
        }
    }
    for (ShapeNode* s : now) {
        if (knownSet.count(s) == 0) {
            added.push_back(s);
        }
    }
    // The memory is updated even when nobody listens, and before any sink is raised. A handler
    // that changes the page again is then compared with the new state and does not repeat these
    // shapes.
    known = now;
    if (m_sinks.Empty()) {
        return;
    }
    for (ShapeNode* s : gone) {
        if (m_closed) {
            return;
        }
        auto object = ShapeObject(*s);
        m_sinks.Raise([&](hostapi::DocumentEvents* sink) { sink->BeforeShapeDelete(*object); });
    }
    for (ShapeNode* s : added) {
        // A handler called earlier in these loops may have closed the document, where ShapeObject
        // would throw, or deleted this shape again.
        if (m_closed || s->IsDeleted()) {
            continue;
        }
        auto object = ShapeObject(*s);
        m_sinks.Raise([&](hostapi::DocumentEvents* sink) { sink->ShapeAdded(*object); });
    }
}

void HostDocument::AnnounceDelete(const std::vector<ShapeNode*>& shapes) {
    if (!m_tracking || m_sinks.Empty()) {
        return;
    }
    for (ShapeNode* s : shapes) {
        if (m_closed) {
            return;
        }
        // Only top-level shapes are remembered per page, so a shape inside another one is not
        // announced.
        if (s->IsDeleted() || s->Parent() != nullptr) {
            continue;
        }
        // Marked before the sinks are raised, so that a handler which deletes the shape itself
        // does not cause a second BeforeShapeDelete through TellShapeChanges.
        m_announced.insert(s);
        auto object = ShapeObject(*s);
        m_sinks.Raise([&](hostapi::DocumentEvents* sink) { sink->BeforeShapeDelete(*object); });
    }
}

void HostDocument::Unadvise(std::uint64_t cookie) noexcept {
    m_sinks.Remove(cookie);
}

std::shared_ptr<hostapi::IApplication> HostDocument::Application() {
    CheckOpen();
    return m_app->shared_from_this();
}

std::string HostDocument::Name() {
    CheckOpen();
    return m_file.Path();
}

bool HostDocument::Saved() {
    CheckOpen();
    // Two sources make a document unsaved: the flag set by SetSaved(false), and the drawing's own
    // modified state.
    return !m_forcedUnsaved && !m_drawing->Modified();
}

// Setting true clears the flag and makes the drawing's present state the clean one. Setting false
// only raises the flag and leaves the drawing alone. Either way Changed then lets the file follow
// the new state.
void HostDocument::SetSaved(bool saved) {
    CheckOpen();
    m_forcedUnsaved = !saved;
    if (saved) {
        m_drawing->SetClean();
    }
    Changed();
}

void HostDocument::Close() {
    RequestClose();
}

std::shared_ptr<hostapi::IPages> HostDocument::Pages() {
    CheckOpen();
    return std::make_shared<HostPages>(shared_from_this());
}

std::shared_ptr<HostPage> HostDocument::PageObject(const Page& page) {
    CheckOpen();
    // Keyed by page ID rather than by address, so the same object serves the page after a reload
    // has replaced the model.
    auto& slot = m_pages[page.Id()];
    if (!slot) {
        slot = std::make_shared<HostPage>(*this, page.Id());
    }
    return slot;
}

std::shared_ptr<HostShape> HostDocument::ShapeObject(ShapeNode& node) {
    CheckOpen();
    // Keyed by the node's address, so a reload has to move every entry to its new node (see
    // MoveToReloaded).
    auto& slot = m_shapes[&node];
    if (!slot) {
        slot = std::make_shared<HostShape>(*this, node);
    }
    return slot;
}

bool HostDocument::Save(const Progress& progress) {
    CheckOpen();
    if (ReadOnly()) {
        throw RuntimeError(HostError::InvalidOperation,
                           m_file.Path() + ": the drawing was opened read-only (" +
                               m_file.ReadOnlyReason() + "); save it under another name");
    }
    // Keeps the document alive through the handlers and questions below, which may close it and
    // drop the last other reference. CheckOpen is repeated after each of them for the same reason.
    auto self = shared_from_this();
    CloseImplicitStep();
    m_sinks.Raise([this](hostapi::DocumentEvents* s) { s->BeforeDocumentSave(*this); });
    CheckOpen();
    // The lock is taken before the file is compared, so that another holder of the lock cannot
    // write between the check and the write.
    m_file.TakeLock(true);
    if (ChangedOnDisk()) {
        if (!m_app->m_diskQuestion) {
            throw RuntimeError(HostError::InvalidOperation,
                               m_file.Path() +
                                   ": another program changed the file since it was read; it "
                                   "was not saved over");
        }
        const DiskChangeAnswer answer = m_app->m_diskQuestion(*this);
        CheckOpen();
        switch (answer.kind) {
            case DiskChangeAnswer::Reload:
                // Reloading gives up the document's changes and writes nothing, hence false.
                Reload(progress);
                return false;
            case DiskChangeAnswer::SaveAs:
                // SaveAs runs AfterSave itself, unlike the Keep Mine branch, which has to call it.
                SaveAs(answer.path, progress);
                return true;
            case DiskChangeAnswer::Cancel:
                // Remembers this state of the file, so that CheckDisk does not ask about it again.
                m_file.Decline(m_file.OnDisk());
                return false;
            case DiskChangeAnswer::KeepMine:
                WriteKeepingMine(progress);
                AfterSave();
                return true;
        }
    }
    m_file.Write(*m_drawing, progress);
    AfterSave();
    return true;
}

void HostDocument::WriteKeepingMine(const Progress& progress) {
    if (!FileGone()) {
        std::unique_ptr<Drawing> theirs;
        try {
            theirs = m_file.Read(progress);
        } catch (const RuntimeError&) {
            // A file that cannot be read has nothing to keep.
        }
        if (theirs) {
            // m_own tells which shapes and pages this document touched. AfterSave clears it, so
            // the merge has to come before that call.
            TakeUserCellsOfUntouchedShapes(*m_drawing, *theirs, m_own);
        }
    }
    m_file.Write(*m_drawing, progress);
}

void HostDocument::SaveAs(const std::string& path, const Progress& progress) {
    CheckOpen();
    auto self = shared_from_this();
    CloseImplicitStep();
    m_sinks.Raise([this](hostapi::DocumentEvents* s) { s->BeforeDocumentSaveAs(*this); });
    CheckOpen();
    // WriteAs is the save itself and must stay first in the condition: placed after the window
    // tests, it would be skipped for a document without an open window.
    if (m_file.WriteAs(*m_drawing, path, progress) && m_window && !m_window->IsClosed()) {
        m_window->SetCaption(std::filesystem::path(m_file.Path()).filename().string());
    }
    AfterSave();
}

// The flag is cleared first because Saved reads it. The lock is released only if the document now
// counts as saved; while the drawing still reports changes, it stays held.
void HostDocument::AfterSave() {
    m_forcedUnsaved = false;
    m_own.Clear();
    m_file.Written();
    if (Saved()) {
        m_file.Release();
    }
}

void HostDocument::Changed() {
    // Notifications can still arrive after the close, and Saved would throw then.
    if (m_closed) {
        return;
    }
    m_file.FollowChanges(Saved());
}

void HostDocument::AdoptLock(std::unique_ptr<DrawingLock> lock) {
    m_file.AdoptLock(std::move(lock));
}

void HostDocument::SetReadOnly(const std::string& reason) {
    CheckOpen();
    m_file.SetReadOnly(reason);
}

bool HostDocument::ChangedOnDisk() const {
    if (m_closed) {
        return false;
    }
    return m_file.ChangedOnDisk(*m_drawing);
}

bool HostDocument::FileGone() const {
    // A default FileIdentity stands for no file at the path.
    return !m_closed && m_file.OnDisk() == FileIdentity{};
}

void HostDocument::CheckDisk(const Progress& progress) {
    if (m_closed || !ChangedOnDisk()) {
        return;
    }
    auto self = shared_from_this();
    // The state is taken once, before the question, so that Decline records the file the user was
    // asked about and not a later one.
    const FileIdentity now = m_file.OnDisk();
    if (Saved()) {
        // Nothing of this document's own to lose; a removed file is written
        // again by the next save.
        if (now != FileIdentity{}) {
            Reload(progress);
        }
        return;
    }
    // Nothing happens if this same state was declined before, or if no question is installed;
    // unlike Save, this does not throw.
    if (m_file.Declined(now) || !m_app->m_diskQuestion) {
        return;
    }
    const DiskChangeAnswer answer = m_app->m_diskQuestion(*this);
    if (m_closed) {
        return;
    }
    switch (answer.kind) {
        case DiskChangeAnswer::Reload:
            Reload(progress);
            break;
        case DiskChangeAnswer::KeepMine:
            if (ReadOnly()) {
                // A read-only document cannot write its version, so keeping it only records the
                // answer, as Cancel does.
                m_file.Decline(now);
                break;
            }
            m_file.TakeLock(true);
            WriteKeepingMine(progress);
            AfterSave();
            break;
        case DiskChangeAnswer::SaveAs:
            SaveAs(answer.path, progress);
            break;
        case DiskChangeAnswer::Cancel:
            m_file.Decline(now);
            break;
    }
}

// What a reload changed for the document's sinks, found while the old
// drawing is still there. A shape that goes without ever having had an
// object no sink can know.
struct HostDocument::ReloadChanges {
    // The shape objects that follow their shapes into the new drawing.
    std::vector<std::shared_ptr<HostShape>> kept;
    // Those whose shapes are gone, by the old node (alive until told).
    std::unordered_map<const ShapeNode*, std::shared_ptr<HostShape>> gone;
    // Pages by ID, top-level shapes by their counterparts (for tracked shapes only).
    std::vector<std::shared_ptr<HostPage>> pagesGone;
    std::vector<std::shared_ptr<HostPage>> pagesAdded;
    std::vector<std::shared_ptr<HostShape>> shapesGone;
    // Nodes of the new drawing, which outlive the old one; their objects are made only when they
    // are told.
    std::vector<ShapeNode*> shapesAdded;
    std::vector<ShapeNode*> shapesKept;
    // The window's selection held shapes that are gone.
    bool selectionLost = false;
};

void HostDocument::Reload(const Progress& progress) {
    CheckOpen();
    auto self = shared_from_this();
    // Reading comes first because it can throw; up to here nothing has been changed.
    std::unique_ptr<Drawing> fresh = m_file.Read(progress);
    CloseImplicitStep();
    // The old drawing is kept for now: the shape map, the remembered shapes and the selection
    // still point to its nodes, and MoveToReloaded has to follow them.
    std::unique_ptr<Drawing> old = std::move(m_drawing);
    old->RemoveObserver(this);
    m_drawing = std::move(fresh);
    m_drawing->AddObserver(this);
    ReloadChanges changes = MoveToReloaded(*old);
    m_forcedUnsaved = false;
    m_own.Clear();
    m_file.Reread();
    if (m_window && m_app->m_presenter) {
        m_app->m_presenter->DocumentReloaded(*m_window);
    }
    // From here on the keys of changes.gone must not be followed. TellReload uses only shape and
    // page objects and nodes of the new drawing.
    old.reset();
    TellReload(changes);
}

// Expects m_drawing to be the new drawing already, with `old` still alive. Whatever is keyed by
// old nodes or pages is rebuilt here, as those addresses mean nothing afterwards.
HostDocument::ReloadChanges HostDocument::MoveToReloaded(Drawing& old) {
    // A shape of the old drawing is the new drawing's shape with the same ID
    // on the page at the same place.
    auto counterpart = [&](ShapeNode* node) -> ShapeNode* {
        Page* page = node->OwnerPage();
        const auto& oldPages = old.Pages();
        const auto at = std::find_if(oldPages.begin(), oldPages.end(),
                                     [page](const auto& p) { return p.get() == page; });
        const auto index = static_cast<std::size_t>(at - oldPages.begin());
        // Shape 7 on the third page maps to shape 7 at page index 2 of the new drawing. With only
        // two pages there now, index 2 is out of range and the shape counts as gone, as does one
        // already deleted or without a page.
        if (page == nullptr || at == oldPages.end() || index >= m_drawing->Pages().size() ||
            node->IsDeleted()) {
            return nullptr;
        }
        return m_drawing->Pages()[index]->FindShape(node->Id());
    };
    ReloadChanges changes;
    std::unordered_map<ShapeNode*, std::shared_ptr<HostShape>> shapes;
    for (auto& [node, shape] : m_shapes) {
        // One node gets one object: if two old nodes led to the same new node, the second object
        // would be closed as gone.
        if (ShapeNode* now = counterpart(node); now != nullptr && !shapes.count(now)) {
            shape->m_node = now;
            shapes.emplace(now, shape);
            changes.kept.push_back(shape);
        } else {
            shape->m_closed = true;
            changes.gone.emplace(node, shape);
        }
    }
    if (m_tracking) {
        std::unordered_set<std::int32_t> oldIds;
        std::unordered_set<std::int32_t> newIds;
        for (const auto& p : old.Pages()) {
            oldIds.insert(p->Id());
        }
        for (const auto& p : m_drawing->Pages()) {
            newIds.insert(p->Id());
        }
        for (const auto& p : old.Pages()) {
            if (newIds.count(p->Id()) == 0) {
                changes.pagesGone.push_back(PageObject(*p));
            }
        }
        for (const auto& p : m_drawing->Pages()) {
            if (oldIds.count(p->Id()) == 0) {
                changes.pagesAdded.push_back(PageObject(*p));
            }
        }
        std::unordered_set<const ShapeNode*> matched;
        for (const auto& [page, nodes] : m_known) {
            for (ShapeNode* node : nodes) {
                if (ShapeNode* now = counterpart(node)) {
                    matched.insert(now);
                } else if (auto it = changes.gone.find(node); it != changes.gone.end()) {
                    changes.shapesGone.push_back(it->second);
                }
            }
        }
        // The keys are pages of the old drawing, so the map is emptied and filled from the new
        // one. This is also the baseline for the next TellShapeChanges.
        m_known.clear();
        for (const auto& p : m_drawing->Pages()) {
            m_known[p.get()] = p->Shapes();
            for (ShapeNode* node : p->Shapes()) {
                (matched.count(node) ? changes.shapesKept : changes.shapesAdded).push_back(node);
            }
        }
    }
    // Replaced only now, as the loop above walks the old map. Objects of lost shapes live on only
    // through `changes` and whoever else holds them.
    m_shapes = std::move(shapes);
    if (m_window) {
        std::vector<ShapeNode*> selected;
        for (ShapeNode* node : m_window->m_selected) {
            if (ShapeNode* now = counterpart(node)) {
                selected.push_back(now);
            } else {
                changes.selectionLost = true;
            }
        }
        m_window->m_selected = std::move(selected);
        // With index 3 shown and three pages left, the window goes back to the first page.
        if (m_window->m_page >= m_drawing->Pages().size()) {
            m_window->m_page = 0;
        }
    }
    return changes;
}

void HostDocument::TellReload(ReloadChanges& changes) {
    for (const auto& shape : changes.kept) {
        // A handler called for an earlier shape may have closed the document, which marks its
        // shapes closed.
        if (!shape->m_closed) {
            shape->RaiseShapeChanged();
        }
    }
    if (changes.selectionLost && m_window && !m_window->IsClosed()) {
        m_window->SelectionDidChange();
    }
    // Checks before each event, since any handler may close the document.
    auto raise = [this](auto call) {
        if (!m_closed) {
            m_sinks.Raise(call);
        }
    };
    for (const auto& page : changes.pagesGone) {
        raise([&](hostapi::DocumentEvents* s) { s->BeforePageDelete(*page); });
    }
    for (const auto& shape : changes.shapesGone) {
        raise([&](hostapi::DocumentEvents* s) { s->BeforeShapeDelete(*shape); });
    }
    for (const auto& page : changes.pagesAdded) {
        raise([&](hostapi::DocumentEvents* s) { s->PageAdded(*page); });
    }
    for (ShapeNode* node : changes.shapesAdded) {
        // Without sinks no shape object is created just to be told about.
        if (!m_closed && !m_sinks.Empty()) {
            auto object = ShapeObject(*node);
            raise([&](hostapi::DocumentEvents* s) { s->ShapeAdded(*object); });
        }
    }
    for (ShapeNode* node : changes.shapesKept) {
        if (!m_closed && !m_sinks.Empty()) {
            auto object = ShapeObject(*node);
            raise([&](hostapi::DocumentEvents* s) { s->ShapeChangedInDocument(*object); });
        }
    }
}

// Returns true when the close may go on. Every way of stopping, a failed save included, goes
// through `cancelled`, so sinks that were asked also hear that the close is off.
bool HostDocument::AskToClose() {
    CloseImplicitStep();
    auto cancelled = [this] {
        m_sinks.Raise([this](hostapi::DocumentEvents* s) { s->DocumentCloseCanceled(*this); });
        return false;
    };
    const bool veto = m_sinks.Raise(
        [this](hostapi::DocumentEvents* s) { return s->QueryCancelDocumentClose(*this); });
    if (veto) {
        return cancelled();
    }
    if (!Saved()) {
        // With no question installed the answer is Cancel, so unsaved changes are not dropped
        // silently. An answer that is neither Cancel nor Save closes without saving.
        const SaveAnswer answer = m_app->m_question ? m_app->m_question(*this) : SaveAnswer::Cancel;
        if (answer == SaveAnswer::Cancel) {
            return cancelled();
        }
        if (answer == SaveAnswer::Save) {
            try {
                // Save returns false when the disk-change question led to a reload or was
                // cancelled; the document then stays open, even if the reload left it without
                // changes.
                if (!Save() || !Saved()) {
                    return cancelled();
                }
            } catch (...) {
                cancelled();
                throw;
            }
        }
    }
    return true;
}

void HostDocument::FinishClose() {
    // Forget at the end may drop the application's reference, so this one keeps the object alive
    // until the method returns.
    auto self = shared_from_this();
    m_app->m_sinks.Raise([this](hostapi::ApplicationEvents* s) { s->BeforeDocumentClose(*this); });
    if (m_window) {
        // A copy, so that closing a pane may change the window's own list during the loop.
        const auto panes = m_window->m_panes;
        for (const auto& pane : panes) {
            if (!pane->m_closed) {
                pane->Close();
            }
        }
        m_window->m_closing = true;
        m_window->m_sinks.Raise(
            [w = m_window.get()](hostapi::WindowEvents* s) { s->BeforeWindowClosed(*w); });
        m_window->Closed();
    }
    // Set only after the application and window sinks were told, so their handlers can still use
    // the document. From here its calls throw.
    m_closed = true;
    for (auto& [node, shape] : m_shapes) {
        shape->m_closed = true;
    }
    m_sinks.Clear();
    m_app->Forget(*this);
}

bool HostDocument::RequestClose() {
    CheckOpen();
    auto self = shared_from_this();
    if (!AskToClose()) {
        return false;
    }
    FinishClose();
    return true;
}

void HostDocument::Undo() {
    Model().Undo();
}

void HostDocument::Redo() {
    Model().Redo();
}

// Does nothing on a closed document instead of throwing, so callers need no check of their own.
void HostDocument::CloseImplicitStep() {
    if (!m_closed) {
        m_drawing->CloseImplicitStep();
    }
}

void HostDocument::ShapeChanged(ShapeNode& shape) {
    if (const Page* page = shape.OwnerPage()) {
        // Recorded whether or not anyone listens: WriteKeepingMine needs it to tell this
        // document's shapes from untouched ones.
        m_own.shapes.emplace(page->Id(), shape.Id());
    }
    // Looked up without creating: a shape that never had an object has no sinks of its own to
    // tell.
    auto it = m_shapes.find(&shape);
    if (it != m_shapes.end()) {
        it->second->RaiseShapeChanged();
    }
    // Checked after the shape's own sinks ran, since they may have closed the document or deleted
    // the shape.
    if (!m_sinks.Empty() && !m_closed && !shape.IsDeleted()) {
        auto object = ShapeObject(shape);
        m_sinks.Raise([&](hostapi::DocumentEvents* s) { s->ShapeChangedInDocument(*object); });
    }
}

void HostDocument::PageShapesChanged(Page& page) {
    m_own.pages.insert(page.Id());
    if (m_window) {
        // The window is updated before the document's sinks hear of the change.
        m_window->DropDeleted();
    }
    TellShapeChanges(page);
}

void HostDocument::UndoStackChanged() {
    // A step added, undone or redone can change what Saved returns, and the file's lock has to
    // follow that.
    Changed();
}

}  // namespace host
