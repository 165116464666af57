#pragma once

// Showing a dialog modally: the call returns when the dialog is closed, with
// its result (QDialog::Accepted or Rejected). Modal dialogs of the add-in
// (options, find and replace, about) are shown through this, so that tests
// can act on them without a nested event loop.

#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "platform/PlatformExport.h"

class QDialog;

namespace platform {

class JOTLET_PLATFORM_API IModalShowService {
  public:
    virtual ~IModalShowService() = default;
    virtual int ShowModal(QDialog& dialog) = 0;
};

// QDialog::exec.
class JOTLET_PLATFORM_API QtModalShowService : public IModalShowService {
  public:
    int ShowModal(QDialog& dialog) override;
};

// Shows the dialog (not modally), runs the next queued script on it (a test
// clicks buttons, types, presses keys there) and returns the dialog's result;
// a dialog the script left open is rejected. Logs the window title of every
// dialog shown. Showing with no script queued throws std::logic_error.
class JOTLET_PLATFORM_API ScriptedModalShowService : public IModalShowService {
  public:
    using Script = std::function<void(QDialog&)>;

    void QueueScript(Script script) { m_scripts.push_back(std::move(script)); }
    const std::vector<QString>& Shown() const { return m_shown; }
    std::size_t PendingScripts() const { return m_scripts.size(); }

    int ShowModal(QDialog& dialog) override;

  private:
    std::deque<Script> m_scripts;
    std::vector<QString> m_shown;
};

// The current service: the Qt one unless an override is alive.
JOTLET_PLATFORM_API IModalShowService& ModalShow();

// Installs `service` for its lifetime; `service` must outlive it.
class JOTLET_PLATFORM_API ScopedModalShowOverride {
  public:
    explicit ScopedModalShowOverride(IModalShowService& service);
    ~ScopedModalShowOverride();
    ScopedModalShowOverride(const ScopedModalShowOverride&) = delete;
    ScopedModalShowOverride& operator=(const ScopedModalShowOverride&) = delete;

  private:
    IModalShowService* m_previous;
};

}  // namespace platform
