#pragma once

#include <memory>

#include "hostapi/HostApi.h"
#include "hostapi/HostRef.h"

namespace jotlet {

class Application;

// Receives the events of the tracked document's drawing window.
class Window : public hostapi::WindowEvents {
  public:
    Window() = default;
    // Releases the window, then the controller.
    ~Window() override;

    void Initialize(Application* oJotletApp, const std::shared_ptr<hostapi::IDocument>& ovDocument);

    void BeforeWindowSelDelete(hostapi::IWindow& window) override;
    void SelectionChanged(hostapi::IWindow& window) override;

  private:
    Application* m_app = nullptr;
    hostapi::HostRef<hostapi::IWindow> m_ovWindow{this};
};

}  // namespace jotlet
