#pragma once

// "Let the window system process pending messages": long work (a refresh, a
// save) calls this so that status texts and other pending paints show.

#include <functional>

#include "platform/PlatformExport.h"

namespace platform {

class JOTLET_PLATFORM_API IEventPumpService {
  public:
    virtual ~IEventPumpService() = default;
    // Handles the paint, timer and other posted work that is waiting, and
    // returns. User input (keys, mouse, window closing) and socket activity
    // wait for the event loop, so no user action runs inside the caller.
    virtual void ProcessPendingMessages() = 0;
};

// QCoreApplication::processEvents without user input and socket notifiers.
// Does nothing without a QCoreApplication.
class JOTLET_PLATFORM_API QtEventPumpService : public IEventPumpService {
  public:
    void ProcessPendingMessages() override;
};

// Counts the calls and runs an optional action at each, standing for the
// work that would be pending then.
class JOTLET_PLATFORM_API ScriptedEventPumpService : public IEventPumpService {
  public:
    void ProcessPendingMessages() override {
        ++m_calls;
        if (m_onPump)
            m_onPump();
    }
    int Calls() const { return m_calls; }
    void SetOnPump(std::function<void()> action) { m_onPump = std::move(action); }

  private:
    int m_calls = 0;
    std::function<void()> m_onPump;
};

// The current service: the Qt one unless an override is alive.
JOTLET_PLATFORM_API IEventPumpService& EventPump();

// Installs `service` for its lifetime; `service` must outlive it.
class JOTLET_PLATFORM_API ScopedEventPumpOverride {
  public:
    explicit ScopedEventPumpOverride(IEventPumpService& service);
    ~ScopedEventPumpOverride();
    ScopedEventPumpOverride(const ScopedEventPumpOverride&) = delete;
    ScopedEventPumpOverride& operator=(const ScopedEventPumpOverride&) = delete;

  private:
    IEventPumpService* m_previous;
};

}  // namespace platform
