/*
 * Polls Shift, Ctrl and Alt one by one and packs the answers into a bit mask.
 */
#include "addin/modWinAPI.h"

#include "platform/keyboard/Keyboard.h"
#include "support/modErrorHandling.h"

namespace modWinAPI {

std::int32_t GetKeyState() {
    std::int32_t mask = 0;
    modErrorHandling::Trapped("modWinAPI", "GetKeyState", [&] {
        // Shift and Alt held together give 1 + 4 = 5.
        if (IsThisKeyDown(VK_SHIFT))
            mask += 1;
        if (IsThisKeyDown(VK_CONTROL))
            mask += 2;
        if (IsThisKeyDown(VK_MENU))
            mask += 4;
    });
    return mask;
}

bool IsThisKeyDown(int virtualKey) {
    bool down = false;
    modErrorHandling::Trapped("modWinAPI", "IsThisKeyDown", [&] {
        // Only the top bit says the key is down now.
        down = (static_cast<std::uint16_t>(platform::GetAsyncKeyState(virtualKey)) & 0x8000u) != 0;
    });
    return down;
}

}  // namespace modWinAPI
