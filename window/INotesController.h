#pragma once

// What the notes window needs of the add-in controller that shows it. The
// window knows the controller only through this interface, so the window's
// library does not depend on the controller's.

#include <QWidget>

#include <memory>

#include "hostapi/HostApi.h"
#include "settings/OptionSettings.h"

namespace window {

// The anchored pane the notes window is shown in.
class INotesPane {
  public:
    virtual ~INotesPane() = default;
    // Closes the pane; every failure is ignored.
    virtual void CloseWindow() = 0;
    // The pane's host window, or nullptr.
    virtual std::shared_ptr<hostapi::IWindow> AnchoredWindow() const = 0;
};

// The controller holds the storage format (as the options dialog's target)
// and the flags the window and the controller share.
class INotesController : public settings::IOptionsTarget {
  public:
    virtual std::shared_ptr<hostapi::IApplication> VisioApplication() const = 0;
    // True when the document's drawing window holds an anchored pane
    // captioned with the application title. Throws when the document has no
    // drawing window.
    virtual bool IsNotesWindowAlreadyOpen(const std::shared_ptr<hostapi::IDocument>& document) = 0;

    virtual bool DoWeNeedToSaveChanges() const = 0;
    virtual void SetDoWeNeedToSaveChanges(bool value) = 0;
    virtual void SetDoWeNeedToShutDown(bool value) = 0;

    // Shows `form` in a new anchored pane of the document's drawing window;
    // the pane's closing asks the save question and shuts the window down.
    // Failures are reported, and the pane returned may then hold no window.
    virtual std::unique_ptr<INotesPane> ShowFormAsFlyout(
        const std::shared_ptr<hostapi::IDocument>& ovDocument, QWidget* form) = 0;

    // Opens the Notes overview of the drawing window (or shows the one open).
    virtual void ShowNotesOverview() = 0;
};

}  // namespace window
