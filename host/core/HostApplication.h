#pragma once

// The substitute host's object model: the hostapi interfaces implemented over
// Drawing, plus the host's own operations (open, select, delete, rename,
// copy/paste, undo, save, close, quit, idle, keystrokes) that raise the
// events add-ins hear. Headless: a UI attaches a WindowPresenter to show the
// windows and a SaveQuestion to ask before closing a changed drawing.
//
// One object per document, window and shape, so handles compare equal.
// Operations on a closed document or window or a deleted shape throw
// base::RuntimeError with HostError::ObjectDeleted. Events are delivered
// synchronously, in order.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "hostapi/HostApi.h"
#include "host/core/Drawing.h"
#include "host/core/DrawingLock.h"
#include "host/core/EventList.h"

namespace host {

class HostApplication;
class HostDocument;
class HostWindow;
class HostShape;
class HostPage;

// What the UI does for the model's windows. Every call is made after the
// model has changed; the presenter shows it. Headless (no presenter) the
// model keeps captions, states and rectangles itself.
class WindowPresenter {
  public:
    virtual ~WindowPresenter() = default;
    // A drawing window was opened; returns its native handle (0: let the model make one).
    virtual hostapi::WindowHandle DrawingWindowOpened(HostWindow& window) = 0;
    // An anchored pane was added to `pane.Owner()`; returns the handle of its
    // client area, where an add-in puts its widget (0: let the model make one).
    virtual hostapi::WindowHandle PaneAdded(HostWindow& pane) = 0;
    virtual void CaptionChanged(HostWindow& /*window*/) {}
    virtual void WindowStateChanged(HostWindow& /*window*/) {}
    virtual void WindowRectChanged(HostWindow& /*window*/) {}
    // The selection of a drawing window changed.
    virtual void SelectionChanged(HostWindow& /*window*/) {}
    // The window is gone from the model (after BeforeWindowClosed).
    virtual void WindowClosed(HostWindow& /*window*/) {}
    // The window's document was read again from its file: its Drawing is a
    // new one (the old one is destroyed when this returns).
    virtual void DocumentReloaded(HostWindow& /*window*/) {}
    // The drawing window was asked to show another page (PageIndex is the new one).
    virtual void PageShown(HostWindow& /*window*/) {}
    // The drawing window was asked to bring a shape of its page into view.
    virtual void ShapeShown(HostWindow& /*window*/, ShapeNode& /*shape*/) {}
    // The drawing window's shape overlays were set or cleared.
    virtual void OverlaysChanged(HostWindow& /*window*/) {}
    // Commands were added to or removed from the drawing window's View menu,
    // or their check changed.
    virtual void ViewCommandsChanged(HostWindow& /*window*/) {}
};

// The host's own question before closing a changed drawing.
enum class SaveAnswer { Save, DontSave, Cancel };
using SaveQuestion = std::function<SaveAnswer(HostDocument& document)>;

// The host's question when another program changed or replaced a drawing's
// file since the host read or last wrote it, and the document has changes of
// its own: read the file again (the document's changes are dropped), keep
// this version (save it over the file), save this version under another name
// (`path`), or leave it for now.
struct DiskChangeAnswer {
    enum Kind { Reload, KeepMine, SaveAs, Cancel };
    Kind kind = Cancel;
    std::string path;
};
using DiskChangeQuestion = std::function<DiskChangeAnswer(HostDocument& document)>;

class HostCell final : public hostapi::ICell {
  public:
    HostCell(std::shared_ptr<HostShape> shape, std::string name);
    std::string Formula() override;
    void SetFormula(const std::string& formula) override;

  private:
    std::shared_ptr<HostShape> m_shape;
    std::string m_name;
};

class HostShape final : public hostapi::IShape, public std::enable_shared_from_this<HostShape> {
  public:
    HostShape(HostDocument& document, ShapeNode& node);

    std::uint64_t Advise(hostapi::ShapeEvents* sink) override;
    void Unadvise(std::uint64_t cookie) noexcept override;
    std::shared_ptr<hostapi::IApplication> Application() override;
    std::string Name() override;
    std::int32_t ID() override;
    std::shared_ptr<hostapi::IPage> ContainingPage() override;
    bool SectionExists(std::int16_t section, std::int16_t localOnly) override;
    void AddSection(std::int16_t section) override;
    std::int16_t AddNamedRow(std::int16_t section, const std::string& rowName,
                             std::int16_t rowTag) override;
    bool CellExists(const std::string& cellName, std::int16_t localOnly) override;
    std::shared_ptr<hostapi::ICell> Cells(const std::string& cellName) override;

    // Host operation: renames the shape (one undo step "Rename"); raises ShapeChanged.
    void Rename(const std::string& name);
    // The model shape; throws when deleted or its document is closed.
    ShapeNode& Node();
    std::int32_t Id();
    HostDocument& Document();

  private:
    friend class HostDocument;
    friend class HostApplication;
    friend class HostCell;
    friend class HostWindow;
    void RaiseShapeChanged();

    HostDocument* m_document;
    ShapeNode* m_node;
    bool m_closed = false;
    EventList<hostapi::ShapeEvents> m_sinks;
};

class HostSelection final : public hostapi::ISelection {
  public:
    explicit HostSelection(std::vector<std::shared_ptr<HostShape>> shapes)
        : m_shapes(std::move(shapes)) {}
    std::int32_t Count() override { return static_cast<std::int32_t>(m_shapes.size()); }
    std::shared_ptr<hostapi::IShape> Item(std::int32_t index) override;
    void SetIterationMode(std::int32_t mode) override { m_mode = mode; }
    std::int32_t IterationMode() const { return m_mode; }

  private:
    std::vector<std::shared_ptr<HostShape>> m_shapes;
    std::int32_t m_mode = 0;
};

// A page of a document, found again by its ID at every call (a reload keeps it).
class HostPage final : public hostapi::IPage {
  public:
    HostPage(HostDocument& document, std::int32_t pageId) : m_document(&document), m_id(pageId) {}
    std::shared_ptr<hostapi::IDocument> Document() override;
    std::string Name() override;
    std::int16_t Index() override;
    std::shared_ptr<hostapi::IShapes> Shapes() override;
    // The model page; throws when the document is closed or the page is gone.
    Page& Model();

  private:
    HostDocument* m_document;
    std::int32_t m_id;
};

class HostPages final : public hostapi::IPages {
  public:
    explicit HostPages(std::shared_ptr<HostDocument> document) : m_document(std::move(document)) {}
    std::int16_t Count() override;
    std::shared_ptr<hostapi::IPage> Item(std::int16_t index) override;

  private:
    std::shared_ptr<HostDocument> m_document;
};

class HostShapes final : public hostapi::IShapes {
  public:
    explicit HostShapes(std::vector<std::shared_ptr<HostShape>> shapes)
        : m_shapes(std::move(shapes)) {}
    std::int32_t Count() override { return static_cast<std::int32_t>(m_shapes.size()); }
    std::shared_ptr<hostapi::IShape> Item(std::int32_t index) override;

  private:
    std::vector<std::shared_ptr<HostShape>> m_shapes;
};

class HostWindows final : public hostapi::IWindows {
  public:
    // owner null: the application's drawing windows.
    HostWindows(std::shared_ptr<HostApplication> app, std::shared_ptr<HostWindow> owner)
        : m_app(std::move(app)), m_owner(std::move(owner)) {}
    std::int16_t Count() override;
    std::shared_ptr<hostapi::IWindow> Item(std::int16_t index) override;
    std::shared_ptr<hostapi::IWindow> Add(std::int32_t type) override;

  private:
    std::shared_ptr<HostApplication> m_app;
    std::shared_ptr<HostWindow> m_owner;
};

class HostWindow final : public hostapi::IWindow, public std::enable_shared_from_this<HostWindow> {
  public:
    HostWindow(HostDocument& document, HostWindow* owner, std::int32_t type);

    std::uint64_t Advise(hostapi::WindowEvents* sink) override;
    void Unadvise(std::uint64_t cookie) noexcept override;
    std::shared_ptr<hostapi::ISelection> Selection() override;
    std::shared_ptr<hostapi::IDocument> Document() override;
    std::int32_t Type() override;
    std::shared_ptr<hostapi::IWindows> Windows() override;
    std::string Caption() override;
    void SetCaption(const std::string& caption) override;
    hostapi::WindowHandle WindowHandle32() override;
    std::int32_t WindowState() override;
    void SetWindowState(std::int32_t state) override;
    void GetWindowRect(std::int32_t& left, std::int32_t& top, std::int32_t& width,
                       std::int32_t& height) override;
    void SetWindowRect(std::int32_t left, std::int32_t top, std::int32_t width,
                       std::int32_t height) override;
    // Raises BeforeWindowClosed once, then closes the window (a drawing
    // window: its panes first, then the document when it was its only window).
    void Close() override;
    std::shared_ptr<hostapi::IPage> Page() override;
    void SetPage(hostapi::IPage& page) override;
    void Select(hostapi::IShape& shape, std::int16_t flags) override;
    void CenterViewOnShape(hostapi::IShape& shape) override;
    void SetShapeOverlay(hostapi::IShape& shape, const hostapi::ShapeOverlay& overlay) override;
    void ClearShapeOverlay(hostapi::IShape& shape) override;
    void ClearShapeOverlays() override;
    std::int32_t AddViewCommand(const std::string& caption, bool checked) override;
    void SetViewCommandChecked(std::int32_t id, bool checked) override;
    void RemoveViewCommand(std::int32_t id) override;

    // --- host side ---
    bool IsClosed() const { return m_closed; }
    // The drawing window that holds this pane; null for a drawing window.
    HostWindow* Owner() const { return m_owner; }
    HostDocument& OwnerDocument();
    // Anchored panes of a drawing window, in the order added.
    const std::vector<std::shared_ptr<HostWindow>>& Panes() const { return m_panes; }
    // The page the drawing window shows (0-based index into Drawing::Pages()).
    std::size_t PageIndex() const { return m_page; }
    void SetPageIndex(std::size_t index);

    // Selection, in selection order. Each raises SelectionChanged when the
    // selection actually changed. Shapes must be on the window's page.
    const std::vector<ShapeNode*>& SelectedShapes() const { return m_selected; }
    void Select(const std::vector<ShapeNode*>& shapes);
    void AddToSelection(ShapeNode& shape);
    void Deselect(ShapeNode& shape);
    void DeselectAll();
    // Raises BeforeWindowSelDelete, deletes the selected shapes in one undo
    // step "Delete", then raises SelectionChanged. Nothing happens when empty.
    void DeleteSelection();
    // Copies the selection to the application's clipboard; Paste inserts it
    // into this window's page (undo step "Paste") and selects the new shapes.
    void Copy();
    void Paste();
    // Copy and paste in one, offset a little (undo step "Duplicate").
    void Duplicate();

    // Presenter reports: the user closed the pane or window (like Close), moved
    // or resized it, or changed its state. They raise no events but Close's.
    void UserClosed() { Close(); }
    void ReportRect(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
    void ReportState(std::int32_t state) { m_state = state; }
    void SetHandle(hostapi::WindowHandle handle) { m_handle = handle; }
    // The overlays add-ins set on this drawing window's shapes (any page).
    const std::unordered_map<HostShape*, hostapi::ShapeOverlay>& Overlays() const {
        return m_overlays;
    }
    // The user clicked the overlay of a shape: raises OverlayClicked.
    void ReportOverlayClick(ShapeNode& shape);
    // The tooltip of a shape's overlay: the overlay's own unless a sink
    // raised OverlayTooltip gives another; empty without an overlay.
    std::string OverlayTooltipOf(ShapeNode& shape);
    struct ViewCommand {
        std::int32_t id = 0;
        std::string caption;
        bool checked = false;
    };
    // The add-ins' View menu commands of a drawing window, in the order added.
    const std::vector<ViewCommand>& ViewCommands() const { return m_viewCommands; }
    // The user chose a View menu command: turns its check over and raises
    // ViewCommandChosen. An unknown id does nothing.
    void ReportViewCommand(std::int32_t id);

  private:
    friend class HostDocument;
    friend class HostApplication;
    friend class HostWindows;
    void CheckOpen() const;
    void Closed();  // marks closed, tells the presenter
    void SelectionDidChange();
    void DropDeleted();

    HostDocument* m_document;
    HostWindow* m_owner;
    std::int32_t m_type;
    bool m_closed = false;
    bool m_closing = false;
    std::string m_caption;
    std::int32_t m_state = 0;
    std::int32_t m_rect[4] = {0, 0, 800, 600};
    hostapi::WindowHandle m_handle = 0;
    std::size_t m_page = 0;
    std::vector<ShapeNode*> m_selected;
    std::vector<std::shared_ptr<HostWindow>> m_panes;
    // Keyed by the shape object, which lives as long as its document (and
    // follows a reload); deleted shapes are dropped.
    std::unordered_map<HostShape*, hostapi::ShapeOverlay> m_overlays;
    std::vector<ViewCommand> m_viewCommands;
    std::int32_t m_lastViewCommand = 0;
    void ViewCommandsDidChange();
    EventList<hostapi::WindowEvents> m_sinks;
};

class HostDocument final : public hostapi::IDocument,
                           public std::enable_shared_from_this<HostDocument>,
                           private DrawingObserver {
  public:
    HostDocument(HostApplication& app, std::unique_ptr<Drawing> drawing);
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
    bool ReadOnly() const { return !m_readOnly.empty(); }
    const std::string& ReadOnlyReason() const { return m_readOnly; }
    // The drawing's lock, held from the first unsaved change to the save
    // (taken without waiting when the document changes). A caller that took
    // it before reading the drawing hands it over here.
    void AdoptLock(std::unique_ptr<DrawingLock> lock);
    bool HoldsLock() const { return m_lock != nullptr; }
    // Who held the drawing when this document last could not take its lock;
    // nullopt once it has it.
    const std::optional<LockHolder>& LockedBy() const { return m_lockedBy; }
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
    void TakeLock(bool wait);
    void AfterSave();
    // From the first document sink on, the top-level shapes of every page are
    // remembered, so that a change of a page's shapes is told to the sinks as
    // the shapes it added and took away.
    void TrackShapes();
    void TellShapeChanges(Page& page);
    // Before a delete the user asked for: raises BeforeShapeDelete for the
    // shapes, which the change that follows then does not tell again.
    void AnnounceDelete(const std::vector<ShapeNode*>& shapes);
    struct ReloadChanges;
    ReloadChanges CompareReload(Drawing& old);
    void TellReload(ReloadChanges& changes);

    HostApplication* m_app;
    std::unique_ptr<Drawing> m_drawing;
    std::string m_name;
    bool m_closed = false;
    bool m_forcedUnsaved = false;
    std::string m_readOnly;
    PackageLimits m_limits;
    std::unique_ptr<DrawingLock> m_lock;
    std::optional<LockHolder> m_lockedBy;
    // The state of the file whose disk-change question was answered Cancel.
    std::optional<FileIdentity> m_declined;
    std::shared_ptr<HostWindow> m_window;
    std::unordered_map<ShapeNode*, std::shared_ptr<HostShape>> m_shapes;
    std::unordered_map<std::int32_t, std::shared_ptr<HostPage>> m_pages;  // by page ID
    EventList<hostapi::DocumentEvents> m_sinks;
    bool m_tracking = false;
    std::unordered_map<const Page*, std::vector<ShapeNode*>> m_known;
    std::unordered_set<const ShapeNode*> m_announced;
};

class HostApplication final : public hostapi::IApplication,
                              public std::enable_shared_from_this<HostApplication> {
  public:
    static std::shared_ptr<HostApplication> Create();
    ~HostApplication() override;

    std::uint64_t Advise(hostapi::ApplicationEvents* sink) override;
    void Unadvise(std::uint64_t cookie) noexcept override;
    std::shared_ptr<hostapi::IDocument> ActiveDocument() override;
    std::shared_ptr<hostapi::IWindow> ActiveWindow() override;
    std::shared_ptr<hostapi::IWindows> Windows() override;
    hostapi::WindowHandle WindowHandle32() override;
    std::int32_t BeginUndoScope(const std::string& name) override;
    void EndUndoScope(std::int32_t scopeId, bool commit) override;

    // --- host side ---
    // Opens a drawing with its drawing window, which becomes active. Throws
    // base::RuntimeError naming the file and the problem. A `content` less
    // than whole is for readers of those cells (see ShapeContent): such a
    // document is not drawn and cannot be saved. A drawing already open is
    // given back as it was opened, whatever `content` asks.
    std::shared_ptr<HostDocument> Open(const std::string& path, const Progress& progress = {},
                                       PackageLimits limits = {},
                                       const ShapeContent& content = {});
    const std::vector<std::shared_ptr<HostDocument>>& Documents() const { return m_documents; }
    std::vector<std::shared_ptr<HostWindow>> DrawingWindows() const;
    void Activate(HostWindow& window);
    // Asks to close every document (close query, save question); when none
    // cancels, raises BeforeQuit and closes them. Returns false when cancelled.
    bool Quit();
    // Raises VisioIsIdle, then closes the documents' implicit add-in steps.
    void Idle();
    // Offers a keystroke to the add-ins first; true when one consumed it.
    bool Keystroke(const hostapi::KeystrokeMessage& message);

    void SetPresenter(WindowPresenter* presenter) { m_presenter = presenter; }
    WindowPresenter* Presenter() const { return m_presenter; }
    // Without a question, closing a changed drawing is cancelled (nothing is lost).
    void SetSaveQuestion(SaveQuestion question) { m_question = std::move(question); }
    // Without one, saving over a file changed on disk throws (nothing is lost).
    void SetDiskChangeQuestion(DiskChangeQuestion question) {
        m_diskQuestion = std::move(question);
    }
    // How long a save waits for another holder of the drawing's lock.
    void SetLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }
    std::chrono::milliseconds LockWait() const { return m_lockWait; }
    // The program named in the lock files this application writes.
    void SetProgramName(std::string name) { m_program = std::move(name); }
    const std::string& ProgramName() const { return m_program; }
    void SetMainWindowHandle(hostapi::WindowHandle handle) { m_mainHandle = handle; }
    // A handle for a window that has no native one (headless).
    hostapi::WindowHandle NewHandle() { return ++m_lastHandle; }
    // The copied shapes (Copy/Paste between windows of this application).
    std::string& Clipboard() { return m_clipboard; }

  private:
    friend class HostDocument;
    friend class HostWindow;
    HostApplication() = default;
    void Forget(HostDocument& document);

    std::vector<std::shared_ptr<HostDocument>> m_documents;
    std::weak_ptr<HostWindow> m_active;
    WindowPresenter* m_presenter = nullptr;
    SaveQuestion m_question;
    DiskChangeQuestion m_diskQuestion;
    std::chrono::milliseconds m_lockWait{5000};
    std::string m_program = "jotlet-host";
    hostapi::WindowHandle m_mainHandle = 0;
    hostapi::WindowHandle m_lastHandle = 0x10000;
    std::string m_clipboard;
    struct Scope {
        std::int32_t id;
        std::string name;
    };
    std::vector<Scope> m_scopes;
    std::int32_t m_nextScope = 0;
    EventList<hostapi::ApplicationEvents> m_sinks;
};

}  // namespace host
