#include "host/core/HostApplication.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "host/core/FileAttributes.h"

namespace host {

namespace {

using base::RuntimeError;
namespace HostError = hostapi::HostError;

[[noreturn]] void Deleted(const char* what) {
    throw RuntimeError(HostError::ObjectDeleted, std::string("The ") + what + " no longer exists.");
}

std::string SectionName(std::int16_t section) {
    switch (section) {
        case hostapi::visSectionUser:
            return "User";
        case 243:  // shape data
            return "Property";
        default:
            return {};
    }
}

// How far (inches, right and down) a duplicate or a covering paste moves.
constexpr double kPasteStep = 0.25;

// The undo entry of changes an add-in made outside any undo scope.
const std::string kAddinChanges = "Add-in Changes";

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec);
    return ec ? path : p.string();
}

// The image formats a host of any toolkit can read: PNG and BMP, by their signatures.
bool IsOverlayPicture(const std::string& bytes) {
    static const std::string kPng("\x89PNG\r\n\x1a\n", 8);
    return bytes.compare(0, kPng.size(), kPng) == 0 || (bytes.size() > 14 && bytes[0] == 'B' && bytes[1] == 'M');
}

}  // namespace

// ---------------------------------------------------------------- HostCell

HostCell::HostCell(std::shared_ptr<HostShape> shape, std::string name)
    : m_shape(std::move(shape)), m_name(std::move(name)) {}

std::string HostCell::Formula() {
    return m_shape->Node().Formula(m_name);
}

void HostCell::SetFormula(const std::string& formula) {
    ShapeNode& node = m_shape->Node();
    node.OwnerDrawing().BeginImplicitStep(kAddinChanges);
    node.OwnerDrawing().SetFormula(node, m_name, formula);
}

// ---------------------------------------------------------------- HostShape

HostShape::HostShape(HostDocument& document, ShapeNode& node)
    : m_document(&document), m_node(&node) {}

ShapeNode& HostShape::Node() {
    if (m_closed || m_node->IsDeleted()) {
        Deleted("shape");
    }
    return *m_node;
}

std::int32_t HostShape::Id() {
    return Node().Id();
}

HostDocument& HostShape::Document() {
    Node();
    return *m_document;
}

std::uint64_t HostShape::Advise(hostapi::ShapeEvents* sink) {
    Node();
    return m_sinks.Add(sink);
}

void HostShape::Unadvise(std::uint64_t cookie) noexcept {
    m_sinks.Remove(cookie);
}

std::shared_ptr<hostapi::IApplication> HostShape::Application() {
    return Document().Application();
}

std::string HostShape::Name() {
    return Node().Name();
}

std::int32_t HostShape::ID() {
    return Node().Id();
}

std::shared_ptr<hostapi::IPage> HostShape::ContainingPage() {
    ShapeNode& node = Node();
    return m_document->PageObject(*node.OwnerPage());
}

bool HostShape::SectionExists(std::int16_t section, std::int16_t localOnly) {
    ShapeNode& node = Node();
    const std::string name = SectionName(section);
    return !name.empty() && node.Section(name, -1, localOnly != 0);
}

void HostShape::AddSection(std::int16_t section) {
    ShapeNode& node = Node();
    const std::string name = SectionName(section);
    if (name.empty()) {
        throw RuntimeError(HostError::BadArgument,
                           "Section " + std::to_string(section) + " cannot be added.");
    }
    node.OwnerDrawing().BeginImplicitStep(kAddinChanges);
    node.OwnerDrawing().AddSection(node, name);
}

std::int16_t HostShape::AddNamedRow(std::int16_t section, const std::string& rowName,
                                    std::int16_t /*rowTag*/) {
    ShapeNode& node = Node();
    const std::string name = SectionName(section);
    if (name.empty()) {
        throw RuntimeError(HostError::BadArgument,
                           "Section " + std::to_string(section) + " has no named rows.");
    }
    node.OwnerDrawing().BeginImplicitStep(kAddinChanges);
    pugi::xml_node row = node.OwnerDrawing().AddNamedRow(node, name, rowName);
    std::int16_t index = 0;
    for (pugi::xml_node r = row.previous_sibling("Row"); r; r = r.previous_sibling("Row")) {
        ++index;
    }
    return index;
}

bool HostShape::CellExists(const std::string& cellName, std::int16_t localOnly) {
    return Node().HasCell(cellName, localOnly != 0);
}

std::shared_ptr<hostapi::ICell> HostShape::Cells(const std::string& cellName) {
    ShapeNode& node = Node();
    if (!node.HasCell(cellName, false)) {
        throw RuntimeError(HostError::NoSuchCell,
                           "Shape " + node.Name() + " has no cell named " + cellName + ".");
    }
    return std::make_shared<HostCell>(shared_from_this(), cellName);
}

void HostShape::Rename(const std::string& name) {
    ShapeNode& node = Node();
    m_document->CloseImplicitStep();
    node.OwnerDrawing().Rename(node, name);
}

void HostShape::RaiseShapeChanged() {
    m_sinks.Raise([this](hostapi::ShapeEvents* s) { s->ShapeChanged(*this); });
}

// ---------------------------------------------------------------- HostSelection

std::shared_ptr<hostapi::IShape> HostSelection::Item(std::int32_t index) {
    if (index < 1 || index > Count()) {
        throw RuntimeError(HostError::OutOfRange,
                           "Selection item " + std::to_string(index) + " is out of range.");
    }
    return m_shapes[static_cast<std::size_t>(index - 1)];
}

// ---------------------------------------------------------------- HostPage

Page& HostPage::Model() {
    Page* page = m_document->Model().FindPage(m_id);
    if (page == nullptr) {
        Deleted("page");
    }
    return *page;
}

std::shared_ptr<hostapi::IDocument> HostPage::Document() {
    Model();
    return m_document->shared_from_this();
}

std::string HostPage::Name() {
    return Model().Name();
}

std::int16_t HostPage::Index() {
    const Page* page = &Model();
    const std::vector<Page*> tabs = m_document->Model().TabOrder();
    return static_cast<std::int16_t>(std::find(tabs.begin(), tabs.end(), page) - tabs.begin() + 1);
}

std::shared_ptr<hostapi::IShapes> HostPage::Shapes() {
    const std::vector<ShapeNode*>& nodes = Model().Shapes();
    std::vector<std::shared_ptr<HostShape>> shapes;
    shapes.reserve(nodes.size());
    for (ShapeNode* node : nodes) {
        shapes.push_back(m_document->ShapeObject(*node));
    }
    return std::make_shared<HostShapes>(std::move(shapes));
}

std::int16_t HostPages::Count() {
    return static_cast<std::int16_t>(m_document->Model().Pages().size());
}

std::shared_ptr<hostapi::IPage> HostPages::Item(std::int16_t index) {
    const std::vector<Page*> pages = m_document->Model().TabOrder();
    if (index < 1 || static_cast<std::size_t>(index) > pages.size()) {
        throw RuntimeError(HostError::OutOfRange,
                           "Page " + std::to_string(index) + " is out of range.");
    }
    return m_document->PageObject(*pages[static_cast<std::size_t>(index - 1)]);
}

std::shared_ptr<hostapi::IShape> HostShapes::Item(std::int32_t index) {
    if (index < 1 || index > Count()) {
        throw RuntimeError(HostError::OutOfRange,
                           "Shape " + std::to_string(index) + " is out of range.");
    }
    return m_shapes[static_cast<std::size_t>(index - 1)];
}

// ---------------------------------------------------------------- HostWindows

std::int16_t HostWindows::Count() {
    if (m_owner) {
        m_owner->CheckOpen();
        return static_cast<std::int16_t>(m_owner->Panes().size());
    }
    return static_cast<std::int16_t>(m_app->DrawingWindows().size());
}

std::shared_ptr<hostapi::IWindow> HostWindows::Item(std::int16_t index) {
    if (m_owner) {
        m_owner->CheckOpen();
        const auto& panes = m_owner->Panes();
        if (index < 1 || index > static_cast<std::int16_t>(panes.size())) {
            throw RuntimeError(HostError::OutOfRange,
                               "Window " + std::to_string(index) + " is out of range.");
        }
        return panes[static_cast<std::size_t>(index - 1)];
    }
    const auto windows = m_app->DrawingWindows();
    if (index < 1 || index > static_cast<std::int16_t>(windows.size())) {
        throw RuntimeError(HostError::OutOfRange,
                           "Window " + std::to_string(index) + " is out of range.");
    }
    return windows[static_cast<std::size_t>(index - 1)];
}

std::shared_ptr<hostapi::IWindow> HostWindows::Add(std::int32_t type) {
    if (!m_owner || m_owner->Owner() != nullptr) {
        throw RuntimeError(HostError::InvalidOperation,
                           "Windows can be added only to a drawing window.");
    }
    m_owner->CheckOpen();
    if (type != hostapi::visAnchorBarAddon) {
        throw RuntimeError(HostError::BadArgument,
                           "Window type " + std::to_string(type) + " cannot be added.");
    }
    auto pane = std::make_shared<HostWindow>(m_owner->OwnerDocument(), m_owner.get(),
                                             hostapi::visAnchorBarAddon);
    pane->m_rect[0] = 0;
    pane->m_rect[1] = 0;
    pane->m_rect[2] = 300;
    pane->m_rect[3] = 250;
    m_owner->m_panes.push_back(pane);
    hostapi::WindowHandle handle = 0;
    if (WindowPresenter* p = m_app->Presenter()) {
        handle = p->PaneAdded(*pane);
    }
    pane->m_handle = handle ? handle : m_app->NewHandle();
    return pane;
}

// ---------------------------------------------------------------- HostWindow

HostWindow::HostWindow(HostDocument& document, HostWindow* owner, std::int32_t type)
    : m_document(&document), m_owner(owner), m_type(type) {}

void HostWindow::CheckOpen() const {
    if (m_closed) {
        Deleted("window");
    }
}

HostDocument& HostWindow::OwnerDocument() {
    CheckOpen();
    return *m_document;
}

std::uint64_t HostWindow::Advise(hostapi::WindowEvents* sink) {
    CheckOpen();
    return m_sinks.Add(sink);
}

void HostWindow::Unadvise(std::uint64_t cookie) noexcept {
    m_sinks.Remove(cookie);
}

std::shared_ptr<hostapi::ISelection> HostWindow::Selection() {
    CheckOpen();
    if (m_owner) {
        return m_owner->Selection();
    }
    std::vector<std::shared_ptr<HostShape>> shapes;
    shapes.reserve(m_selected.size());
    for (ShapeNode* s : m_selected) {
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
    ReportRect(left, top, width, height);
    if (WindowPresenter* p = m_document->App().Presenter()) {
        p->WindowRectChanged(*this);
    }
}

void HostWindow::ReportRect(std::int32_t left, std::int32_t top, std::int32_t width,
                            std::int32_t height) {
    m_rect[0] = left;
    m_rect[1] = top;
    m_rect[2] = width;
    m_rect[3] = height;
}

void HostWindow::Close() {
    CheckOpen();
    if (m_closing) {
        return;
    }
    if (!m_owner) {
        // Closing a document's only drawing window closes the document.
        m_document->RequestClose();
        return;
    }
    m_closing = true;
    auto self = shared_from_this();
    m_sinks.Raise([this](hostapi::WindowEvents* s) { s->BeforeWindowClosed(*this); });
    Closed();
}

void HostWindow::Closed() {
    if (m_closed) {
        return;
    }
    auto self = shared_from_this();
    m_closed = true;
    m_closing = false;
    m_selected.clear();
    if (m_owner) {
        std::erase(m_owner->m_panes, self);
    }
    if (WindowPresenter* p = m_document->App().Presenter()) {
        p->WindowClosed(*this);
    }
    m_sinks.Clear();
}

void HostWindow::SetPageIndex(std::size_t index) {
    CheckOpen();
    if (index >= m_document->Model().Pages().size()) {
        throw RuntimeError(HostError::OutOfRange,
                           "Page " + std::to_string(index + 1) + " is out of range.");
    }
    if (index == m_page) {
        return;
    }
    m_document->CloseImplicitStep();
    m_page = index;
    if (!m_selected.empty()) {
        m_selected.clear();
        SelectionDidChange();
    }
}

namespace {

// The host shape behind an interface shape, checked to belong to `document`.
HostShape& OwnShape(hostapi::IShape& shape, HostDocument& document) {
    auto* own = dynamic_cast<HostShape*>(&shape);
    if (own == nullptr || &own->Document() != &document) {
        throw RuntimeError(HostError::BadArgument, "The shape is not in this window's drawing.");
    }
    return *own;
}

}  // namespace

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
    std::vector<ShapeNode*> next;
    if ((flags & hostapi::visDeselectAll) == 0) {
        next = m_selected;
    }
    std::erase(next, &node);
    if ((flags & hostapi::visSelect) != 0) {
        next.push_back(&node);
    }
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
        throw RuntimeError(HostError::BadArgument, "The overlay picture is not a PNG or BMP image.");
    }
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
    std::string tooltip = it->second.tooltip;
    m_sinks.Raise([&](hostapi::WindowEvents* s) { s->OverlayTooltip(*this, *object, tooltip); });
    return tooltip;
}

std::int32_t HostWindow::AddViewCommand(const std::string& caption, bool checked) {
    CheckOpen();
    if (m_owner) {
        return m_owner->AddViewCommand(caption, checked);
    }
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
    if (!m_closed) {
        if (WindowPresenter* p = m_document->App().Presenter()) {
            p->SelectionChanged(*this);
        }
    }
}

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
        if (std::find(next.begin(), next.end(), s) == next.end()) {
            next.push_back(s);
        }
    }
    if (next == m_selected) {
        return;
    }
    m_selected = std::move(next);
    SelectionDidChange();
}

void HostWindow::AddToSelection(ShapeNode& shape) {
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
    if (m_closed || m_selected.empty()) {
        return;
    }
    const std::vector<ShapeNode*> doomed = m_selected;
    m_document->AnnounceDelete(doomed);
    if (m_closed) {
        return;
    }
    m_selected.clear();
    try {
        m_document->Model().DeleteShapes(doomed);
    } catch (...) {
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
    const std::string clip = d.CopyShapes(m_selected);
    host::Page& page = *d.Pages()[m_page];
    d.BeginStep("Duplicate");
    std::vector<ShapeNode*> added;
    try {
        added = d.PasteShapes(page, clip, kPasteStep, -kPasteStep);
    } catch (...) {
        d.EndStep(false);
        throw;
    }
    d.EndStep(true);
    Select(added);
}

void HostWindow::DropDeleted() {
    if (m_closed) {
        return;
    }
    const std::size_t overlays = m_overlays.size();
    std::erase_if(m_overlays, [](const auto& entry) {
        return entry.first->m_closed || entry.first->m_node->IsDeleted();
    });
    if (m_overlays.size() != overlays) {
        if (WindowPresenter* p = m_document->App().Presenter()) {
            p->OverlaysChanged(*this);
        }
    }
    const auto before = m_selected.size();
    std::erase_if(m_selected, [](ShapeNode* s) { return s->IsDeleted(); });
    if (m_selected.size() != before) {
        SelectionDidChange();
    }
}

// ---------------------------------------------------------------- HostDocument

HostDocument::HostDocument(HostApplication& app, std::unique_ptr<Drawing> drawing)
    : m_app(&app), m_drawing(std::move(drawing)), m_name(AbsolutePath(m_drawing->Path())) {
    m_drawing->AddObserver(this);
}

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
        Deleted("document");
    }
}

Drawing& HostDocument::Model() {
    CheckOpen();
    return *m_drawing;
}

std::uint64_t HostDocument::Advise(hostapi::DocumentEvents* sink) {
    CheckOpen();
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
        if (nowSet.count(s) == 0 && m_announced.erase(s) == 0) {
            gone.push_back(s);
        }
    }
    for (ShapeNode* s : now) {
        if (knownSet.count(s) == 0) {
            added.push_back(s);
        }
    }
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
        if (s->IsDeleted() || s->Parent() != nullptr) {
            continue;
        }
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
    return m_name;
}

bool HostDocument::Saved() {
    CheckOpen();
    return !m_forcedUnsaved && !m_drawing->Modified();
}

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
    auto& slot = m_pages[page.Id()];
    if (!slot) {
        slot = std::make_shared<HostPage>(*this, page.Id());
    }
    return slot;
}

std::shared_ptr<HostShape> HostDocument::ShapeObject(ShapeNode& node) {
    CheckOpen();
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
                           m_name + ": the drawing was opened read-only (" + m_readOnly +
                               "); save it under another name");
    }
    auto self = shared_from_this();
    CloseImplicitStep();
    m_sinks.Raise([this](hostapi::DocumentEvents* s) { s->BeforeDocumentSave(*this); });
    CheckOpen();
    TakeLock(true);
    if (ChangedOnDisk()) {
        if (!m_app->m_diskQuestion) {
            throw RuntimeError(HostError::InvalidOperation,
                               m_name +
                                   ": another program changed the file since it was read; it "
                                   "was not saved over");
        }
        const DiskChangeAnswer answer = m_app->m_diskQuestion(*this);
        CheckOpen();
        switch (answer.kind) {
            case DiskChangeAnswer::Reload:
                Reload(progress);
                return false;
            case DiskChangeAnswer::SaveAs:
                SaveAs(answer.path, progress);
                return true;
            case DiskChangeAnswer::Cancel:
                m_declined = FileIdentity::Of(m_name).value_or(FileIdentity{});
                return false;
            case DiskChangeAnswer::KeepMine:
                break;
        }
    }
    m_drawing->Save(m_name, progress);
    AfterSave();
    return true;
}

void HostDocument::SaveAs(const std::string& path, const Progress& progress) {
    CheckOpen();
    auto self = shared_from_this();
    CloseImplicitStep();
    m_sinks.Raise([this](hostapi::DocumentEvents* s) { s->BeforeDocumentSaveAs(*this); });
    CheckOpen();
    const std::string target = AbsolutePath(path);
    if (target == m_name) {
        TakeLock(true);
    } else {
        auto lock = DrawingLock::Acquire(target, m_app->m_lockWait, m_app->m_program);
        m_drawing->Save(target, progress);
        m_lock = std::move(lock);
        m_name = target;
        m_readOnly.clear();
        if (m_window && !m_window->IsClosed()) {
            m_window->SetCaption(std::filesystem::path(target).filename().string());
        }
        AfterSave();
        return;
    }
    m_drawing->Save(target, progress);
    m_readOnly.clear();
    AfterSave();
}

void HostDocument::AfterSave() {
    m_forcedUnsaved = false;
    m_declined.reset();
    m_lockedBy.reset();
    if (Saved()) {
        m_lock.reset();
    }
}

void HostDocument::TakeLock(bool wait) {
    if (m_lock) {
        return;
    }
    if (wait) {
        m_lock = DrawingLock::Acquire(m_name, m_app->m_lockWait, m_app->m_program);
        m_lockedBy.reset();
        return;
    }
    std::optional<LockHolder> holder;
    m_lock = DrawingLock::TryAcquire(m_name, m_app->m_program, &holder);
    m_lockedBy = m_lock ? std::nullopt : holder;
}

void HostDocument::Changed() {
    if (m_closed) {
        return;
    }
    if (Saved()) {
        // Back where the file is: nothing to guard any more.
        m_lock.reset();
        m_lockedBy.reset();
    } else if (!m_lock && !ReadOnly()) {
        TakeLock(false);
    }
}

void HostDocument::AdoptLock(std::unique_ptr<DrawingLock> lock) {
    m_lock = std::move(lock);
    m_lockedBy.reset();
}

void HostDocument::SetReadOnly(const std::string& reason) {
    CheckOpen();
    m_readOnly = reason.empty() ? std::string("read-only") : reason;
    m_lock.reset();
}

bool HostDocument::ChangedOnDisk() const {
    if (m_closed) {
        return false;
    }
    const std::optional<FileIdentity> now = FileIdentity::Of(m_name);
    return !now || *now != m_drawing->Parts().Identity();
}

void HostDocument::CheckDisk(const Progress& progress) {
    if (m_closed || !ChangedOnDisk()) {
        return;
    }
    auto self = shared_from_this();
    const FileIdentity now = FileIdentity::Of(m_name).value_or(FileIdentity{});
    if (Saved()) {
        // Nothing of this document's own to lose; a removed file is written
        // again by the next save.
        if (now != FileIdentity{}) {
            Reload(progress);
        }
        return;
    }
    if (m_declined == now || !m_app->m_diskQuestion) {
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
                m_declined = now;
                break;
            }
            TakeLock(true);
            m_drawing->Save(m_name, progress);
            AfterSave();
            break;
        case DiskChangeAnswer::SaveAs:
            SaveAs(answer.path, progress);
            break;
        case DiskChangeAnswer::Cancel:
            m_declined = now;
            break;
    }
}

void HostDocument::Reload(const Progress& progress) {
    CheckOpen();
    auto self = shared_from_this();
    std::unique_ptr<Drawing> fresh = Drawing::Open(m_name, progress, m_limits);
    CloseImplicitStep();
    std::unique_ptr<Drawing> old = std::move(m_drawing);
    old->RemoveObserver(this);
    m_drawing = std::move(fresh);
    m_drawing->AddObserver(this);

    // A shape of the old drawing is the new drawing's shape with the same ID
    // on the page at the same place.
    auto counterpart = [&](ShapeNode* node) -> ShapeNode* {
        Page* page = node->OwnerPage();
        const auto& oldPages = old->Pages();
        const auto at = std::find_if(oldPages.begin(), oldPages.end(),
                                     [page](const auto& p) { return p.get() == page; });
        const auto index = static_cast<std::size_t>(at - oldPages.begin());
        if (page == nullptr || at == oldPages.end() || index >= m_drawing->Pages().size() ||
            node->IsDeleted()) {
            return nullptr;
        }
        return m_drawing->Pages()[index]->FindShape(node->Id());
    };
    std::unordered_map<ShapeNode*, std::shared_ptr<HostShape>> shapes;
    std::vector<std::shared_ptr<HostShape>> kept;
    std::unordered_map<const ShapeNode*, std::shared_ptr<HostShape>> gone;  // by the old node
    for (auto& [node, shape] : m_shapes) {
        if (ShapeNode* now = counterpart(node); now != nullptr && !shapes.count(now)) {
            shape->m_node = now;
            shapes.emplace(now, shape);
            kept.push_back(shape);
        } else {
            shape->m_closed = true;
            gone.emplace(node, shape);
        }
    }
    // What the document's sinks are told, found while the old drawing is
    // still there: pages by ID, top-level shapes by their counterparts. A
    // shape that goes without ever having had an object no sink can know.
    std::vector<std::shared_ptr<HostPage>> pagesGone;
    std::vector<std::shared_ptr<HostPage>> pagesAdded;
    std::vector<std::shared_ptr<HostShape>> shapesGone;
    std::vector<ShapeNode*> shapesAdded;
    std::vector<ShapeNode*> shapesKept;
    if (m_tracking) {
        std::unordered_set<std::int32_t> oldIds;
        std::unordered_set<std::int32_t> newIds;
        for (const auto& p : old->Pages()) {
            oldIds.insert(p->Id());
        }
        for (const auto& p : m_drawing->Pages()) {
            newIds.insert(p->Id());
        }
        for (const auto& p : old->Pages()) {
            if (newIds.count(p->Id()) == 0) {
                pagesGone.push_back(PageObject(*p));
            }
        }
        for (const auto& p : m_drawing->Pages()) {
            if (oldIds.count(p->Id()) == 0) {
                pagesAdded.push_back(PageObject(*p));
            }
        }
        std::unordered_set<const ShapeNode*> matched;
        for (const auto& [page, nodes] : m_known) {
            for (ShapeNode* node : nodes) {
                if (ShapeNode* now = counterpart(node)) {
                    matched.insert(now);
                } else if (auto it = gone.find(node); it != gone.end()) {
                    shapesGone.push_back(it->second);
                }
            }
        }
        m_known.clear();
        for (const auto& p : m_drawing->Pages()) {
            m_known[p.get()] = p->Shapes();
            for (ShapeNode* node : p->Shapes()) {
                (matched.count(node) ? shapesKept : shapesAdded).push_back(node);
            }
        }
    }
    m_shapes = std::move(shapes);
    bool selectionLost = false;
    if (m_window) {
        std::vector<ShapeNode*> selected;
        for (ShapeNode* node : m_window->m_selected) {
            if (ShapeNode* now = counterpart(node)) {
                selected.push_back(now);
            } else {
                selectionLost = true;
            }
        }
        m_window->m_selected = std::move(selected);
        if (m_window->m_page >= m_drawing->Pages().size()) {
            m_window->m_page = 0;
        }
    }
    m_forcedUnsaved = false;
    m_lock.reset();
    m_lockedBy.reset();
    m_declined.reset();
    if (m_window && m_app->m_presenter) {
        m_app->m_presenter->DocumentReloaded(*m_window);
    }
    old.reset();
    for (const auto& shape : kept) {
        if (!shape->m_closed) {
            shape->RaiseShapeChanged();
        }
    }
    if (selectionLost && m_window && !m_window->IsClosed()) {
        m_window->SelectionDidChange();
    }
    auto raise = [this](auto call) {
        if (!m_closed) {
            m_sinks.Raise(call);
        }
    };
    for (const auto& page : pagesGone) {
        raise([&](hostapi::DocumentEvents* s) { s->BeforePageDelete(*page); });
    }
    for (const auto& shape : shapesGone) {
        raise([&](hostapi::DocumentEvents* s) { s->BeforeShapeDelete(*shape); });
    }
    for (const auto& page : pagesAdded) {
        raise([&](hostapi::DocumentEvents* s) { s->PageAdded(*page); });
    }
    for (ShapeNode* node : shapesAdded) {
        if (!m_closed && !m_sinks.Empty()) {
            auto object = ShapeObject(*node);
            raise([&](hostapi::DocumentEvents* s) { s->ShapeAdded(*object); });
        }
    }
    for (ShapeNode* node : shapesKept) {
        if (!m_closed && !m_sinks.Empty()) {
            auto object = ShapeObject(*node);
            raise([&](hostapi::DocumentEvents* s) { s->ShapeChangedInDocument(*object); });
        }
    }
}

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
        const SaveAnswer answer = m_app->m_question ? m_app->m_question(*this) : SaveAnswer::Cancel;
        if (answer == SaveAnswer::Cancel) {
            return cancelled();
        }
        if (answer == SaveAnswer::Save) {
            try {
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
    auto self = shared_from_this();
    m_app->m_sinks.Raise([this](hostapi::ApplicationEvents* s) { s->BeforeDocumentClose(*this); });
    if (m_window) {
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

void HostDocument::CloseImplicitStep() {
    if (!m_closed) {
        m_drawing->CloseImplicitStep();
    }
}

void HostDocument::ShapeChanged(ShapeNode& shape) {
    auto it = m_shapes.find(&shape);
    if (it != m_shapes.end()) {
        it->second->RaiseShapeChanged();
    }
    if (!m_sinks.Empty() && !m_closed && !shape.IsDeleted()) {
        auto object = ShapeObject(shape);
        m_sinks.Raise([&](hostapi::DocumentEvents* s) { s->ShapeChangedInDocument(*object); });
    }
}

void HostDocument::PageShapesChanged(Page& page) {
    if (m_window) {
        m_window->DropDeleted();
    }
    TellShapeChanges(page);
}

void HostDocument::UndoStackChanged() {
    Changed();
}

// ---------------------------------------------------------------- HostApplication

std::shared_ptr<HostApplication> HostApplication::Create() {
    return std::shared_ptr<HostApplication>(new HostApplication());
}

HostApplication::~HostApplication() {
    for (auto& d : m_documents) {
        d->m_closed = true;
        for (auto& [node, shape] : d->m_shapes) {
            shape->m_closed = true;
        }
        if (d->m_window) {
            for (auto& pane : d->m_window->m_panes) {
                pane->m_closed = true;
            }
            d->m_window->m_closed = true;
        }
    }
}

std::uint64_t HostApplication::Advise(hostapi::ApplicationEvents* sink) {
    return m_sinks.Add(sink);
}

void HostApplication::Unadvise(std::uint64_t cookie) noexcept {
    m_sinks.Remove(cookie);
}

std::shared_ptr<hostapi::IDocument> HostApplication::ActiveDocument() {
    auto w = ActiveWindow();
    return w ? w->Document() : nullptr;
}

std::shared_ptr<hostapi::IWindow> HostApplication::ActiveWindow() {
    if (auto w = m_active.lock(); w && !w->IsClosed()) {
        return w;
    }
    const auto windows = DrawingWindows();
    return windows.empty() ? nullptr : windows.front();
}

std::vector<std::shared_ptr<HostWindow>> HostApplication::DrawingWindows() const {
    std::vector<std::shared_ptr<HostWindow>> out;
    for (const auto& d : m_documents) {
        if (d->m_window && !d->m_window->IsClosed()) {
            out.push_back(d->m_window);
        }
    }
    return out;
}

std::shared_ptr<hostapi::IWindows> HostApplication::Windows() {
    return std::make_shared<HostWindows>(shared_from_this(), nullptr);
}

hostapi::WindowHandle HostApplication::WindowHandle32() {
    if (m_mainHandle == 0) {
        m_mainHandle = NewHandle();
    }
    return m_mainHandle;
}

std::int32_t HostApplication::BeginUndoScope(const std::string& name) {
    const std::int32_t id = ++m_nextScope;
    m_scopes.push_back(Scope{id, name});
    for (auto& d : m_documents) {
        d->m_drawing->BeginScope(name);
    }
    return id;
}

void HostApplication::EndUndoScope(std::int32_t scopeId, bool commit) {
    if (m_scopes.empty() || m_scopes.back().id != scopeId) {
        throw RuntimeError(HostError::BadArgument,
                           "Undo scope " + std::to_string(scopeId) + " is not the open one.");
    }
    m_scopes.pop_back();
    // Every document's step ends, also when a view of an earlier one fails.
    std::exception_ptr failure;
    for (auto& d : m_documents) {
        try {
            if (d->m_drawing->InStep()) {
                d->m_drawing->EndStep(commit);
            }
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

std::shared_ptr<HostDocument> HostApplication::Open(const std::string& path,
                                                    const Progress& progress,
                                                    PackageLimits limits,
                                                    const ShapeContent& content) {
    const std::string name = AbsolutePath(path);
    for (auto& d : m_documents) {
        if (d->m_name == name) {
            if (d->m_window) {
                m_active = d->m_window;
            }
            return d;
        }
    }
    auto doc = std::make_shared<HostDocument>(*this, Drawing::Open(path, progress, limits, content));
    doc->m_limits = limits;
    auto window = std::make_shared<HostWindow>(*doc, nullptr, hostapi::visDrawing);
    window->m_caption = std::filesystem::path(name).filename().string();
    doc->m_window = window;
    // Changes made inside an open undo scope belong to it here too.
    for (const auto& scope : m_scopes) {
        doc->m_drawing->BeginStep(scope.name);
    }
    m_documents.push_back(doc);
    m_active = window;
    hostapi::WindowHandle handle = 0;
    if (m_presenter) {
        handle = m_presenter->DrawingWindowOpened(*window);
    }
    window->m_handle = handle ? handle : NewHandle();
    return doc;
}

void HostApplication::Activate(HostWindow& window) {
    if (!window.IsClosed() && !window.Owner()) {
        m_active = window.shared_from_this();
    }
}

void HostApplication::Forget(HostDocument& document) {
    std::erase_if(m_documents, [&](const auto& d) { return d.get() == &document; });
}

bool HostApplication::Quit() {
    auto self = shared_from_this();
    const auto documents = m_documents;
    for (const auto& d : documents) {
        if (!d->m_closed && !d->AskToClose()) {
            return false;
        }
    }
    m_sinks.Raise([this](hostapi::ApplicationEvents* s) { s->BeforeQuit(*this); });
    for (const auto& d : documents) {
        if (!d->m_closed) {
            d->FinishClose();
        }
    }
    return true;
}

void HostApplication::Idle() {
    auto self = shared_from_this();
    m_sinks.Raise([this](hostapi::ApplicationEvents* s) { s->VisioIsIdle(*this); });
    // Changes the add-ins made since the last idle, outside any scope, are one step.
    const auto documents = m_documents;
    for (const auto& d : documents) {
        d->CloseImplicitStep();
    }
}

bool HostApplication::Keystroke(const hostapi::KeystrokeMessage& message) {
    auto self = shared_from_this();
    return m_sinks.Raise([&message](hostapi::ApplicationEvents* s) {
        return s->OnKeystrokeMessageForAddon(message);
    });
}

}  // namespace host
