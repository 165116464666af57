// A collection of windows as add-ins get it (see HostWindows.h).

#include "host/core/HostWindows.h"

#include <string>

#include "host/core/HostApplication.h"
#include "host/core/HostWindow.h"
#include "host/core/WindowPresenter.h"

namespace host {

using base::RuntimeError;
namespace HostError = hostapi::HostError;

// With an owner the collection is that window's panes, without one the application's drawing
// windows. The owner must still be open.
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
        // Indexes start at 1: with two panes, 1 and 2 are valid while 0 and 3 throw.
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
    // An owner that has an owner is itself a pane, and panes cannot hold panes.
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
    // Set directly rather than through SetWindowRect, which would report a rectangle to the
    // presenter before PaneAdded has introduced the pane.
    pane->m_rect[0] = 0;
    pane->m_rect[1] = 0;
    pane->m_rect[2] = 300;
    pane->m_rect[3] = 250;
    // Listed before the presenter is called, so that Panes() already includes it during PaneAdded.
    m_owner->m_panes.push_back(pane);
    hostapi::WindowHandle handle = 0;
    if (WindowPresenter* p = m_app->Presenter()) {
        handle = p->PaneAdded(*pane);
    }
    // The handle is 0 when there is no presenter or it gave none; the application then supplies
    // one.
    pane->m_handle = handle ? handle : m_app->NewHandle();
    return pane;
}

}  // namespace host
