// A window of the host as add-ins see it (see HostWindow.h).

#include "host/core/HostWindow.h"

#include <algorithm>

#include "host/core/Drawing.h"
#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/core/HostObjectSupport.h"
#include "host/core/HostPage.h"
#include "host/core/HostSelection.h"
#include "host/core/HostShape.h"
#include "host/core/HostWindows.h"
#include "host/core/WindowPresenter.h"

namespace host {

namespace {

using base::RuntimeError;
namespace HostError = hostapi::HostError;

// How far (inches, right and down) a duplicate or a covering paste moves.
constexpr double kPasteStep = 0.25;

// The image formats a host of any toolkit can read: PNG and BMP, by their signatures.
bool IsOverlayPicture(const std::string& bytes) {
    static const std::string kPng("\x89PNG\r\n\x1a\n", 8);
    // Only the signature is checked, not whether the picture decodes. Input shorter than eight
    // bytes simply compares unequal to PNG, and "BM" alone is refused because a BMP must have more
    // than 14 bytes.
    return bytes.compare(0, kPng.size(), kPng) == 0 ||
           (bytes.size() > 14 && bytes[0] == 'B' && bytes[1] == 'M');
}

// The host shape behind an interface shape, checked to belong to `document`.
HostShape& OwnShape(hostapi::IShape& shape, HostDocument& document) {
    // The cast gives null for an IShape that is not a HostShape. Document() throws ObjectDeleted
    // by itself for a deleted shape, so BadArgument is left for foreign shapes and those of
    // another document.
    auto* own = dynamic_cast<HostShape*>(&shape);
    if (own == nullptr || &own->Document() != &document) {
        throw RuntimeError(HostError::BadArgument, "The shape is not in this window's drawing.");
    }
    return *own;
}

}  // namespace

// A null owner makes a drawing window, any other a pane of that owner. The owner is kept as a
// plain pointer, so it must outlive its open panes.
HostWindow::HostWindow(HostDocument& document, HostWindow* owner, std::int32_t type)
    : m_document(&document), m_owner(owner), m_type(type) {}

void HostWindow::CheckOpen() const {
    if (m_closed) {
        ThrowObjectDeleted("window");
    }
}

HostDocument& HostWindow::OwnerDocument() {
    CheckOpen();
    return *m_document;
}

// Not passed on to the owner, unlike Select or SetPage. A sink on a pane hears of the pane's
// closing; events about selection, overlays and View commands come from the drawing window's own
// sinks.
std::uint64_t HostWindow::Advise(hostapi::WindowEvents* sink) {
    CheckOpen();
    return m_sinks.Add(sink);
}

void HostWindow::Unadvise(std::uint64_t cookie) noexcept {
    m_sinks.Remove(cookie);
}

std::shared_ptr<hostapi::ISelection> HostWindow::Selection() {
    CheckOpen();
    // A pane keeps no selection, page, overlays or View commands of its own; the interface calls
    // for them go to its drawing window.
    if (m_owner) {
        return m_owner->Selection();
    }
    std::vector<std::shared_ptr<HostShape>> shapes;
    shapes.reserve(m_selected.size());
    for (ShapeNode* s : m_selected) {
        // m_selected can still hold deleted shapes until DropDeleted runs, so they are skipped
        // here. The result is a snapshot that later selection changes do not touch.
        if (!s->IsDeleted()) {
            shapes.push_back(m_document->ShapeObject(*s));
        }
    }
    return std::make_shared<HostSelection>(std::move(shapes));
}

std::shared_ptr<hostapi::IDocument> HostWindow::Document() {
    CheckOpen();
    return m_document->shared_from_this();
}

std::int32_t HostWindow::Type() {
    CheckOpen();
    return m_type;
}

std::shared_ptr<hostapi::IWindows> HostWindow::Windows() {
    CheckOpen();
    // Passing this window makes the collection list its panes; without an owner it would list the
    // application's drawing windows.
    return std::make_shared<HostWindows>(m_document->App().shared_from_this(), shared_from_this());
}

std::string HostWindow::Caption() {
    CheckOpen();
    return m_caption;
}

void HostWindow::SetCaption(const std::string& caption) {
    CheckOpen();
    m_caption = caption;
    if (WindowPresenter* p = m_document->App().Presenter()) {
        p->CaptionChanged(*this);
    }
}

hostapi::WindowHandle HostWindow::WindowHandle32() {
    CheckOpen();
    return m_handle;
}

std::int32_t HostWindow::WindowState() {
    CheckOpen();
    return m_state;
}

void HostWindow::SetWindowState(std::int32_t state) {
    CheckOpen();
    m_state = state;
    if (WindowPresenter* p = m_document->App().Presenter()) {
        p->WindowStateChanged(*this);
    }
}

void HostWindow::GetWindowRect(std::int32_t& left, std::int32_t& top, std::int32_t& width,
                               std::int32_t& height) {
    CheckOpen();
    left = m_rect[0];
    top = m_rect[1];
    width = m_rect[2];
    height = m_rect[3];
}

void HostWindow::SetWindowRect(std::int32_t left, std::int32_t top, std::int32_t width,
                               std::int32_t height) {
    CheckOpen();
    if (width < 0 || height < 0) {
        throw RuntimeError(HostError::BadArgument, "A window cannot have a negative size.");
    }
    // Stored before the presenter is told, so the presenter can read the new rectangle from the
    // window.
    ReportRect(left, top, width, height);
    if (WindowPresenter* p = m_document->App().Presenter()) {
        p->WindowRectChanged(*this);
    }
}

// Stores the values as given, with no size check and no call to the presenter, so a presenter can
// report a move without being told of it again.
void HostWindow::ReportRect(std::int32_t left, std::int32_t top, std::int32_t width,
                            std::int32_t height) {
    m_rect[0] = left;
    m_rect[1] = top;
    m_rect[2] = width;
    m_rect[3] = height;
}

void HostWindow::Close() {
    CheckOpen();
    // A sink that calls Close again from BeforeWindowClosed returns here; otherwise the event
    // would be raised over and over.
    if (m_closing) {
        return;
    }
    if (!m_owner) {
        // Closing a document's only drawing window closes the document.
        m_document->RequestClose();
        return;
    }
    m_closing = true;
    // Keeps this pane alive to the end of the method: Closed takes it out of the owner's list,
    // which may hold the last reference.
    auto self = shared_from_this();
    m_sinks.Raise([this](hostapi::WindowEvents* s) { s->BeforeWindowClosed(*this); });
    Closed();
}

// Does the closing itself and raises no event, so BeforeWindowClosed must be raised by the caller.
// A second call does nothing. The document must still exist, because the presenter is reached
// through it.
void HostWindow::Closed() {
    if (m_closed) {
        return;
    }
    auto self = shared_from_this();
    m_closed = true;
    m_closing = false;
    m_selected.clear();
    if (m_owner) {
        // Changes the owner's m_panes, so code that closes panes while looping over that list must
        // loop over a copy.
        std::erase(m_owner->m_panes, self);
    }
    if (WindowPresenter* p = m_document->App().Presenter()) {
        p->WindowClosed(*this);
    }
    m_sinks.Clear();
}

void HostWindow::SetPageIndex(std::size_t index) {
    CheckOpen();
    // The index is 0-based and the message 1-based: index 3 in a drawing of three pages reports
    // page 4.
    if (index >= m_document->Model().Pages().size()) {
        throw RuntimeError(HostError::OutOfRange,
                           "Page " + std::to_string(index + 1) + " is out of range.");
    }
    if (index == m_page) {
        return;
    }
    m_document->CloseImplicitStep();
    m_page = index;
    // Selected shapes must be on the page shown, so the selection goes when the page changes.
    // m_page is already set, so sinks of SelectionChanged see the new page.
    if (!m_selected.empty()) {
        m_selected.clear();
        SelectionDidChange();
    }
}

std::shared_ptr<hostapi::IPage> HostWindow::Page() {
    CheckOpen();
    if (m_owner) {
        return m_owner->Page();
    }
    return m_document->PageObject(*m_document->Model().Pages()[m_page]);
}

void HostWindow::SetPage(hostapi::IPage& page) {
    CheckOpen();
    if (m_owner) {
        m_owner->SetPage(page);
        return;
    }
    auto* own = dynamic_cast<HostPage*>(&page);
    if (own == nullptr || own->Document().get() != m_document) {
        throw RuntimeError(HostError::BadArgument, "The page is not in this window's drawing.");
    }
    const std::size_t index = own->Model().Index();
    if (index == m_page) {
        return;
    }
    SetPageIndex(index);
    // SetPageIndex does not report the page to the presenter; only this path does, after any
    // SelectionChanged.
    if (WindowPresenter* p = m_document->App().Presenter()) {
        p->PageShown(*this);
    }
}

void HostWindow::Select(hostapi::IShape& shape, std::int16_t flags) {
    CheckOpen();
    if (m_owner) {
        m_owner->Select(shape, flags);
        return;
    }
    ShapeNode& node = OwnShape(shape, *m_document).Node();
    // Starts from the current selection, or from nothing with visDeselectAll, then takes the shape
    // out and, with visSelect, puts it last. With A, B, C selected, visSelect on A gives B, C, A;
    // neither flag gives B, C.
    std::vector<ShapeNode*> next;
    if ((flags & hostapi::visDeselectAll) == 0) {
        next = m_selected;
    }
    std::erase(next, &node);
    if ((flags & hostapi::visSelect) != 0) {
        next.push_back(&node);
    }
    // The other overload checks the page and raises SelectionChanged only if the list differs.
    Select(next);
}

void HostWindow::CenterViewOnShape(hostapi::IShape& shape) {
    CheckOpen();
    if (m_owner) {
        m_owner->CenterViewOnShape(shape);
        return;
    }
    ShapeNode& node = OwnShape(shape, *m_document).Node();
    if (node.OwnerPage() != m_document->Model().Pages()[m_page].get()) {
        throw RuntimeError(HostError::BadArgument,
                           "Shape " + node.Name() + " is not on the page this window shows.");
    }
    if (WindowPresenter* p = m_document->App().Presenter()) {
        p->ShapeShown(*this, node);
    }
}

void HostWindow::SetShapeOverlay(hostapi::IShape& shape, const hostapi::ShapeOverlay& overlay) {
    CheckOpen();
    if (m_owner) {
        m_owner->SetShapeOverlay(shape, overlay);
        return;
    }
    HostShape& own = OwnShape(shape, *m_document);
    if (!IsOverlayPicture(overlay.picture)) {
        throw RuntimeError(HostError::BadArgument,
                           "The overlay picture is not a PNG or BMP image.");
    }
    // Replaces an earlier overlay of the same shape. Unlike CenterViewOnShape, this accepts a
    // shape on a page the window does not show.
    m_overlays[&own] = overlay;
    if (WindowPresenter* p = m_document->App().Presenter()) {
        p->OverlaysChanged(*this);
    }
}

void HostWindow::ClearShapeOverlay(hostapi::IShape& shape) {
    CheckOpen();
    if (m_owner) {
        m_owner->ClearShapeOverlay(shape);
        return;
    }
    // OwnShape would throw for a deleted or foreign shape; here such a shape is just a key that
    // may not be found, and clearing it does no harm.
    auto* own = dynamic_cast<HostShape*>(&shape);
    if (own != nullptr && m_overlays.erase(own) > 0) {
        if (WindowPresenter* p = m_document->App().Presenter()) {
            p->OverlaysChanged(*this);
        }
    }
}

void HostWindow::ClearShapeOverlays() {
    CheckOpen();
    if (m_owner) {
        m_owner->ClearShapeOverlays();
        return;
    }
    if (!m_overlays.empty()) {
        m_overlays.clear();
        if (WindowPresenter* p = m_document->App().Presenter()) {
            p->OverlaysChanged(*this);
        }
    }
}

void HostWindow::ReportOverlayClick(ShapeNode& shape) {
    CheckOpen();
    std::shared_ptr<HostShape> object = m_document->ShapeObject(shape);
    // A click on a shape whose overlay is already gone is ignored.
    if (m_overlays.count(object.get()) == 0) {
        return;
    }
    m_sinks.Raise([&](hostapi::WindowEvents* s) { s->OverlayClicked(*this, *object); });
}

std::string HostWindow::OverlayTooltipOf(ShapeNode& shape) {
    CheckOpen();
    std::shared_ptr<HostShape> object = m_document->ShapeObject(shape);
    auto it = m_overlays.find(object.get());
    if (it == m_overlays.end()) {
        return {};
    }
    // A copy, so that sinks can change the text without changing the stored overlay, and so that
    // it survives a sink that clears the overlay.
    std::string tooltip = it->second.tooltip;
    m_sinks.Raise([&](hostapi::WindowEvents* s) { s->OverlayTooltip(*this, *object, tooltip); });
    return tooltip;
}

std::int32_t HostWindow::AddViewCommand(const std::string& caption, bool checked) {
    CheckOpen();
    if (m_owner) {
        return m_owner->AddViewCommand(caption, checked);
    }
    // Ids count up from 1 and are not used again: after 1 and 2 are added and 2 is removed, the
    // next is 3.
    m_viewCommands.push_back({++m_lastViewCommand, caption, checked});
    ViewCommandsDidChange();
    return m_lastViewCommand;
}

void HostWindow::SetViewCommandChecked(std::int32_t id, bool checked) {
    CheckOpen();
    if (m_owner) {
        m_owner->SetViewCommandChecked(id, checked);
        return;
    }
    for (ViewCommand& command : m_viewCommands) {
        // Setting the check a command already has, or giving an unknown id, tells the presenter
        // nothing.
        if (command.id == id && command.checked != checked) {
            command.checked = checked;
            ViewCommandsDidChange();
        }
    }
}

void HostWindow::RemoveViewCommand(std::int32_t id) {
    CheckOpen();
    if (m_owner) {
        m_owner->RemoveViewCommand(id);
        return;
    }
    const auto gone = std::remove_if(m_viewCommands.begin(), m_viewCommands.end(),
                                     [id](const ViewCommand& c) { return c.id == id; });
    if (gone != m_viewCommands.end()) {
        m_viewCommands.erase(gone, m_viewCommands.end());
        ViewCommandsDidChange();
    }
}

void HostWindow::ReportViewCommand(std::int32_t id) {
    CheckOpen();
    for (ViewCommand& command : m_viewCommands) {
        if (command.id == id) {
            command.checked = !command.checked;
            // Copied before anything is told of the change: the presenter or a sink may add or
            // remove commands, after which `command` could refer to freed memory. The return below
            // keeps the loop from going on over a changed list.
            const bool checked = command.checked;
            ViewCommandsDidChange();
            m_sinks.Raise(
                [&](hostapi::WindowEvents* s) { s->ViewCommandChosen(*this, id, checked); });
            return;
        }
    }
}

void HostWindow::ViewCommandsDidChange() {
    if (WindowPresenter* p = m_document->App().Presenter()) {
        p->ViewCommandsChanged(*this);
    }
}

void HostWindow::SelectionDidChange() {
    m_sinks.Raise([this](hostapi::WindowEvents* s) { s->SelectionChanged(*this); });
    // A sink may have closed the window, and a closed window must not be reported to the presenter
    // as changed.
    if (!m_closed) {
        if (WindowPresenter* p = m_document->App().Presenter()) {
            p->SelectionChanged(*this);
        }
    }
}

// Builds and checks the whole list before touching m_selected, so one bad shape throws and leaves
// the old selection as it was.
void HostWindow::Select(const std::vector<ShapeNode*>& shapes) {
    CheckOpen();
    if (m_owner) {
        m_owner->Select(shapes);
        return;
    }
    m_document->CloseImplicitStep();
    std::vector<ShapeNode*> next;
    host::Page* page = m_document->Model().Pages()[m_page].get();
    for (ShapeNode* s : shapes) {
        if (!s || s->IsDeleted() || &s->OwnerDrawing() != &m_document->Model()) {
            throw RuntimeError(HostError::BadArgument,
                               "Only shapes of this drawing can be selected.");
        }
        if (s->OwnerPage() != page) {
            throw RuntimeError(HostError::BadArgument,
                               "Shape " + s->Name() + " is not on the page this window shows.");
        }
        // A repeated shape keeps its first place: A, B, A becomes A, B.
        if (std::find(next.begin(), next.end(), s) == next.end()) {
            next.push_back(s);
        }
    }
    // The comparison includes order, so going from A, B to B, A counts as a change and raises the
    // event.
    if (next == m_selected) {
        return;
    }
    m_selected = std::move(next);
    SelectionDidChange();
}

void HostWindow::AddToSelection(ShapeNode& shape) {
    // A pane starts from its drawing window's selection, since its own list stays empty. Select
    // then checks that the window is open and drops the shape if it is already there.
    std::vector<ShapeNode*> next = m_owner ? m_owner->m_selected : m_selected;
    next.push_back(&shape);
    Select(next);
}

void HostWindow::Deselect(ShapeNode& shape) {
    std::vector<ShapeNode*> next = m_owner ? m_owner->m_selected : m_selected;
    std::erase(next, &shape);
    Select(next);
}

void HostWindow::DeselectAll() {
    Select({});
}

void HostWindow::DeleteSelection() {
    CheckOpen();
    if (m_owner) {
        m_owner->DeleteSelection();
        return;
    }
    if (m_selected.empty()) {
        return;
    }
    m_document->CloseImplicitStep();
    m_sinks.Raise([this](hostapi::WindowEvents* s) { s->BeforeWindowSelDelete(*this); });
    // The sinks just called may have closed the window or emptied the selection.
    if (m_closed || m_selected.empty()) {
        return;
    }
    // Copied after the event, so that changes sinks made to the selection count, and because
    // m_selected is cleared before the shapes are deleted.
    const std::vector<ShapeNode*> doomed = m_selected;
    m_document->AnnounceDelete(doomed);
    // Checked again because the window may have been closed while the deletion was announced.
    if (m_closed) {
        return;
    }
    // Cleared before the deletion so that no deleted shape stays selected. If DropDeleted runs
    // meanwhile, it finds none to remove and SelectionChanged is not raised twice.
    m_selected.clear();
    try {
        m_document->Model().DeleteShapes(doomed);
    } catch (...) {
        // The announced shapes are forgotten on failure as well as on success, so that none is
        // carried over into a later deletion.
        m_document->m_announced.clear();
        throw;
    }
    m_document->m_announced.clear();
    SelectionDidChange();
}

void HostWindow::Copy() {
    CheckOpen();
    if (m_owner) {
        m_owner->Copy();
        return;
    }
    m_document->CloseImplicitStep();
    // With nothing selected the clipboard keeps what it had. It belongs to the application, so a
    // window of another document can paste from it.
    if (!m_selected.empty()) {
        m_document->App().Clipboard() = m_document->Model().CopyShapes(m_selected);
    }
}

void HostWindow::Paste() {
    CheckOpen();
    if (m_owner) {
        m_owner->Paste();
        return;
    }
    m_document->CloseImplicitStep();
    const std::string& clip = m_document->App().Clipboard();
    if (clip.empty()) {
        return;
    }
    Drawing& d = m_document->Model();
    host::Page& page = *d.Pages()[m_page];
    // A paste that would cover its source (or an earlier paste) exactly moves aside.
    const auto [dx, dy] = d.FreePasteOffset(page, clip, kPasteStep, -kPasteStep);
    // The step passed above is negative in y because down is the negative direction on a page. The
    // shapes PasteShapes returns replace the selection.
    Select(d.PasteShapes(page, clip, dx, dy));
}

void HostWindow::Duplicate() {
    CheckOpen();
    if (m_owner) {
        m_owner->Duplicate();
        return;
    }
    if (m_selected.empty()) {
        return;
    }
    m_document->CloseImplicitStep();
    Drawing& d = m_document->Model();
    // Held in a local string, so the application's clipboard is left alone.
    const std::string clip = d.CopyShapes(m_selected);
    host::Page& page = *d.Pages()[m_page];
    d.BeginStep("Duplicate");
    std::vector<ShapeNode*> added;
    try {
        // The offset is fixed, but the copies become the selection, so repeated calls walk on:
        // from a shape at (1, 2) the first copy lands at (1.25, 1.75) and the next at (1.5, 1.5).
        added = d.PasteShapes(page, clip, kPasteStep, -kPasteStep);
    } catch (...) {
        // The step must be ended on this path too, or it would stay open after the exception.
        d.EndStep(false);
        throw;
    }
    d.EndStep(true);
    // Selected after the step has ended, so sinks of SelectionChanged run outside it.
    Select(added);
}

// Brings overlays and selection in line with the model after shapes were deleted. On a closed
// window it returns quietly instead of throwing as the interface calls do.
void HostWindow::DropDeleted() {
    if (m_closed) {
        return;
    }
    const std::size_t overlays = m_overlays.size();
    std::erase_if(m_overlays, [](const auto& entry) {
        // Reads the fields directly because Node() would throw for the very shapes being looked
        // for.
        return entry.first->m_closed || entry.first->m_node->IsDeleted();
    });
    if (m_overlays.size() != overlays) {
        if (WindowPresenter* p = m_document->App().Presenter()) {
            p->OverlaysChanged(*this);
        }
    }
    const auto before = m_selected.size();
    std::erase_if(m_selected, [](ShapeNode* s) { return s->IsDeleted(); });
    // One event covers the whole change, however many shapes went.
    if (m_selected.size() != before) {
        SelectionDidChange();
    }
}

}  // namespace host
