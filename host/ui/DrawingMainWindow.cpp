/*
 * Shows one drawing in a Qt main window and connects the picture, page tabs, menus and docked
 * panes to the core's window and document. User actions go to the core through Guard, which turns
 * exceptions into error reports. Changes come back as model notifications that only set flags and
 * start a single-shot timer; FlushPendingChanges then decides between rebuilding the picture and
 * refreshing just the title, menus or overlays. The window also watches the drawing's file and
 * lets the document check it when the window is active. Once CoreClosed has run, the methods that
 * would read the core's state return early.
 */
#include "host/ui/DrawingMainWindow.h"

#include "host/core/HostShape.h"
#include "host/render/PageExport.h"
#include "host/ui/DrawingMenus.h"
#include "host/ui/HostUi.h"

#include "platform/window/WindowRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QProgressDialog>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace hostui {
namespace {

// Shows a progress dialog for work that turns out to take long.
class ProgressShower {
  public:
    ProgressShower(QWidget* parent, const QString& label) : m_parent(parent), m_label(label) {}
    // The dialog is made at the first step reported, not before: a question
    // the work asks first (another program changed the file) is then not
    // covered by a progress bar standing at nothing.
    host::Progress Callback() {
        // The returned function refers to this object, so the shower has to outlive the work it is
        // handed to. The callers keep both in one scope, and the dialog disappears with the shower
        // at the end of it.
        return [this](std::int64_t done, std::int64_t total) {
            // An unknown total gives no fraction to show and would divide by zero below.
            if (total <= 0) {
                return;
            }
            if (!m_dialog) {
                m_dialog = std::make_unique<QProgressDialog>(m_label, QString(), 0, 1000, m_parent);
                m_dialog->setWindowModality(Qt::WindowModal);
                m_dialog->setMinimumDuration(400);
                m_dialog->setCancelButton(nullptr);
                m_dialog->setAutoClose(true);
                m_dialog->setValue(0);
            }
            // The share is scaled to the dialog's range of 1000: 1 of 4 gives 250. It stops at 999
            // because reaching the maximum makes the dialog reset and close itself, although the
            // work may still have steps to report.
            m_dialog->setValue(
                static_cast<int>(std::clamp<std::int64_t>(done * 1000 / total, 0, 999)));
        };
    }

  private:
    QWidget* m_parent;
    QString m_label;
    std::unique_ptr<QProgressDialog> m_dialog;
};

// A fingerprint of everything of one shape that the picture of the page
// reads: its element with its cells, geometry, text and the like, but not
// the sections that only carry data (user cells, shape data, hyperlinks,
// actions), not its names and not its sub-shapes (each has its own).
std::uint64_t LookOf(const host::ShapeNode& shape) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::string_view text) {
        for (const char c : text) {
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        // A closing byte that does not occur in UTF-8 text keeps neighbouring strings apart:
        // without it "ab" followed by "c" would hash the same as "a" followed by "bc".
        h = (h ^ 0xffu) * 1099511628211ull;
    };
    // Applied to the direct children of the shape's element only. Whatever lies deeper inside an
    // accepted child is hashed in full.
    auto dataOnly = [](const pugi::xml_node& node) {
        if (std::string_view(node.name()) == "Shapes") {
            return true;
        }
        if (std::string_view(node.name()) != "Section") {
            return false;
        }
        const std::string_view n = node.attribute("N").value();
        return n == "User" || n == "Property" || n == "Hyperlink" || n == "Actions";
    };
    const pugi::xml_node root = shape.Xml();
    for (const pugi::xml_attribute& a : root.attributes()) {
        const std::string_view name = a.name();
        if (name != "Name" && name != "NameU" && name != "IsCustomName" &&
            name != "IsCustomNameU") {
            mix(name);
            mix(a.value());
        }
    }
    // Depth-first over the element, without recursion.
    std::vector<pugi::xml_node> stack;
    // Children are pushed from last to first so that they are popped in document order. The result
    // depends on order, so two sections that swap places change the fingerprint.
    for (pugi::xml_node c = root.last_child(); c; c = c.previous_sibling()) {
        if (!dataOnly(c)) {
            stack.push_back(c);
        }
    }
    while (!stack.empty()) {
        const pugi::xml_node node = stack.back();
        stack.pop_back();
        mix(node.name());
        mix(node.value());
        for (const pugi::xml_attribute& a : node.attributes()) {
            mix(a.name());
            mix(a.value());
        }
        mix("/");
        for (pugi::xml_node c = node.last_child(); c; c = c.previous_sibling()) {
            stack.push_back(c);
        }
    }
    return h;
}

// Reactions are made at once after a quiet moment, but not more often than this.
constexpr int kFlushSpacingMs = 100;

}  // namespace

// The window shares ownership of the core's window and document. The model is held as a plain
// pointer that is valid only until the document replaces its model; ModelReloaded then fetches the
// new one.
DrawingMainWindow::DrawingMainWindow(HostUi& ui, host::HostWindow& window)
    : m_ui(ui),
      m_window(window.shared_from_this()),
      m_document(window.OwnerDocument().shared_from_this()),
      m_drawing(&m_document->Model()) {
    m_drawing->AddObserver(this);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_view = new DrawingView(central);
    m_tabs = new QTabBar(central);
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setExpanding(false);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_tabs);
    setCentralWidget(central);
    setAcceptDrops(true);

    BindModel();

    m_fileWatch = new QFileSystemWatcher(this);
    m_fileSettled = new QTimer(this);
    m_fileSettled->setSingleShot(true);
    // Saving a file often raises several notifications in a row. Each one restarts this timer, so
    // the reaction comes once, 300 ms after the last of them.
    m_fileSettled->setInterval(300);
    auto settle = [this] { m_fileSettled->start(); };
    connect(m_fileWatch, &QFileSystemWatcher::fileChanged, this, settle);
    connect(m_fileWatch, &QFileSystemWatcher::directoryChanged, this, settle);
    connect(m_fileSettled, &QTimer::timeout, this, [this] {
        WatchFile();
        // A window in the background looks when it gains focus.
        if (isActiveWindow()) {
            CheckDisk();
        }
    });
    WatchFile();

    // The first tab is the first foreground page; the core's window shows it too.
    if (!m_tabToModel.empty() && m_window->PageIndex() != m_tabToModel.front()) {
        m_window->SetPageIndex(m_tabToModel.front());
    }

    m_statusShapes = new QLabel(this);
    m_statusFile = new QLabel(this);
    m_statusZoom = new QLabel(this);
    statusBar()->addWidget(m_statusShapes, 1);
    statusBar()->addPermanentWidget(m_statusFile);
    statusBar()->addPermanentWidget(m_statusZoom);

    m_refresh = new QTimer(this);
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(0);
    connect(m_refresh, &QTimer::timeout, this, &DrawingMainWindow::FlushPendingChanges);

    // The menus, labels and timer must exist before the calls at the end of the constructor:
    // UpdateTitle writes the file label and the save action, and RefreshPage reaches the menus and
    // the status labels through ShowSelection. The tabs were filled before ConnectView, so filling
    // them switched no page.
    m_menus = new DrawingMenus(*this, m_ui);
    ConnectView();

    resize(1100, 760);
    UpdateTitle();
    RefreshPage();
    UpdateActions();
}

DrawingMainWindow::~DrawingMainWindow() {
    // The document, and with it the model, can outlive this window when others share it. It would
    // then go on notifying a destroyed observer.
    m_drawing->RemoveObserver(this);
}

// The view's and the page tabs' requests go to the core window.
void DrawingMainWindow::ConnectView() {
    connect(m_view, &DrawingView::SelectionRequested, this, [this](std::vector<int> ids) {
        Guard(tr("Select"), [&] {
            host::Page* page = CurrentPage();
            std::vector<host::ShapeNode*> nodes;
            for (int id : ids) {
                // The view names shapes by id, and its picture can be older than the model. Ids
                // that no longer lead to a shape on the current page are dropped.
                if (host::ShapeNode* node = page != nullptr ? page->FindShape(id) : nullptr) {
                    nodes.push_back(node);
                }
            }
            m_window->Select(nodes);
        });
    });
    connect(m_view, &DrawingView::ZoomChanged, this, [this] { UpdateStatus(); });
    m_view->SetOverlayTooltipSource([this](int shapeId) {
        host::Page* page = CurrentPage();
        host::ShapeNode* node = page != nullptr ? page->FindShape(shapeId) : nullptr;
        QString tip;
        if (node != nullptr && !m_window->IsClosed()) {
            Guard(tr("Tooltip"),
                  [&] { tip = QString::fromStdString(m_window->OverlayTooltipOf(*node)); });
        }
        return tip;
    });
    connect(m_view, &DrawingView::OverlayClicked, this, [this](int shapeId) {
        host::Page* page = CurrentPage();
        host::ShapeNode* node = page != nullptr ? page->FindShape(shapeId) : nullptr;
        if (node != nullptr) {
            Guard(tr("Select"), [&] { m_window->ReportOverlayClick(*node); });
        }
    });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        // Tabs follow the tab order, not the order of the model's pages, and m_tabToModel
        // translates: with {2, 0} a click on tab 0 shows model page 2. Qt reports tab -1 when a
        // bar has no tabs left, hence the first test.
        if (tab < 0 || static_cast<std::size_t>(tab) >= m_tabToModel.size()) {
            return;
        }
        Guard(tr("Page"),
              [&] { m_window->SetPageIndex(m_tabToModel[static_cast<std::size_t>(tab)]); });
        RefreshPage();
        m_view->FitPage();
    });
}

// The parts the renderer reads and the page tabs, from the document's model.
void DrawingMainWindow::BindModel() {
    // Made anew for each model, because the parts are built from that model and must not be used
    // with its successor.
    m_parts = std::make_unique<render::DrawingParts>(*m_drawing);
    // Removing and adding tabs changes the current tab. Unblocked, that signal would switch the
    // core's page while m_tabToModel is cleared or only half filled.
    const QSignalBlocker quiet(m_tabs);
    while (m_tabs->count() > 0) {
        m_tabs->removeTab(0);
    }
    m_tabToModel.clear();
    for (const host::Page* page : m_drawing->TabOrder()) {
        m_tabToModel.push_back(page->Index());
        const std::string name = page->Name();
        m_tabs->addTab(QString::fromStdString(name.empty() ? "Page" : name));
    }
}

// Moves the window to the document's new model. The old model must still exist at this call, since
// the first step signs off from it.
void DrawingMainWindow::ModelReloaded() {
    m_drawing->RemoveObserver(this);
    m_drawing = &m_document->Model();
    m_drawing->AddObserver(this);
    // Both containers hold pointers to shapes of the old model. Nothing noted there may reach a
    // later flush, which would read those shapes.
    m_changedShapes.clear();
    m_looks.clear();
    m_pageDirty = false;
    BindModel();
    {
        const QSignalBlocker quiet(m_tabs);
        const auto at = std::find(m_tabToModel.begin(), m_tabToModel.end(), m_window->PageIndex());
        m_tabs->setCurrentIndex(
            at == m_tabToModel.end() ? 0 : static_cast<int>(at - m_tabToModel.begin()));
    }
    RefreshPage();
    ShowSelection();
    UpdateActions();
    UpdateTitle();
}

void DrawingMainWindow::CheckDisk() {
    // The check can open a question, and closing that question activates this window again, which
    // asks for another check. m_checkingDisk stops this nesting; saving sets it too.
    if (m_coreClosed || m_checkingDisk || m_document->IsClosed()) {
        return;
    }
    if (!m_document->ChangedOnDisk()) {
        return;
    }
    {
        const QScopedValueRollback asking(m_checkingDisk, true);
        Guard(tr("Reload"), [&] {
            ProgressShower progress(
                this, tr("Reading %1...").arg(QString::fromStdString(m_window->Caption())));
            m_document->CheckDisk(progress.Callback());
        });
    }
    UpdateTitle();
}

// Watches both the file and its folder. The folder reports a file that was replaced or created
// again after the watch on the file itself was lost. UpdateTitle compares m_watchedPath with the
// document's name to notice a save under another name and calls this again.
void DrawingMainWindow::WatchFile() {
    if (m_coreClosed || m_document->IsClosed()) {
        return;
    }
    const QString path = QString::fromStdString(m_document->Name());
    const QString folder = QFileInfo(path).absolutePath();
    // A file replaced by a rename is a new file: watched again each time.
    if (!m_fileWatch->files().isEmpty()) {
        m_fileWatch->removePaths(m_fileWatch->files());
    }
    // The folder watch stays while the name is unchanged and is dropped only for a new name, whose
    // folder may be another one.
    if (path != m_watchedPath && !m_fileWatch->directories().isEmpty()) {
        m_fileWatch->removePaths(m_fileWatch->directories());
    }
    m_watchedPath = path;
    if (QFileInfo::exists(path)) {
        m_fileWatch->addPath(path);
    }
    if (m_fileWatch->directories().isEmpty() && QFileInfo(folder).isDir()) {
        m_fileWatch->addPath(folder);
    }
}

void DrawingMainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // After the activation is over, so a question it asks is not nested in it.
        QTimer::singleShot(0, this, [this] { CheckDisk(); });
    }
}

// Runs the action before returning, so callers may capture locals by reference and read results
// set inside it. Exceptions must not leave a Qt slot or event handler, which is why calls into the
// core are wrapped here. After a failure the caller simply goes on with the line after Guard.
void DrawingMainWindow::Guard(const QString& title, const std::function<void()>& action) {
    try {
        action();
    } catch (const base::RuntimeError& e) {
        m_ui.ReportError(title, QString::fromStdString(e.Description()));
    } catch (const std::exception& e) {
        m_ui.ReportError(title, QString::fromUtf8(e.what()));
    }
}

// Gives the page the core's window is on, by model index and not by tab. It is null after
// CoreClosed or when the index is past the last page; a core window that is closed but has not
// been reported yet counts as page 0.
host::Page* DrawingMainWindow::CurrentPage() const {
    if (m_coreClosed) {
        return nullptr;
    }
    const auto& pages = m_drawing->Pages();
    const std::size_t index = m_window->IsClosed() ? 0 : m_window->PageIndex();
    return index < pages.size() ? pages[index].get() : nullptr;
}

std::size_t DrawingMainWindow::ModelPageIndex() const {
    return m_window->PageIndex();
}

// Only moves the tab. The tab bar's signal then sets the core's page and rebuilds the picture, so
// nothing happens when the tab is already current or the page has no tab.
void DrawingMainWindow::ShowModelPage(std::size_t modelIndex) {
    for (std::size_t tab = 0; tab < m_tabToModel.size(); ++tab) {
        if (m_tabToModel[tab] == modelIndex) {
            m_tabs->setCurrentIndex(static_cast<int>(tab));
        }
    }
}

void DrawingMainWindow::OverlaysChanged() {
    m_overlaysDirty = true;
    ScheduleFlush();
}

void DrawingMainWindow::ViewCommandsChanged() {
    m_menus->ShowViewCommands(m_window->IsClosed() ? std::vector<host::HostWindow::ViewCommand>()
                                                   : m_window->ViewCommands());
}

void DrawingMainWindow::RunViewCommand(std::int32_t id) {
    Guard(tr("View"), [&] { m_window->ReportViewCommand(id); });
}

void DrawingMainWindow::ShowShape(host::ShapeNode& shape) {
    // A shape made a moment ago may still wait for the next flush, so the picture is brought up to
    // date before the view is asked to show it.
    FlushPendingChanges();
    host::ShapeNode* top = &shape;
    while (top->Parent() != nullptr) {
        top = top->Parent();
    }
    m_view->ShowShape(top->Id());
}

// Turns the core's overlays into entries for the view. An overlay set on a sub-shape is placed on
// the box of its outermost parent, because the picture lists outermost shapes only. Overlays of
// other pages, of shapes missing from the picture, or without a usable sprite are left out.
void DrawingMainWindow::ApplyOverlays() {
    m_overlaysDirty = false;
    OverlayLayer& layer = m_view->Overlays();
    const render::RenderPage* picture = m_view->Page();
    const host::Page* page = CurrentPage();
    if (m_window->IsClosed() || page == nullptr || picture == nullptr) {
        layer.Set({});
        m_view->OverlaysUpdated();
        return;
    }
    // Maps a shape's id to its place in the picture, which serves both as a quick lookup and as
    // the sort key below. Overlays at places 5, 2 and 5 come out as 2, 5, 5, with the two at 5 in
    // their former order.
    std::unordered_map<int, std::size_t> topIndex;
    topIndex.reserve(picture->tops.size());
    for (std::size_t i = 0; i < picture->tops.size(); ++i) {
        topIndex.emplace(picture->tops[i].id, i);
    }
    std::vector<std::pair<std::size_t, OverlayEntry>> placed;
    for (const auto& [shape, overlay] : m_window->Overlays()) {
        host::ShapeNode* node = nullptr;
        try {
            node = &shape->Node();
        } catch (const std::exception&) {
            continue;  // deleted since: dropped by the core
        }
        if (node->OwnerPage() != page) {
            continue;
        }
        while (node->Parent() != nullptr) {
            node = node->Parent();
        }
        const auto at = topIndex.find(node->Id());
        if (at == topIndex.end()) {
            continue;
        }
        OverlayEntry entry;
        entry.shapeId = node->Id();
        entry.box = picture->tops[at->second].outline.boundingRect();
        entry.corner = overlay.corner;
        entry.sprite = layer.Picture(overlay.picture);
        entry.tooltip = QString::fromStdString(overlay.tooltip);
        if (entry.sprite) {
            placed.emplace_back(at->second, std::move(entry));
        }
    }
    // Drawn in the shapes' order, so the overlay of the shape in front is on top.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<OverlayEntry> entries;
    entries.reserve(placed.size());
    for (auto& [index, entry] : placed) {
        entries.push_back(std::move(entry));
    }
    layer.Set(std::move(entries));
    m_view->OverlaysUpdated();
}

void DrawingMainWindow::RefreshPage() {
    m_pageDirty = false;
    m_changedShapes.clear();
    m_looks.clear();
    if (m_coreClosed) {
        return;
    }
    // The picture is of the core's page: the one clicks select shapes on.
    const host::Page* page = CurrentPage();
    // The fingerprints are taken from the same state the picture is built from, so a later flush
    // can tell whether a change shows.
    RememberLooks(page);
    if (page == nullptr) {
        m_view->SetPage(std::make_shared<render::RenderPage>());
    } else {
        try {
            m_view->SetPage(std::make_shared<render::RenderPage>(m_parts->BuildPage(*page)));
        } catch (const std::exception& e) {
            // A page that cannot be built is shown empty, with the reason in the status bar,
            // instead of leaving the picture of another page under the tab.
            m_view->SetPage(std::make_shared<render::RenderPage>());
            statusBar()->showMessage(QString::fromUtf8(e.what()));
        }
    }
    ApplyOverlays();
    ShowSelection();
}

void DrawingMainWindow::RememberLooks(const host::Page* page) {
    if (page == nullptr) {
        return;
    }
    const std::vector<host::ShapeNode*> shapes = page->AllShapes();
    m_looks.reserve(shapes.size());
    for (const host::ShapeNode* shape : shapes) {
        // Keyed by the address of the shape. A shape deleted later can leave its key behind until
        // the next rebuild; that does no harm because keys are only looked up and not followed.
        m_looks.emplace(shape, LookOf(*shape));
    }
}

void DrawingMainWindow::ScheduleFlush() {
    // A flush already waiting is not pushed back, so a steady stream of changes cannot delay it
    // for ever. A change 30 ms after the last flush starts a wait of 100 ms, and further changes
    // in that time join it.
    if (m_refresh->isActive()) {
        return;
    }
    // Right after a flush, wait a little: a stream of changes that lets the
    // event loop run between them is still answered in bursts.
    const bool recent = m_sinceFlush.isValid() && m_sinceFlush.elapsed() < kFlushSpacingMs;
    m_refresh->start(recent ? kFlushSpacingMs : 0);
}

// Does the work the notifications have noted. The timer calls it, and so do commands such as Undo
// and Paste that should show their result at once; stopping the timer first saves a second, empty
// run.
void DrawingMainWindow::FlushPendingChanges() {
    m_refresh->stop();
    if (m_coreClosed) {
        return;
    }
    const bool anything = m_pageDirty || m_titleDirty || m_actionsDirty || m_overlaysDirty ||
                          !m_changedShapes.empty();
    if (!anything) {
        return;
    }
    m_sinceFlush.start();
    bool rebuild = m_pageDirty;
    // Looks for the first changed shape whose fingerprint differs from the one taken with the
    // picture, and stops there. A new line colour changes the fingerprint and rebuilds the page; a
    // value written into a user cell does not, so a large page is not drawn again for it.
    for (std::size_t i = 0; !rebuild && i < m_changedShapes.size(); ++i) {
        host::ShapeNode* shape = m_changedShapes[i];
        auto it = m_looks.find(shape);
        if (it == m_looks.end()) {
            rebuild = true;  // not on the page shown when it was built: be safe
            break;
        }
        const std::uint64_t look = LookOf(*shape);
        rebuild = look != it->second;
        it->second = look;
    }
    m_changedShapes.clear();
    if (rebuild) {
        RefreshPage();  // also shows the selection, the actions, the status and the overlays
        m_actionsDirty = false;
    }
    if (m_overlaysDirty) {
        ApplyOverlays();
    }
    if (m_titleDirty) {
        // Cleared before the update, so that a notification raised during it sets the flag again
        // for the next flush instead of being wiped out.
        m_titleDirty = false;
        UpdateTitle();
    }
    if (m_actionsDirty) {
        m_actionsDirty = false;
        UpdateActions();
    }
}

// Passes the core's selection to the view. The view marks outermost shapes, so a selected
// sub-shape is shown by the shape that contains it.
void DrawingMainWindow::ShowSelection() {
    if (m_coreClosed || m_window->IsClosed()) {
        return;
    }
    std::vector<int> ids;
    for (host::ShapeNode* node : m_window->SelectedShapes()) {
        while (node->Parent() != nullptr) {
            node = node->Parent();
        }
        ids.push_back(node->Id());
    }
    m_view->SetSelection(ids);
    UpdateActions();
    UpdateStatus();
}

void DrawingMainWindow::UpdateActions() {
    if (m_coreClosed) {
        return;
    }
    m_menus->UpdateActions(*m_window, *m_drawing);
}

QAction* DrawingMainWindow::UndoAction() {
    // Pending changes are flushed first, so the action handed out already has the state that fits
    // the undo stack.
    FlushPendingChanges();
    return m_menus->Undo();
}

QAction* DrawingMainWindow::RedoAction() {
    FlushPendingChanges();
    return m_menus->Redo();
}

void DrawingMainWindow::UpdateTitle() {
    if (m_coreClosed) {
        return;
    }
    // The path is compared here because a save under another name ends in a title update, and the
    // watch has to follow the document.
    if (m_fileWatch != nullptr && QString::fromStdString(m_document->Name()) != m_watchedPath) {
        WatchFile();  // saved under another name
    }
    const bool readOnly = m_document->ReadOnly();
    // Qt replaces "[*]" with a modified mark while setWindowModified is true and removes it
    // otherwise.
    setWindowTitle(QString::fromStdString(m_window->Caption()) +
                   (readOnly ? tr(" (read-only)") : QString()) +
                   QStringLiteral("[*] - Jotlet Host"));
    setWindowModified(!m_document->Saved());
    m_menus->SetSaveEnabled(!readOnly);
    if (readOnly) {
        m_statusFile->setText(
            tr("Read-only: %1").arg(QString::fromStdString(m_document->ReadOnlyReason())));
    } else if (const auto& holder = m_document->LockedBy()) {
        m_statusFile->setText(tr("Locked by %1: your changes can be saved when it lets go")
                                  .arg(QString::fromStdString(holder->Describe())));
    } else {
        m_statusFile->clear();
    }
}

void DrawingMainWindow::UpdateStatus() {
    const render::RenderPage* page = m_view->Page();
    const int shapes = page != nullptr ? static_cast<int>(page->tops.size()) : 0;
    const std::size_t selected = m_coreClosed ? 0 : m_window->SelectedShapes().size();
    const QString count = shapes == 1 ? tr("1 shape") : tr("%1 shapes").arg(shapes);
    m_statusShapes->setText(selected > 0 ? tr("%1, %2 selected").arg(count).arg(selected) : count);
    // A view zoom of 96 is shown as 100%, so 144 gives 150%.
    m_statusZoom->setText(tr("%1%").arg(qRound(m_view->Zoom() / 96.0 * 100)));
}

// The model's notifications only note what is to be done: a burst of
// thousands of changes (a note saved into every selected shape) costs the
// window one flush when it is over.
void DrawingMainWindow::ShapeChanged(host::ShapeNode& shape) {
    // When the whole page is to be rebuilt anyway, single shapes need not be noted, and no pointer
    // is kept that a further deletion could leave dangling.
    if (!m_pageDirty) {
        m_changedShapes.push_back(&shape);
    }
    m_titleDirty = true;
    ScheduleFlush();
}

void DrawingMainWindow::PageShapesChanged(host::Page&) {
    m_pageDirty = true;
    // Shapes noted earlier may be the very ones just removed. The flush would read them through
    // these pointers, so they are forgotten, and the page flag covers their changes.
    m_changedShapes.clear();
    m_titleDirty = true;
    ScheduleFlush();
}

void DrawingMainWindow::UndoStackChanged() {
    m_actionsDirty = true;
    m_titleDirty = true;
    ScheduleFlush();
}

void DrawingMainWindow::SaveDocument() {
    // A save may ask about a change on disk; the check at activation waits.
    const QScopedValueRollback asking(m_checkingDisk, true);
    Guard(tr("Save"), [&] {
        ProgressShower progress(
            this, tr("Saving %1...").arg(QString::fromStdString(m_window->Caption())));
        m_document->Save(progress.Callback());
        m_ui.NoteRecentFile(QString::fromStdString(m_document->Name()));
    });
    UpdateTitle();
}

void DrawingMainWindow::ExportPage(const QString& path) {
    if (m_view->Page() != nullptr) {
        Guard(tr("Export Page"), [&] { render::ExportPage(*m_view->Page(), path, 150); });
    }
}

// Returns true only if all the steps went through. An exception in SaveAs skips the caption and
// the recent file entry, is reported by Guard and leaves ok false.
bool DrawingMainWindow::SaveDocumentAs(const QString& path) {
    bool ok = false;
    const QScopedValueRollback asking(m_checkingDisk, true);
    Guard(tr("Save As"), [&] {
        ProgressShower progress(this, tr("Saving %1...").arg(QFileInfo(path).fileName()));
        m_document->SaveAs(path.toStdString(), progress.Callback());
        m_window->SetCaption(QFileInfo(path).fileName().toStdString());
        m_ui.NoteRecentFile(QString::fromStdString(m_document->Name()));
        ok = true;
    });
    UpdateTitle();
    return ok;
}

void DrawingMainWindow::DeleteSelection() {
    Guard(tr("Delete"), [&] { m_window->DeleteSelection(); });
    FlushPendingChanges();  // a command of the user's own is shown done at once
}

void DrawingMainWindow::RenameSelection(const QString& name) {
    Guard(tr("Rename Shape"), [&] {
        const auto& sel = m_window->SelectedShapes();
        // A name belongs to one shape, so with none or several selected nothing happens.
        if (sel.size() == 1) {
            m_document->ShapeObject(*sel.front())->Rename(name.toStdString());
        }
    });
    FlushPendingChanges();
}

void DrawingMainWindow::CopySelection() {
    Guard(tr("Copy"), [&] { m_window->Copy(); });
    UpdateActions();
}

void DrawingMainWindow::PasteClipboard() {
    Guard(tr("Paste"), [&] { m_window->Paste(); });
    FlushPendingChanges();
}

void DrawingMainWindow::DuplicateSelection() {
    Guard(tr("Duplicate"), [&] { m_window->Duplicate(); });
    FlushPendingChanges();
}

// Moves the keyboard focus around a ring made of the drawing view and the visible panes. Focus
// that lies in none of them, such as in a menu, counts as being in the view.
void DrawingMainWindow::MoveFocusToPane(bool backwards) {
    std::vector<QWidget*> stops{m_view};
    for (QDockWidget* dock : findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
        if (dock->property("jotletPane").toBool() && dock->isVisible() &&
            dock->widget() != nullptr) {
            stops.push_back(dock->widget());
        }
    }
    QWidget* focus = QApplication::focusWidget();
    std::size_t at = 0;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        if (focus != nullptr && (focus == stops[i] || stops[i]->isAncestorOf(focus))) {
            at = i;
        }
    }
    const std::size_t n = stops.size();
    // Adding n - 1 steps back by one without going below zero. With three stops, backwards from 0
    // gives 2 % 3 = 2, and forwards from 2 gives 3 % 3 = 0.
    QWidget* target = stops[(at + (backwards ? n - 1 : 1)) % n];
    if (target == m_view) {
        m_view->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The widget of the pane that had the keys last, else its first that takes them.
    QWidget* inside = target->focusWidget();
    if (inside == nullptr || !target->isAncestorOf(inside)) {
        // The focus chain is a ring through the whole window, so widgets outside the pane are
        // skipped, and the walk ends when it is back at the start. If nothing suitable is found,
        // the pane's own widget gets the focus.
        for (QWidget* w = target->nextInFocusChain(); w != target; w = w->nextInFocusChain()) {
            if (target->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) != 0 &&
                w->isVisibleTo(target) && w->isEnabled()) {
                inside = w;
                break;
            }
        }
    }
    (inside != nullptr ? inside : target)->setFocus(Qt::OtherFocusReason);
}

void DrawingMainWindow::SelectAll() {
    Guard(tr("Select All"), [&] {
        host::Page* page = CurrentPage();
        if (page != nullptr) {
            m_window->Select(page->Shapes());
        }
    });
}

void DrawingMainWindow::Undo() {
    Guard(tr("Undo"), [&] { m_document->Undo(); });
    FlushPendingChanges();
}

void DrawingMainWindow::Redo() {
    Guard(tr("Redo"), [&] { m_document->Redo(); });
    FlushPendingChanges();
}

// Marks the point after which the core must not be used by this window. A flush still waiting is
// cancelled, and the next close event is accepted instead of being passed on.
void DrawingMainWindow::CoreClosed() {
    m_coreClosed = true;
    m_refresh->stop();
}

QStringList DroppedDrawings(const QMimeData* data) {
    QStringList files;
    if (data == nullptr || !data->hasUrls()) {
        return files;
    }
    // Built once from the list of patterns: "*.abc *.def" becomes "abc" and "def". The comparison
    // below ignores case and uses the part after the last dot, so "plan.v2.ABC" matches.
    static const QStringList suffixes = [] {
        QStringList out;
        for (QString glob : QStringLiteral(JOTLET_DRAWING_GLOBS).split(QLatin1Char(' '))) {
            out << glob.remove(QStringLiteral("*."));
        }
        return out;
    }();
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QFileInfo file(url.toLocalFile());
        if (!file.isDir() && suffixes.contains(file.suffix(), Qt::CaseInsensitive)) {
            files << file.filePath();
        }
    }
    return files;
}

// One drawing among the dragged items is enough to accept. The drop then opens the drawings and
// leaves out the rest.
void DrawingMainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedDrawings(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void DrawingMainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppedDrawings(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void DrawingMainWindow::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedDrawings(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Opened after the drop is over: the program that started the drag is
    // not kept waiting while a large drawing loads, and an error box shown by
    // the open does not run inside the drop.
    QTimer::singleShot(0, &m_ui, [ui = &m_ui, files] {
        // The list is copied and this window is not captured, so the files still open if the
        // window is gone by then. With the HostUi as context object, Qt drops the call if that is
        // destroyed first.
        for (const QString& file : files) {
            ui->OpenFile(file);
        }
    });
}

void DrawingMainWindow::closeEvent(QCloseEvent* event) {
    if (m_coreClosed) {
        event->accept();
        return;
    }
    // The user's wish to close is refused here and handed to the core, which decides. If it
    // agrees, CoreClosed is called, and a close event after that takes the branch above.
    event->ignore();
    Guard(tr("Close"), [&] { m_window->UserClosed(); });
}

void DrawingMainWindow::ReportWindowRect() {
    if (m_coreClosed || m_window->IsClosed()) {
        return;
    }
    const QRect g = geometry();
    m_window->ReportRect(g.x(), g.y(), g.width(), g.height());
}

void DrawingMainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    ReportWindowRect();
}

void DrawingMainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    ReportWindowRect();
}

// Makes a dock for a core pane and returns the empty client widget inside it. Two maps tie them
// together, m_docks from pane to dock and m_paneOfDock back, and both must be changed together.
// The second also shares ownership of the pane while its dock exists.
QWidget* DrawingMainWindow::AddPane(host::HostWindow& pane) {
    auto* dock = new QDockWidget(QString::fromStdString(pane.Caption()), this);
    dock->setObjectName(QStringLiteral("pane%1").arg(m_docks.size() + 1));
    dock->setProperty("jotletPane", true);
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    auto* client = new QWidget(dock);
    client->setObjectName(QStringLiteral("paneClient"));
    client->setMinimumSize(80, 60);
    dock->setWidget(client);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    // The filter sees the dock's close, move and resize events. Those arriving before the entry in
    // m_paneOfDock is made are passed on untouched.
    dock->installEventFilter(this);
    m_menus->AddPaneEntry(dock->toggleViewAction());
    m_docks[&pane] = dock;
    m_paneOfDock[dock] = pane.shared_from_this();
    std::int32_t l = 0, t = 0, w = 0, h = 0;
    pane.GetWindowRect(l, t, w, h);
    resizeDocks({dock}, {std::max(80, w)}, Qt::Horizontal);
    dock->show();
    return client;
}

// Null for a pane that was not added or was removed, and also when Qt has already destroyed the
// dock, so callers have to test the result.
QDockWidget* DrawingMainWindow::DockOf(const host::HostWindow& pane) const {
    auto it = m_docks.find(&pane);
    return it == m_docks.end() ? nullptr : it->second.data();
}

void DrawingMainWindow::ApplyPaneCaption(host::HostWindow& pane) {
    if (QDockWidget* dock = DockOf(pane)) {
        dock->setWindowTitle(QString::fromStdString(pane.Caption()));
    }
}

void DrawingMainWindow::ApplyPaneState(host::HostWindow& pane) {
    if (QDockWidget* dock = DockOf(pane)) {
        const bool collapsed = (pane.WindowState() & hostapi::visWSCollapsed) != 0;
        if (dock->widget() != nullptr) {
            // Only the content is hidden. The dock itself and its title bar stay, so the pane can
            // still be reached.
            dock->widget()->setVisible(!collapsed);
        }
    }
}

void DrawingMainWindow::ApplyPaneRect(host::HostWindow& pane) {
    QDockWidget* dock = DockOf(pane);
    if (dock == nullptr) {
        return;
    }
    std::int32_t l = 0, t = 0, w = 0, h = 0;
    pane.GetWindowRect(l, t, w, h);
    // Moving the dock raises move and resize events, which the event filter would report to the
    // core as if the user had caused them. The flag makes ReportPaneRect ignore them.
    m_applyingRect = true;
    if (dock->isFloating()) {
        // The core gives a position relative to this window, while a floating dock is placed on
        // the screen. For a docked pane the layout decides the position, so only width and height
        // are applied.
        dock->setGeometry(QRect(mapToGlobal(QPoint(l, t)), QSize(w, h)));
    } else {
        resizeDocks({dock}, {w}, Qt::Horizontal);
        resizeDocks({dock}, {h}, Qt::Vertical);
    }
    m_applyingRect = false;
}

void DrawingMainWindow::RemovePane(host::HostWindow& pane) {
    auto it = m_docks.find(&pane);
    if (it == m_docks.end()) {
        return;
    }
    QPointer<QDockWidget> dock = it->second;
    m_docks.erase(it);
    if (dock) {
        m_paneOfDock.erase(dock.data());
        dock->removeEventFilter(this);
        removeDockWidget(dock);
        // Removal can be started by the dock's own close event, through eventFilter and the core.
        // The dock must therefore live until that event is done, and is deleted later by the event
        // loop.
        dock->deleteLater();
    }
}

// The reverse of ApplyPaneRect, in the same coordinates. With this window's content at (100, 50)
// on the screen, a pane floating at (300, 250) is reported at (200, 200).
void DrawingMainWindow::ReportPaneRect(QDockWidget* dock) {
    auto it = m_paneOfDock.find(dock);
    if (m_applyingRect || it == m_paneOfDock.end() || it->second->IsClosed()) {
        return;
    }
    const QRect g =
        dock->isFloating() ? QRect(mapFromGlobal(dock->pos()), dock->size()) : dock->geometry();
    it->second->ReportRect(g.x(), g.y(), g.width(), g.height());
}

bool DrawingMainWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* dock = qobject_cast<QDockWidget*>(watched);
    auto it = dock != nullptr ? m_paneOfDock.find(dock) : m_paneOfDock.end();
    if (it != m_paneOfDock.end()) {
        switch (event->type()) {
            case QEvent::Close: {
                // The close button: the core raises BeforeWindowClosed once and
                // removes the pane through the presenter.
                event->ignore();
                // Closing may lead to RemovePane, which erases the map entry that the iterator
                // points to. This copy keeps the pane alive until UserClosed has returned.
                std::shared_ptr<host::HostWindow> pane = it->second;
                if (!pane->IsClosed()) {
                    Guard(tr("Close"), [&] { pane->UserClosed(); });
                }
                // Ends the event here, so Qt does not hide the dock by itself; it goes only when
                // the core has the pane removed.
                return true;
            }
            case QEvent::Move:
            case QEvent::Resize:
                ReportPaneRect(dock);
                break;
            default:
                break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace hostui
