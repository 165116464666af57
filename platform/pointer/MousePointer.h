#pragma once

// The global mouse pointer: a pointer shape by its number (0 the window
// system's default, 11 the hourglass) that applies to every window of the
// program until it is set again.

#include <vector>

#include "platform/PlatformExport.h"

namespace platform {

inline constexpr int vbDefault = 0;
inline constexpr int vbArrow = 1;
inline constexpr int vbCrosshair = 2;
inline constexpr int vbIbeam = 3;
inline constexpr int vbSizePointer = 5;
inline constexpr int vbSizeNESW = 6;
inline constexpr int vbSizeNS = 7;
inline constexpr int vbSizeNWSE = 8;
inline constexpr int vbSizeWE = 9;
inline constexpr int vbUpArrow = 10;
inline constexpr int vbHourglass = 11;
inline constexpr int vbNoDrop = 12;
inline constexpr int vbArrowHourglass = 13;
inline constexpr int vbArrowQuestion = 14;
inline constexpr int vbSizeAll = 15;

class JOTLET_PLATFORM_API IMousePointerService {
  public:
    virtual ~IMousePointerService() = default;
    // Sets the pointer; a number with no shape of its own shows the default.
    // Setting the same pointer twice is the same as setting it once.
    virtual void SetMousePointer(int pointer) = 0;
    // The number last set (0 at first).
    virtual int MousePointer() const = 0;
};

// Shows the pointer as the application's override cursor, holding at most one
// override of its own, so that the default restores the cursor fully. Does
// nothing without a QGuiApplication.
class JOTLET_PLATFORM_API QtMousePointerService : public IMousePointerService {
  public:
    ~QtMousePointerService() override;
    void SetMousePointer(int pointer) override;
    int MousePointer() const override { return m_pointer; }

  private:
    int m_pointer = vbDefault;
    bool m_overriding = false;
};

// Records every pointer set, in order.
class JOTLET_PLATFORM_API ScriptedMousePointerService : public IMousePointerService {
  public:
    void SetMousePointer(int pointer) override {
        m_pointer = pointer;
        m_log.push_back(pointer);
    }
    int MousePointer() const override { return m_pointer; }
    const std::vector<int>& Log() const { return m_log; }

  private:
    int m_pointer = vbDefault;
    std::vector<int> m_log;
};

// The current service: the Qt one unless an override is alive.
JOTLET_PLATFORM_API IMousePointerService& MousePointer();

// Installs `service` for its lifetime; `service` must outlive it.
class JOTLET_PLATFORM_API ScopedMousePointerOverride {
  public:
    explicit ScopedMousePointerOverride(IMousePointerService& service);
    ~ScopedMousePointerOverride();
    ScopedMousePointerOverride(const ScopedMousePointerOverride&) = delete;
    ScopedMousePointerOverride& operator=(const ScopedMousePointerOverride&) = delete;

  private:
    IMousePointerService* m_previous;
};

}  // namespace platform
