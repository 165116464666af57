#pragma once

// The state of the keyboard at the moment of the call, by Windows virtual-key
// code, standing in for GetAsyncKeyState and for the toggle bit of
// GetKeyState (Caps Lock and Num Lock).

#include <cstdint>
#include <set>
#include <vector>

#include "platform/PlatformExport.h"

namespace platform {

inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CAPITAL = 0x14;  // Caps Lock
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;  // Alt
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;

class JOTLET_PLATFORM_API IKeyboardService {
  public:
    virtual ~IKeyboardService() = default;
    // True when the key is held down now.
    virtual bool IsKeyDown(int virtualKey) = 0;
    // True when the lock key (VK_CAPITAL, VK_NUMLOCK) is on now; false for
    // other keys and when the window system does not say.
    virtual bool IsKeyToggled(int virtualKey) = 0;
};

// The modifier keys from the window system (QGuiApplication's query of the
// keyboard modifiers): Shift, Ctrl, Alt and the Windows keys, the left and
// right codes alike. Other keys, or no QGuiApplication, read as up. The lock
// keys read the X server's keyboard indicators (XKB's "Caps Lock" and
// "Num Lock"); without an X display (offscreen, Wayland) they read as off.
class JOTLET_PLATFORM_API QtKeyboardService : public IKeyboardService {
  public:
    bool IsKeyDown(int virtualKey) override;
    bool IsKeyToggled(int virtualKey) override;
};

// Keys are down when a test says so; every query is logged.
class JOTLET_PLATFORM_API ScriptedKeyboardService : public IKeyboardService {
  public:
    bool IsKeyDown(int virtualKey) override {
        m_queries.push_back(virtualKey);
        return m_down.count(virtualKey) > 0;
    }
    void SetKeyDown(int virtualKey, bool down = true) {
        if (down) {
            m_down.insert(virtualKey);
        } else {
            m_down.erase(virtualKey);
        }
    }
    void ReleaseAll() { m_down.clear(); }
    bool IsKeyToggled(int virtualKey) override { return m_toggled.count(virtualKey) > 0; }
    void SetKeyToggled(int virtualKey, bool on = true) {
        if (on) {
            m_toggled.insert(virtualKey);
        } else {
            m_toggled.erase(virtualKey);
        }
    }
    const std::vector<int>& Queries() const { return m_queries; }

  private:
    std::set<int> m_down;
    std::set<int> m_toggled;
    std::vector<int> m_queries;
};

// The current service: the Qt one unless an override is alive.
JOTLET_PLATFORM_API IKeyboardService& Keyboard();

// GetAsyncKeyState's 16-bit answer: the most significant bit is set when the
// key is down now; the other bits are 0.
inline std::int16_t GetAsyncKeyState(int virtualKey) {
    return Keyboard().IsKeyDown(virtualKey) ? static_cast<std::int16_t>(-0x8000) : std::int16_t{0};
}

// Installs `service` for its lifetime; `service` must outlive it.
class JOTLET_PLATFORM_API ScopedKeyboardOverride {
  public:
    explicit ScopedKeyboardOverride(IKeyboardService& service);
    ~ScopedKeyboardOverride();
    ScopedKeyboardOverride(const ScopedKeyboardOverride&) = delete;
    ScopedKeyboardOverride& operator=(const ScopedKeyboardOverride&) = delete;

  private:
    IKeyboardService* m_previous;
};

}  // namespace platform
