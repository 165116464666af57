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

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "hostapi/HostApi.h"
#include "host/Drawing.h"
#include "host/EventList.h"

namespace host {

class HostApplication;
class HostDocument;
class HostWindow;
class HostShape;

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
};

// The host's own question before closing a changed drawing.
enum class SaveAnswer { Save, DontSave, Cancel };
using SaveQuestion = std::function<SaveAnswer(HostDocument& document)>;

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
    // Raises BeforeDocumentSave, then saves atomically to the own path.
    void Save(const Progress& progress = {});
    // Raises BeforeDocumentSaveAs, saves to `path`; the document takes that name.
    void SaveAs(const std::string& path, const Progress& progress = {});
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

    HostApplication* m_app;
    std::unique_ptr<Drawing> m_drawing;
    std::string m_name;
    bool m_closed = false;
    bool m_forcedUnsaved = false;
    std::shared_ptr<HostWindow> m_window;
    std::unordered_map<ShapeNode*, std::shared_ptr<HostShape>> m_shapes;
    EventList<hostapi::DocumentEvents> m_sinks;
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
    // base::RuntimeError naming the file and the problem.
    std::shared_ptr<HostDocument> Open(const std::string& path, const Progress& progress = {},
                                       PackageLimits limits = {});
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
