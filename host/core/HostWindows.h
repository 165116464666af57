#pragma once

// A collection of windows as add-ins get it: the application's drawing
// windows, or the anchored panes of one drawing window, to which Add adds a
// new pane. Counted and looked up afresh at every call.

#include <cstdint>
#include <memory>
#include <utility>

#include "hostapi/HostApi.h"

namespace host {

class HostApplication;
class HostWindow;

class HostWindows final : public hostapi::IWindows {
  public:
    // owner null: the application's drawing windows.
    HostWindows(std::shared_ptr<HostApplication> app, std::shared_ptr<HostWindow> owner)
        : m_app(std::move(app)), m_owner(std::move(owner)) {}
    std::int16_t Count() override;
    std::shared_ptr<hostapi::IWindow> Item(std::int16_t index) override;
    std::shared_ptr<hostapi::IWindow> Add(std::int32_t type) override;

  private:
    std::shared_ptr<HostApplication> m_app;
    std::shared_ptr<HostWindow> m_owner;
};

}  // namespace host
