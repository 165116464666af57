#pragma once

// A window of the host as add-ins see it: a document's drawing window (its
// page, selection, shape overlays and View menu commands, and the host's own
// delete, copy, paste and duplicate of the selection) or an anchored pane an
// add-in added to one. Headless: a WindowPresenter shows what changes. Calls
// on a closed window throw HostError::ObjectDeleted.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/core/EventList.h"
#include "hostapi/HostApi.h"

namespace host {

class HostDocument;
class HostShape;
class ShapeNode;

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

}  // namespace host
