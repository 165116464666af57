#pragma once

// Note badges in a drawing window: every top-level shape with a note that
// holds text carries an overlay showing which of its notes do
// (BadgePicture.h). Hovering a badge shows the current note's first lines
// with their formatting; clicking it selects the shape. The window's View
// menu gets "Note badges", which turns them on and off.
//
// The badges follow the drawing: a shape's badge is read again when the
// shape changes (a note saved, cleared, undone or redone), and a page whose
// number of shapes changed (paste, delete, undo of either) is read again
// when the host next goes idle (Idle).

#include "hostapi/HostApi.h"
#include "hostapi/HostRef.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace overview {

class BadgeController : public hostapi::WindowEvents, public hostapi::ShapeEvents {
  public:
    // `window` is a drawing window; `enabled` the stored choice. Adds the
    // View menu command and, when enabled, the badges.
    BadgeController(std::shared_ptr<hostapi::IWindow> window, bool enabled);
    // Takes the badges and the command out of a window that is still open.
    ~BadgeController() override;
    BadgeController(const BadgeController&) = delete;
    BadgeController& operator=(const BadgeController&) = delete;

    bool Enabled() const { return m_enabled; }
    // Shows or hides every badge and checks the command accordingly.
    void SetEnabled(bool enabled);
    // Called when the user turns the badges on or off from the menu, to
    // store the choice.
    void OnEnabledChanged(std::function<void(bool)> handler) { m_onEnabledChanged = std::move(handler); }
    // Which note (1 to 3) a preview shows first; without one, note 1.
    void SetCurrentNote(std::function<int()> currentNote) { m_currentNote = std::move(currentNote); }

    // Reads every page again.
    void Refresh();
    // Reads one shape again (its notes may have changed).
    void Update(hostapi::IShape& shape);
    // Reads again the pages whose number of shapes changed since last seen.
    void Idle();

    // The number of shapes that carry a badge now.
    std::size_t BadgeCount() const;

    // Window events.
    void OverlayClicked(hostapi::IWindow& window, hostapi::IShape& shape) override;
    void OverlayTooltip(hostapi::IWindow& window, hostapi::IShape& shape,
                        std::string& tooltip) override;
    void ViewCommandChosen(hostapi::IWindow& window, std::int32_t id, bool checked) override;
    void SelectionChanged(hostapi::IWindow& window) override;
    void BeforeWindowClosed(hostapi::IWindow& window) override;
    // Shape events of the shapes watched.
    void ShapeChanged(hostapi::IShape& shape) override;

  private:
    struct Watched {
        std::unique_ptr<hostapi::HostRef<hostapi::IShape>> shape;
        unsigned mask = 0;  // the notes holding text when last read
    };
    // Starts hearing the shape's changes; the shape's entry.
    Watched& Watch(const std::shared_ptr<hostapi::IShape>& shape);
    // Sets or clears the badge after the shape's notes were read; `force`
    // sets it even when the notes are as before (the host dropped it).
    void Apply(Watched& watched, bool force);
    void ReadPage(hostapi::IPage& page);
    // Forgets shapes that no longer exist.
    void DropDeleted();

    hostapi::HostRef<hostapi::IWindow> m_window{this};
    bool m_enabled = false;
    std::int32_t m_command = 0;
    std::function<void(bool)> m_onEnabledChanged;
    std::function<int()> m_currentNote;
    std::unordered_map<hostapi::IShape*, Watched> m_watched;
    std::vector<std::int32_t> m_pageShapeCounts;  // by page index, when last read
};

}  // namespace overview
