#pragma once

// The host automation interface: the operations of the diagram host that the
// add-in calls, and nothing more. The add-in is written against these classes
// only; the substitute host in host/ implements them, and a COM adapter to the
// real host could implement them again without touching the add-in.
//
// Objects are shared handles. The host keeps one object per document, window
// and shape, so two handles to the same thing compare equal. An operation on
// an object the host has since destroyed (a deleted shape, a closed window)
// throws RuntimeError with a negative number.
//
// Texts are UTF-8.

#include <cstdint>
#include <memory>
#include <string>

#include "base/RuntimeError.h"
#include "hostapi/HostError.h"

namespace hostapi {

// Host operations fail with the system's one run-time error.
using base::RuntimeError;

class IApplication;
class IDocument;
class IWindow;
class IWindows;
class ISelection;
class IShape;
class ICell;
class IPage;
class IPages;
class IShapes;

// An opaque handle of a native window: the owner of message boxes, or the
// client area of an anchored pane that an add-in fills with its own widget.
// 0 means no window.
using WindowHandle = std::intptr_t;

inline constexpr std::int16_t visSectionUser = 242;
inline constexpr std::int16_t visTagDefault = 0;
inline constexpr std::int32_t visDrawing = 1;             // IWindow::Type of a drawing window
inline constexpr std::int32_t visAnchorBarAddon = 10;     // IWindows::Add type of an anchored pane
inline constexpr std::int32_t visWSCollapsed = 0x200;     // WindowState bit: pane collapsed
inline constexpr std::int32_t visSelModeSkipSuper = 256;  // Selection IterationMode
inline constexpr std::uint32_t visKeyDownMessage = 0x100;
inline constexpr std::int16_t visDeselect = 1;  // IWindow::Select: take the shape out
inline constexpr std::int16_t visSelect = 2;    // IWindow::Select: add the shape
inline constexpr std::int16_t visDeselectAll =
    256;  // IWindow::Select: clear first (with visSelect)

// A small picture an add-in shows over a shape in one drawing window. The host
// draws it at the picture's own pixel size whatever the zoom, at a corner of
// the shape, above the page; a click on it is reported to the window's sinks
// (WindowEvents::OverlayClicked) instead of selecting what lies under it.
enum class OverlayCorner { TopLeft, TopRight, BottomLeft, BottomRight };
struct ShapeOverlay {
    std::string picture;  // the bytes of an image file (PNG, BMP)
    OverlayCorner corner = OverlayCorner::TopRight;
    // Shown while the pointer rests on the picture: plain text, or HTML
    // rich text (a fragment starting with '<').
    std::string tooltip;
};

// A keystroke the host routes to an add-in window before it handles it.
struct KeystrokeMessage {
    std::uint32_t message = 0;  // 0x100 for key down
    std::uintptr_t wParam = 0;  // Windows virtual-key code
    std::intptr_t lParam = 0;
    // The anchored pane the key was pressed in (its WindowHandle32); 0 when
    // the host does not say. Each add-in answers only for its own panes.
    WindowHandle hwnd = 0;
};

// Events of the application. Default handlers do nothing.
class ApplicationEvents {
  public:
    virtual ~ApplicationEvents() = default;
    virtual void BeforeDocumentClose(IDocument& /*document*/) {}
    virtual void BeforeQuit(IApplication& /*app*/) {}
    // Returns true when the add-in consumed the keystroke; the host then drops it.
    virtual bool OnKeystrokeMessageForAddon(const KeystrokeMessage& /*msg*/) { return false; }
    virtual void VisioIsIdle(IApplication& /*app*/) {}
};

class DocumentEvents {
  public:
    virtual ~DocumentEvents() = default;
    virtual void BeforeDocumentSave(IDocument& /*document*/) {}
    virtual void BeforeDocumentSaveAs(IDocument& /*document*/) {}
    virtual void DocumentCloseCanceled(IDocument& /*document*/) {}
    // Returns true to veto the close.
    virtual bool QueryCancelDocumentClose(IDocument& /*document*/) { return false; }

    // Shapes and pages of the document coming and going, wherever the change
    // came from (the user, undo and redo, an add-in, the drawing read again).
    // Shape events are raised for the top-level shapes of a page, the shapes
    // a window selects; ShapeChangedInDocument for every shape (named apart
    // from ShapeEvents::ShapeChanged, so that one sink may hear both).
    //
    // A shape arrived on a page (paste, duplicate, undo of a delete).
    virtual void ShapeAdded(IShape& /*shape*/) {}
    // A shape is leaving its page. For a delete the user asks for it comes
    // before, while the shape can still be read; when undo or redo or a
    // reload takes shapes away it comes as they go, when the shape can only
    // be compared with the handles a sink kept.
    virtual void BeforeShapeDelete(IShape& /*shape*/) {}
    // A cell, row, section or the name of a shape changed (also by undo and
    // redo, and every kept top-level shape when the drawing was read again).
    virtual void ShapeChangedInDocument(IShape& /*shape*/) {}
    // A page was added to the document's page list.
    virtual void PageAdded(IPage& /*page*/) {}
    // A page is leaving the document's page list; as with shapes taken away
    // by a reload, the page can then only be compared.
    virtual void BeforePageDelete(IPage& /*page*/) {}
};

class WindowEvents {
  public:
    virtual ~WindowEvents() = default;
    virtual void SelectionChanged(IWindow& /*window*/) {}
    virtual void BeforeWindowSelDelete(IWindow& /*window*/) {}
    virtual void BeforeWindowClosed(IWindow& /*window*/) {}
    // The user clicked the overlay of `shape` in this window.
    virtual void OverlayClicked(IWindow& /*window*/, IShape& /*shape*/) {}
    // The pointer rests on the overlay of `shape`: a sink may set `tooltip`
    // (plain text or HTML, as ShapeOverlay::tooltip) to show instead of the
    // overlay's own, for a tip too costly to make for every overlay ahead.
    virtual void OverlayTooltip(IWindow& /*window*/, IShape& /*shape*/, std::string& /*tooltip*/) {}
    // The user chose a command an add-in put in this window's View menu;
    // `checked` is its state now.
    virtual void ViewCommandChosen(IWindow& /*window*/, std::int32_t /*id*/, bool /*checked*/) {}
};

class ShapeEvents {
  public:
    virtual ~ShapeEvents() = default;
    virtual void ShapeChanged(IShape& /*shape*/) {}
};

// Subscription to an object's events. Advise returns a cookie (never 0);
// Unadvise with an unknown cookie, or on a destroyed object, does nothing.
template <class Sink>
class EventSource {
  public:
    using Events = Sink;
    virtual ~EventSource() = default;
    virtual std::uint64_t Advise(Sink* sink) = 0;
    virtual void Unadvise(std::uint64_t cookie) noexcept = 0;
};

class IApplication : public EventSource<ApplicationEvents> {
  public:
    // nullptr when no document is open.
    virtual std::shared_ptr<IDocument> ActiveDocument() = 0;
    // nullptr when no window is open.
    virtual std::shared_ptr<IWindow> ActiveWindow() = 0;
    // The host's top-level windows (drawing windows), in the host's order.
    virtual std::shared_ptr<IWindows> Windows() = 0;
    // The host's main window: owner of the add-in's message boxes.
    virtual WindowHandle WindowHandle32() = 0;
    // Opens a named undo step; every change until the matching EndUndoScope is
    // one step. Scopes nest; only the outermost makes a step.
    virtual std::int32_t BeginUndoScope(const std::string& name) = 0;
    // commit false rolls the scope's changes back.
    virtual void EndUndoScope(std::int32_t scopeId, bool commit) = 0;
};

class IDocument : public EventSource<DocumentEvents> {
  public:
    virtual std::shared_ptr<IApplication> Application() = 0;
    // The full path of the drawing; two documents are the same when equal.
    virtual std::string Name() = 0;
    virtual bool Saved() = 0;
    // False marks the document as changed, so the host asks before closing it.
    virtual void SetSaved(bool saved) = 0;
    virtual void Close() = 0;
    // The drawing's pages in the order of the page tabs: the foreground
    // pages, then the background pages.
    virtual std::shared_ptr<IPages> Pages() = 0;
};

class IPages {
  public:
    virtual ~IPages() = default;
    virtual std::int16_t Count() = 0;
    // 1-based; throws for an index out of range.
    virtual std::shared_ptr<IPage> Item(std::int16_t index) = 0;
};

class IPage {
  public:
    virtual ~IPage() = default;
    virtual std::shared_ptr<IDocument> Document() = 0;
    virtual std::string Name() = 0;
    // 1-based position in the document's Pages().
    virtual std::int16_t Index() = 0;
    // The top-level shapes, in drawing order, as they are now.
    virtual std::shared_ptr<IShapes> Shapes() = 0;
};

class IShapes {
  public:
    virtual ~IShapes() = default;
    virtual std::int32_t Count() = 0;
    // 1-based; throws for an index out of range.
    virtual std::shared_ptr<IShape> Item(std::int32_t index) = 0;
};

class IWindows {
  public:
    virtual ~IWindows() = default;
    virtual std::int16_t Count() = 0;
    // 1-based; throws for an index out of range.
    virtual std::shared_ptr<IWindow> Item(std::int16_t index) = 0;
    // Adds an anchored pane (type visAnchorBarAddon) to the owning drawing
    // window. Throws on the application's window list or for other types.
    virtual std::shared_ptr<IWindow> Add(std::int32_t type) = 0;
};

class IWindow : public EventSource<WindowEvents> {
  public:
    // A snapshot of the shapes selected now.
    virtual std::shared_ptr<ISelection> Selection() = 0;
    virtual std::shared_ptr<IDocument> Document() = 0;
    virtual std::int32_t Type() = 0;
    // The anchored panes of a drawing window.
    virtual std::shared_ptr<IWindows> Windows() = 0;
    virtual std::string Caption() = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // Drawing window: its main window; anchored pane: its client area.
    virtual WindowHandle WindowHandle32() = 0;
    virtual std::int32_t WindowState() = 0;
    virtual void SetWindowState(std::int32_t state) = 0;
    // In pixels; an anchored pane's rectangle is relative to its drawing window.
    virtual void GetWindowRect(std::int32_t& left, std::int32_t& top, std::int32_t& width,
                               std::int32_t& height) = 0;
    virtual void SetWindowRect(std::int32_t left, std::int32_t top, std::int32_t width,
                               std::int32_t height) = 0;
    // Raises BeforeWindowClosed, then closes the window.
    virtual void Close() = 0;

    // Drawing window: the page it shows, and showing another (the selection
    // is cleared when the page changes). Throws for a page of another document.
    virtual std::shared_ptr<IPage> Page() = 0;
    virtual void SetPage(IPage& page) = 0;
    // Changes the selection by one shape of the shown page: visSelect adds it,
    // visDeselect takes it out, visDeselectAll | visSelect makes it the only one.
    virtual void Select(IShape& shape, std::int16_t flags) = 0;
    // Scrolls the view so that the shape (on the shown page) is in sight.
    virtual void CenterViewOnShape(IShape& shape) = 0;
    // Sets or replaces the overlay of a shape in this window; it stays until
    // cleared or the shape is deleted, on whichever page the window shows.
    // Throws when the picture is not an image the host can read.
    virtual void SetShapeOverlay(IShape& shape, const ShapeOverlay& overlay) = 0;
    // Clearing a shape that has none does nothing.
    virtual void ClearShapeOverlay(IShape& shape) = 0;
    virtual void ClearShapeOverlays() = 0;
    // Drawing window: adds a checkable command at the end of its View menu
    // and returns its id (never 0). Choosing it turns the check over, then
    // raises ViewCommandChosen. A pane passes the call to its drawing window.
    virtual std::int32_t AddViewCommand(const std::string& caption, bool checked) = 0;
    // An unknown id does nothing.
    virtual void SetViewCommandChecked(std::int32_t id, bool checked) = 0;
    virtual void RemoveViewCommand(std::int32_t id) = 0;
};

class ISelection {
  public:
    virtual ~ISelection() = default;
    virtual std::int32_t Count() = 0;
    // 1-based; throws for an index out of range.
    virtual std::shared_ptr<IShape> Item(std::int32_t index) = 0;
    virtual void SetIterationMode(std::int32_t mode) = 0;

    // Range-for over the shapes, in selection order.
    class Iterator {
      public:
        Iterator(ISelection* sel, std::int32_t index) : m_sel(sel), m_index(index) {}
        std::shared_ptr<IShape> operator*() const { return m_sel->Item(m_index); }
        Iterator& operator++() {
            ++m_index;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_index != other.m_index; }

      private:
        ISelection* m_sel;
        std::int32_t m_index;
    };
    Iterator begin() { return Iterator(this, 1); }
    Iterator end() { return Iterator(this, Count() + 1); }
};

class IShape : public EventSource<ShapeEvents> {
  public:
    virtual std::shared_ptr<IApplication> Application() = 0;
    virtual std::string Name() = 0;
    // The shape's ID, unique on its page.
    virtual std::int32_t ID() = 0;
    virtual std::shared_ptr<IPage> ContainingPage() = 0;
    // localOnly 0: a section or cell inherited from the master counts.
    virtual bool SectionExists(std::int16_t section, std::int16_t localOnly) = 0;
    virtual void AddSection(std::int16_t section) = 0;
    // Returns the new row's index.
    virtual std::int16_t AddNamedRow(std::int16_t section, const std::string& rowName,
                                     std::int16_t rowTag) = 0;
    virtual bool CellExists(const std::string& cellName, std::int16_t localOnly) = 0;
    // Throws when the cell does not exist.
    virtual std::shared_ptr<ICell> Cells(const std::string& cellName) = 0;
};

class ICell {
  public:
    virtual ~ICell() = default;
    // A string constant reads back quoted, with inner quotes doubled.
    virtual std::string Formula() = 0;
    virtual void SetFormula(const std::string& formula) = 0;
};

}  // namespace hostapi
