#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include "hostapi/HostApi.h"
#include "hostapi/HostRef.h"
#include "window/INotesController.h"

namespace jotlet {

class Application;

// Shows the notes window inside an anchored pane of the drawing window, and
// turns the closing of that pane into the save question and a deferred
// clean-up.
class ViewControl : public hostapi::WindowEvents, public window::INotesPane {
  public:
    ViewControl() = default;
    ~ViewControl() override;

    // Closes the anchored pane; every failure is ignored.
    void CloseWindow() override;
    void ShowFormAsFlyout(Application* oJotletApp,
                          const std::shared_ptr<hostapi::IDocument>& ovDocument, QWidget* form);

    void BeforeWindowClosed(hostapi::IWindow& window) override;

    // The anchored pane, or nullptr.
    std::shared_ptr<hostapi::IWindow> AnchoredWindow() const override {
        return m_ovWindow.shared();
    }

    // The pane's rectangle for a drawing window of the given height and a
    // form of the given size: left 10, bottom edge 30 pixels above the
    // drawing window's bottom (16-bit arithmetic).
    static void CalculateFlyoutPosition(std::int32_t drawingHeight, std::int32_t formHeight,
                                        std::int32_t& left, std::int32_t& top);

    // The pane's width in a drawing window `drawingWidth` pixels wide: the
    // width the user left it at last (`storedWidth`, 0 for none) while that
    // leaves the drawing at least a third of the window, else a third of the
    // window (at least kMinPaneWidth, when the window has room for it). A
    // window whose width is unknown (0) gets the stored or the form's own
    // `designedWidth`.
    static constexpr std::int32_t kMinPaneWidth = 200;
    static std::int32_t PaneWidth(std::int32_t drawingWidth, std::int32_t storedWidth,
                                  std::int32_t designedWidth);

  private:
    void ShowWindowAsFlyout(const std::shared_ptr<hostapi::IDocument>& ovDocument, QWidget* form);
    void DetachForm();

    QPointer<QWidget> m_form;

    Application* m_app = nullptr;
    hostapi::HostRef<hostapi::IWindow> m_ovWindow{this};
};

}  // namespace jotlet
