#pragma once

// An open drawing as add-ins see it: the document over a Drawing, with one
// object per shape and page and its drawing window; the host's own close
// (with its query and save question), save, undo and the reading again of a
// file another program changed, raising the document events add-ins hear.
// Its file (path, lock, read-only, changes on disk) is kept by a
// DocumentFile. Calls on a closed document throw HostError::ObjectDeleted.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/core/DiskMerge.h"
#include "host/core/DocumentFile.h"
#include "host/core/Drawing.h"
#include "host/core/EventList.h"
#include "hostapi/HostApi.h"

namespace host {

class HostApplication;
class HostPage;
class HostShape;
class HostWindow;

class HostDocument final : public hostapi::IDocument,
                           public std::enable_shared_from_this<HostDocument>,
                           private DrawingObserver {
  public:
    // `limits` are those `drawing` was read with, for reading it again.
    HostDocument(HostApplication& app, std::unique_ptr<Drawing> drawing, PackageLimits limits);
    ~HostDocument() override;

    std::uint64_t Advise(hostapi::DocumentEvents* sink) override;
    void Unadvise(std::uint64_t cookie) noexcept override;
    std::shared_ptr<hostapi::IApplication> Application() override;
    std::string Name() override;
    bool Saved() override;
    void SetSaved(bool saved) override;
    std::shared_ptr<hostapi::IPages> Pages() override;
    // The host's close: the close query, the save question when changed, then
    // BeforeDocumentClose and the windows closing. Cancelled closes raise
    // DocumentCloseCanceled and leave everything open.
    void Close() override;

    // --- host side ---
    Drawing& Model();
    bool IsClosed() const { return m_closed; }
    HostApplication& App() { return *m_app; }
    // The drawing window (null once closed).
    std::shared_ptr<HostWindow> DrawingWindow() const { return m_window; }
    // The one host object of a model shape.
    std::shared_ptr<HostShape> ShapeObject(ShapeNode& node);
    // The one host object of a model page.
    std::shared_ptr<HostPage> PageObject(const Page& page);
    // Raises BeforeDocumentSave, then saves atomically to the own path, with
    // the drawing's lock held (see DrawingLock; waits HostApplication::LockWait
    // for another holder, then throws naming it). When the file changed on
    // disk since it was read, the disk-change question decides (without one
    // the save throws); false when its answer left the file as it was.
    // A read-only document throws.
    bool Save(const Progress& progress = {});
    // Raises BeforeDocumentSaveAs, saves to `path`; the document takes that
    // name (and its window that caption) and is no longer read-only.
    void SaveAs(const std::string& path, const Progress& progress = {});

    // The file on disk is not the one this document read or last wrote:
    // another program rewrote, replaced or removed it.
    bool ChangedOnDisk() const;
    // The file is no longer there under the document's name (deleted,
    // renamed or moved away): only a save can bring it back.
    bool FileGone() const;
    // Called when the document's window gains focus: when the file changed on
    // disk, a document without changes of its own is read again; one with
    // changes asks the disk-change question, once for each state of the file.
    void CheckDisk(const Progress& progress = {});
    // Reads the drawing again from its file and drops the document's changes
    // and undo steps. Shapes keep their objects where their page and ID are
    // still there; the others are deleted. Raises ShapeChanged for the kept
    // shapes that have sinks and SelectionChanged when the selection lost
    // shapes. Throws, changing nothing, when the file cannot be read.
    void Reload(const Progress& progress = {});

    // A read-only document is never saved over its file; `reason` says why
    // (another holds it, this user may not write it).
    void SetReadOnly(const std::string& reason);
    bool ReadOnly() const { return m_file.ReadOnly(); }
    const std::string& ReadOnlyReason() const { return m_file.ReadOnlyReason(); }
    // The drawing's lock, held from the first unsaved change to the save
    // (taken without waiting when the document changes). A caller that took
    // it before reading the drawing hands it over here.
    void AdoptLock(std::unique_ptr<DrawingLock> lock);
    bool HoldsLock() const { return m_file.HoldsLock(); }
    // Who held the drawing when this document last could not take its lock;
    // nullopt once it has it.
    const std::optional<LockHolder>& LockedBy() const { return m_file.LockedBy(); }
    // Close as the user asked it; returns false when cancelled (veto or question).
    bool RequestClose();
    // Undo and redo of the document's steps (ShapeChanged is raised for the shapes).
    void Undo();
    void Redo();
    // Ends the step that gathers the add-ins' changes made outside any undo
    // scope ("Add-in Changes"); host operations and Idle call it first.
    void CloseImplicitStep();

  private:
    friend class HostApplication;
    friend class HostWindow;
    friend class HostShape;
    void CheckOpen() const;
    void ShapeChanged(ShapeNode& shape) override;
    void PageShapesChanged(Page& page) override;
    void UndoStackChanged() override;
    bool AskToClose();
    void FinishClose();
    void Changed();
    void AfterSave();
    // Keep Mine over a file another program changed: the User cells of the
    // shapes this document left alone are taken from that file first, then
    // this version is written.
    void WriteKeepingMine(const Progress& progress);
    // From the first document sink on, the top-level shapes of every page are
    // remembered, so that a change of a page's shapes is told to the sinks as
    // the shapes it added and took away.
    void TrackShapes();
    void TellShapeChanges(Page& page);
    // Before a delete the user asked for: raises BeforeShapeDelete for the
    // shapes, which the change that follows then does not tell again.
    void AnnounceDelete(const std::vector<ShapeNode*>& shapes);
    // A reload in two halves: moving the shape objects, the remembered shapes
    // and the window's selection and page over from `old` to the new drawing
    // (finding what changed while `old` is still there), and telling it.
    struct ReloadChanges;
    ReloadChanges MoveToReloaded(Drawing& old);
    void TellReload(ReloadChanges& changes);

    HostApplication* m_app;
    std::unique_ptr<Drawing> m_drawing;
    bool m_closed = false;
    bool m_forcedUnsaved = false;
    DocumentFile m_file;
    std::shared_ptr<HostWindow> m_window;
    std::unordered_map<ShapeNode*, std::shared_ptr<HostShape>> m_shapes;
    std::unordered_map<std::int32_t, std::shared_ptr<HostPage>> m_pages;  // by page ID
    EventList<hostapi::DocumentEvents> m_sinks;
    bool m_tracking = false;
    std::unordered_map<const Page*, std::vector<ShapeNode*>> m_known;
    std::unordered_set<const ShapeNode*> m_announced;
    // What the document changed since its file was read or written.
    OwnChanges m_own;
};

}  // namespace host
