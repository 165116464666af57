#pragma once

#include <cstdint>

namespace modWinAPI {

inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;

// Sum of 1 (Shift), 2 (Ctrl) and 4 (Alt) for the keys down now.
std::int32_t GetKeyState();
// True when the key with this virtual-key code is down now.
bool IsThisKeyDown(int virtualKey);

}  // namespace modWinAPI
