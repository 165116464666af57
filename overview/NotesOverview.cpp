/*
 * Ties a pane listing the notes to one drawing window. Open finds or creates the overview, and
 * Show builds the index and anchors the pane. Document events do not touch the index: they queue
 * changes and start a timer, and Flush applies the queue in order, or rebuilds the index, before
 * handing it to the pane. In the other direction a shape chosen in the pane goes through ShowShape
 * to the window's selection, and selection events mark the shape in the pane. A static list owns
 * the open overviews.
 */
#include "overview/NotesOverview.h"

#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <unordered_map>

#include "platform/window/WindowRegistry.h"
#include "resources/StringTable.h"
#include "support/modErrorHandling.h"

namespace overview {

namespace {

constexpr int kCaptionId = 3201;  // "Notes overview"
// More changes than this at once are cheaper as one rebuild of the index
// (a rebuild reads 20,000 shapes in about 150 ms; an update finds its row by
// a scan of the rows).
constexpr std::size_t kRebuildAfter = 200;

// Owns the open overviews; taking one out of the list ends it. Inside the class, plain Open means
// the static member, so the list is reached there as overview::Open().
std::vector<std::unique_ptr<NotesOverview>>& Open() {
    static std::vector<std::unique_ptr<NotesOverview>> open;
    return open;
}

// The drawing window the user works in: the active one, or else the first
// drawing window of the active document.
std::shared_ptr<hostapi::IWindow> DrawingWindowOf(hostapi::IApplication& app) {
    if (auto active = app.ActiveWindow(); active && active->Type() == hostapi::visDrawing) {
        return active;
    }
    auto document = app.ActiveDocument();
    if (!document) {
        return nullptr;
    }
    auto windows = app.Windows();
    for (std::int16_t i = 1; i <= windows->Count(); ++i) {
        auto window = windows->Item(i);
        if (window->Document() == document && window->Type() == hostapi::visDrawing) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

NotesOverview* NotesOverview::Open(const std::shared_ptr<hostapi::IApplication>& app) {
    NotesOverview* result = nullptr;
    modErrorHandling::Trapped("NotesOverview", "Open", [&] {
        if (!app) {
            return;
        }
        auto drawingWindow = DrawingWindowOf(*app);
        if (!drawingWindow) {
            return;
        }
        if (NotesOverview* open = Of(*drawingWindow)) {
            open->Show(drawingWindow);
            result = open;
            return;
        }
        // The overview joins the list only after Show has succeeded. If Show throws, this pointer
        // destroys the half-built overview and the result stays null.
        std::unique_ptr<NotesOverview> overview(new NotesOverview());
        overview->Show(drawingWindow);
        result = overview.get();
        overview::Open().push_back(std::move(overview));
    });
    return result;
}

NotesOverview* NotesOverview::Of(const hostapi::IWindow& drawingWindow) {
    for (const auto& overview : overview::Open()) {
        if (overview->m_ovDrawingWindow.get() == &drawingWindow) {
            return overview.get();
        }
    }
    return nullptr;
}

void NotesOverview::CloseAll() {
    // The list is emptied before any pane closes. A BeforeWindowClosed that arrives during the
    // loop then finds no entry to erase, and the overviews live until this local list goes.
    auto open = std::move(overview::Open());
    overview::Open().clear();
    for (auto& overview : open) {
        // Guarded pane by pane, so a failure in closing one does not keep the others open.
        modErrorHandling::IgnoringErrors([&] {
            if (overview->m_ovPane) {
                auto pane = overview->m_ovPane.shared();
                overview->m_ovPane.reset();
                pane->Close();
            }
        });
    }
}

NotesOverview::~NotesOverview() {
    m_flush.stop();
    m_ovPane.reset();
    m_ovDrawingWindow.reset();
    m_ovDocument.reset();
    // The pointer is null when the widget has been deleted already. Otherwise deletion is left to
    // the event loop, since this destructor can run inside the host's window-closing event.
    if (m_pane) {
        m_pane->hide();
        m_pane->deleteLater();
    }
}

void NotesOverview::Show(const std::shared_ptr<hostapi::IWindow>& drawingWindow) {
    // An overview that has its pane is only brought back into view; the setup below, with its
    // timer connection and index build, must not run twice.
    if (m_ovPane) {
        const std::int32_t state = m_ovPane->WindowState();
        if (state & hostapi::visWSCollapsed) {
            m_ovPane->SetWindowState(state & ~hostapi::visWSCollapsed);
        }
        m_pane->FocusSearch();
        return;
    }
    m_ovDrawingWindow = drawingWindow;
    m_ovDocument = drawingWindow->Document();
    m_flush.setSingleShot(true);
    m_flush.setInterval(0);
    QObject::connect(&m_flush, &QTimer::timeout, [this] { Flush(); });

    m_index.Build(*m_ovDocument);
    m_pane = new OverviewPane();
    m_pane->SetChooseHandler(
        [this](const std::shared_ptr<hostapi::IShape>& shape) { ShowShape(shape); });
    // The pane gets the address of m_index. Overviews are held by unique_ptr, so growth of the
    // list moves no index.
    m_pane->ShowIndex(&m_index);

    // A third of the drawing window's width, half its height; beside a pane
    // that is open already, that pane's width, which the user may have chosen.
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    drawingWindow->GetWindowRect(left, top, width, height);
    // A window 1500 wide gives 500; one 900 wide would give 300 and is raised to 360.
    std::int32_t paneWidth = std::max(360, width / 3);
    auto panes = drawingWindow->Windows();
    for (std::int16_t i = 1; i <= panes->Count(); ++i) {
        std::int32_t l = 0, t = 0, w = 0, h = 0;
        panes->Item(i)->GetWindowRect(l, t, w, h);
        if (w > 0 && h > 0) {
            paneWidth = w;
            break;
        }
    }
    // Added after the loop, which would otherwise measure the new pane as well.
    m_ovPane = panes->Add(hostapi::visAnchorBarAddon);
    m_ovPane->SetCaption(resources::LoadResString(kCaptionId).toStdString());
    const hostapi::WindowHandle paneHandle = m_ovPane->WindowHandle32();
    const platform::WindowHandle form = platform::HandleOf(m_pane);
    // The widget is made a child and put under the host's pane before it is shown, so that it does
    // not first appear as a window of its own.
    platform::SetWindowStyle(form, platform::kWindowStyleChild);
    platform::SetParent(form, paneHandle);
    m_pane->show();
    const std::int32_t state = m_ovPane->WindowState();
    if (state & hostapi::visWSCollapsed) {
        m_ovPane->SetWindowState(state & ~hostapi::visWSCollapsed);
    }
    m_ovPane->SetWindowRect(0, 0, paneWidth, std::max(240, height / 2));
    platform::UpdateWindow(paneHandle);
    MarkSelection();
    m_pane->FocusSearch();
}

void NotesOverview::ShowShape(const std::shared_ptr<hostapi::IShape>& shape) {
    modErrorHandling::Trapped("NotesOverview", "ShowShape", [&] {
        if (!shape || !m_ovDrawingWindow) {
            return;
        }
        auto page = shape->ContainingPage();
        // The page is changed first, because the shape is selected and centred in the page the
        // window shows.
        if (m_ovDrawingWindow->Page() != page) {
            m_ovDrawingWindow->SetPage(*page);
        }
        m_ovDrawingWindow->Select(*shape, hostapi::visDeselectAll | hostapi::visSelect);
        m_ovDrawingWindow->CenterViewOnShape(*shape);
    });
}

void NotesOverview::Schedule() {
    // A running timer is left alone, so further changes join the flush that is already due.
    if (!m_flush.isActive()) {
        m_flush.start();
    }
}

void NotesOverview::Flush() {
    // Flush can also be called directly; stopping the timer saves a second run for the same
    // changes.
    m_flush.stop();
    if (!m_ovDocument) {
        return;
    }
    modErrorHandling::Trapped("NotesOverview", "Flush", [&] {
        // The queue is taken over before any work, so changes that arrive during the flush wait in
        // m_pending for the next one.
        std::vector<Pending> pending = std::move(m_pending);
        m_pending.clear();
        // 200 queued changes are still applied singly, 201 cause a rebuild. A rebuild reads the
        // document as it is now, so the queued entries can be dropped.
        if (m_rebuild || pending.size() > kRebuildAfter) {
            m_rebuild = false;
            m_index.Build(*m_ovDocument);
        } else {
            // In the order heard; the added shapes of each run between
            // other changes are found on their pages at once.
            std::vector<Pending> added;
            for (const Pending& p : pending) {
                if (p.change == Change::Added) {
                    added.push_back(p);
                    continue;
                }
                // For added A, added B, removed A, added C, this looks up A and B together, then
                // takes A out; C follows after the loop.
                ApplyAdded(added);
                added.clear();
                if (p.change == Change::Removed) {
                    m_index.Removed(p.shape);
                } else {
                    m_index.Changed(p.shape);
                }
            }
            ApplyAdded(added);
        }
        if (m_pane) {
            m_pane->ShowIndex(&m_index);
        }
    });
}

void NotesOverview::ApplyAdded(const std::vector<Pending>& pending) {
    std::unordered_map<const hostapi::IPage*, std::vector<const hostapi::IShape*>> byPage;
    std::vector<std::shared_ptr<hostapi::IPage>> pages;
    for (const Pending& p : pending) {
        auto& shapes = byPage[p.page.get()];
        // Empty only the first time a page is met, so each page is listed once, in the order
        // heard.
        if (shapes.empty()) {
            pages.push_back(p.page);
        }
        shapes.push_back(p.shape);
    }
    for (const auto& page : pages) {
        const auto& wanted = byPage[page.get()];
        modErrorHandling::IgnoringErrors([&] {  // a page gone meanwhile has nothing to add
            auto shapes = page->Shapes();
            std::unordered_map<const hostapi::IShape*, int> position;
            for (std::int32_t i = 1; i <= shapes->Count(); ++i) {
                auto shape = shapes->Item(i);
                // Every shape's place is recorded, not just those of the added ones, since
                // OrderPage sorts all rows of the page.
                position.emplace(shape.get(), i);
                // The queued address is only compared; the handle comes from the page. A shape
                // that has left the page since is not met here and gets no row.
                if (std::find(wanted.begin(), wanted.end(), shape.get()) != wanted.end()) {
                    m_index.Added(shape);
                }
            }
            // An undone delete can bring a shape back in the middle of the drawing order, while
            // Update put its row last on the page.
            m_index.OrderPage(page->Index(), position);
        });
    }
}

void NotesOverview::ShapeAdded(hostapi::IShape& shape) {
    if (m_pending.size() > kRebuildAfter) {
        m_rebuild = true;  // the flush reads everything again anyway
    } else {
        try {
            m_pending.push_back({&shape, Change::Added, shape.ContainingPage()});
        } catch (const base::RuntimeError&) {
            // Without its page the flush could not look the shape up, so a full rebuild takes its
            // place.
            m_rebuild = true;
        }
    }
    Schedule();
}

void NotesOverview::BeforeShapeDelete(hostapi::IShape& shape) {
    // Queued, not applied at once, so that it keeps its place behind earlier changes to the same
    // shape.
    m_pending.push_back({&shape, Change::Removed, nullptr});
    Schedule();
}

void NotesOverview::ShapeChangedInDocument(hostapi::IShape& shape) {
    m_pending.push_back({&shape, Change::Changed, nullptr});
    Schedule();
}

void NotesOverview::PageAdded(hostapi::IPage&) {
    // A new page can shift the numbers of the pages after it, which the rows store, so single
    // updates would not do.
    m_rebuild = true;
    Schedule();
}

void NotesOverview::BeforePageDelete(hostapi::IPage&) {
    // Only noted here, while the page still exists; the index is read again at the flush.
    m_rebuild = true;
    Schedule();
}

void NotesOverview::SelectionChanged(hostapi::IWindow& window) {
    if (&window == m_ovDrawingWindow.get()) {
        MarkSelection();
    }
}

void NotesOverview::MarkSelection() {
    if (!m_pane || !m_ovDrawingWindow) {
        return;
    }
    modErrorHandling::IgnoringErrors([&] {
        auto selection = m_ovDrawingWindow->Selection();
        // With several shapes selected the first is marked; with none, null is passed.
        m_pane->MarkShape(selection->Count() > 0 ? selection->Item(1).get() : nullptr);
    });
}

void NotesOverview::BeforeWindowClosed(hostapi::IWindow& window) {
    if (&window != m_ovPane.get() && &window != m_ovDrawingWindow.get()) {
        return;
    }
    // The overview goes with its pane; the pane's widgets with the dock.
    auto& open = overview::Open();
    const auto it =
        std::find_if(open.begin(), open.end(), [this](const auto& o) { return o.get() == this; });
    // The entry is missing when CloseAll has taken over the list; the overview is then destroyed
    // there.
    if (it != open.end()) {
        // Moved out before the erase, so the destructor runs when the list is already in order
        // again.
        std::unique_ptr<NotesOverview> self = std::move(*it);
        open.erase(it);
        // `self` is destroyed here: nothing of this object is used after.
    }
}

}  // namespace overview
