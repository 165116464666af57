#pragma once

// What the UI does for the object model's windows: the model tells it every
// change after making it, and the presenter shows it. Headless (no presenter)
// the model keeps captions, states and rectangles itself.

#include "hostapi/HostApi.h"

namespace host {

class HostWindow;
class ShapeNode;

class WindowPresenter {
  public:
    virtual ~WindowPresenter() = default;
    // A drawing window was opened; returns its native handle (0: let the model make one).
    virtual hostapi::WindowHandle DrawingWindowOpened(HostWindow& window) = 0;
    // An anchored pane was added to `pane.Owner()`; returns the handle of its
    // client area, where an add-in puts its widget (0: let the model make one).
    virtual hostapi::WindowHandle PaneAdded(HostWindow& pane) = 0;
    virtual void CaptionChanged(HostWindow& /*window*/) {}
    virtual void WindowStateChanged(HostWindow& /*window*/) {}
    virtual void WindowRectChanged(HostWindow& /*window*/) {}
    // The selection of a drawing window changed.
    virtual void SelectionChanged(HostWindow& /*window*/) {}
    // The window is gone from the model (after BeforeWindowClosed).
    virtual void WindowClosed(HostWindow& /*window*/) {}
    // The window's document was read again from its file: its Drawing is a
    // new one (the old one is destroyed when this returns).
    virtual void DocumentReloaded(HostWindow& /*window*/) {}
    // The drawing window was asked to show another page (PageIndex is the new one).
    virtual void PageShown(HostWindow& /*window*/) {}
    // The drawing window was asked to bring a shape of its page into view.
    virtual void ShapeShown(HostWindow& /*window*/, ShapeNode& /*shape*/) {}
    // The drawing window's shape overlays were set or cleared.
    virtual void OverlaysChanged(HostWindow& /*window*/) {}
    // Commands were added to or removed from the drawing window's View menu,
    // or their check changed.
    virtual void ViewCommandsChanged(HostWindow& /*window*/) {}
};

}  // namespace host
