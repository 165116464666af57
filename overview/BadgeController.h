#pragma once

// Note badges in a drawing window: every top-level shape with a note that
// holds text carries an overlay showing which of its notes do
// (BadgePicture.h). Hovering a badge shows the current note's first lines
// with their formatting; clicking it selects the shape. The window's View
// menu gets "Note badges", which turns them on and off.
//
// The badges follow the drawing through its document events: a shape's
// badge is read again when the shape changes (a note saved, cleared, undone
// or redone), a shape or page that arrives (paste, undo of a delete, a
// reload) is read, one that leaves is forgotten.

#include "hostapi/HostApi.h"
#include "hostapi/HostRef.h"

#include <functional>
#include <memory>
#include <unordered_map>

namespace overview {

class BadgeController : public hostapi::WindowEvents, public hostapi::DocumentEvents {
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
    void OnEnabledChanged(std::function<void(bool)> handler) {
        m_onEnabledChanged = std::move(handler);
    }
    // Which note (1 to 3) a preview shows first; without one, note 1.
    void SetCurrentNote(std::function<int()> currentNote) {
        m_currentNote = std::move(currentNote);
    }

    // Reads every page again.
    void Refresh();
    // Reads one top-level shape again (its notes may have changed); other
    // shapes are no business of the badges.
    void Update(hostapi::IShape& shape);

    // The number of shapes that carry a badge now.
    std::size_t BadgeCount() const;

    // Window events.
    void OverlayClicked(hostapi::IWindow& window, hostapi::IShape& shape) override;
    void OverlayTooltip(hostapi::IWindow& window, hostapi::IShape& shape,
                        std::string& tooltip) override;
    void ViewCommandChosen(hostapi::IWindow& window, std::int32_t id, bool checked) override;
    void BeforeWindowClosed(hostapi::IWindow& window) override;
    // Document events.
    void ShapeAdded(hostapi::IShape& shape) override;
    void BeforeShapeDelete(hostapi::IShape& shape) override;
    void ShapeChangedInDocument(hostapi::IShape& shape) override;
    void PageAdded(hostapi::IPage& page) override;

  private:
    // A top-level shape of the document, as last read. The host keeps the
    // object while the shape is on its page; it is forgotten when it leaves
    // (BeforeShapeDelete) or the document closes.
    struct Known {
        hostapi::IShape* shape = nullptr;
        unsigned mask = 0;  // the notes holding text
    };
    // Reads the shape's notes and sets or clears its badge; `force` sets it
    // even when the notes are as before (a shape that came back).
    void Apply(Known& known, bool force);
    void ReadPage(hostapi::IPage& page);

    hostapi::HostRef<hostapi::IWindow> m_window{this};
    hostapi::HostRef<hostapi::IDocument> m_document{this};
    bool m_enabled = false;
    std::int32_t m_command = 0;
    std::function<void(bool)> m_onEnabledChanged;
    std::function<int()> m_currentNote;
    // Every top-level shape: the document events name other shapes too.
    std::unordered_map<hostapi::IShape*, Known> m_known;
};

}  // namespace overview
