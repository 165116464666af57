#pragma once

// A run of jotlet-host driven by a script (--screenshot, --exit-after-first-
// paint): nobody is there to answer, so every message box, error report and
// question of the host and its add-ins is written to standard error instead
// and answered as closing it would. Any report makes the run fail.

#include "platform/msgbox/MessageBoxService.h"

#include <memory>

namespace hostui {
class HostUi;
}

namespace hostapp {

class ScriptedRun final : public platform::IMessageBoxService {
  public:
    // Takes over `ui`'s reports and questions and the process's message boxes
    // for the lifetime of this object.
    explicit ScriptedRun(hostui::HostUi& ui);
    ~ScriptedRun() override;

    int Show(const QString& text, int style, const QString& title,
             platform::OwnerWindowHandle owner) override;

    // Writes one line "jotlet-host: TEXT" to standard error and marks the run failed.
    void Fail(const QString& text);
    bool Failed() const { return m_failed; }

  private:
    hostui::HostUi& m_ui;
    bool m_failed = false;
    std::unique_ptr<platform::ScopedMessageBoxOverride> m_boxes;
};

}  // namespace hostapp
