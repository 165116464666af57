#pragma once

// The Notes overview of one drawing window: its anchored pane (the way the
// notes pane is anchored), the index of the drawing's shapes with notes kept
// up to date from the document's events, and the jump to a chosen shape:
// its page shown, the shape selected (so the notes pane follows) and brought
// into view. One overview per drawing window; it goes when its pane closes.

#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

#include "hostapi/HostApi.h"
#include "hostapi/HostRef.h"
#include "overview/NotesIndex.h"
#include "overview/OverviewPane.h"

namespace overview {

class NotesOverview final : public hostapi::DocumentEvents, public hostapi::WindowEvents {
  public:
    // Opens the overview of the host's active drawing window, or shows the
    // one already open there (its pane uncollapsed, the keys in its search
    // box). Returns it; null when no drawing is open. Failures are reported
    // to the user (the add-in's error report) and give null.
    static NotesOverview* Open(const std::shared_ptr<hostapi::IApplication>& app);
    // The overview open on a drawing window, or null.
    static NotesOverview* Of(const hostapi::IWindow& drawingWindow);
    // Closes every overview's pane (the add-in is let go).
    static void CloseAll();

    ~NotesOverview() override;
    NotesOverview(const NotesOverview&) = delete;
    NotesOverview& operator=(const NotesOverview&) = delete;

    OverviewPane* Pane() const { return m_pane.data(); }
    const NotesIndex& Index() const { return m_index; }
    std::shared_ptr<hostapi::IWindow> AnchoredWindow() const { return m_ovPane.shared(); }
    // Shows the shape's page in the drawing window, selects the shape alone
    // and scrolls it into view.
    void ShowShape(const std::shared_ptr<hostapi::IShape>& shape);
    // Applies the changes heard so far now (they are applied when the event
    // loop next runs, once for a burst of changes).
    void Flush();

    // Document events.
    void ShapeAdded(hostapi::IShape& shape) override;
    void BeforeShapeDelete(hostapi::IShape& shape) override;
    void ShapeChangedInDocument(hostapi::IShape& shape) override;
    void PageAdded(hostapi::IPage& page) override;
    void BeforePageDelete(hostapi::IPage& page) override;
    // Window events: the pane's closing, the drawing window's selection.
    void BeforeWindowClosed(hostapi::IWindow& window) override;
    void SelectionChanged(hostapi::IWindow& window) override;

  private:
    NotesOverview() = default;
    void Show(const std::shared_ptr<hostapi::IWindow>& drawingWindow);
    void Schedule();
    void MarkSelection();

    enum class Change { Added, Removed, Changed };
    // A shape is kept by its address only (it may be gone by the flush); an
    // added one with its page, where the flush finds its handle.
    struct Pending {
        const hostapi::IShape* shape;
        Change change;
        std::shared_ptr<hostapi::IPage> page;
    };
    void ApplyAdded(const std::vector<Pending>& pending);

    NotesIndex m_index;
    QPointer<OverviewPane> m_pane;
    hostapi::HostRef<hostapi::IDocument> m_ovDocument{this};
    hostapi::HostRef<hostapi::IWindow> m_ovDrawingWindow{this};
    hostapi::HostRef<hostapi::IWindow> m_ovPane{this};
    std::vector<Pending> m_pending;
    bool m_rebuild = false;
    QTimer m_flush;
};

}  // namespace overview
