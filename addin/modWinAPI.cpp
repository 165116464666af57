#include "addin/modWinAPI.h"

#include "platform/keyboard/Keyboard.h"
#include "support/modErrorHandling.h"

namespace modWinAPI {

std::int32_t GetKeyState() {
    std::int32_t mask = 0;
    try {
        if (IsThisKeyDown(VK_SHIFT))
            mask += 1;
        if (IsThisKeyDown(VK_CONTROL))
            mask += 2;
        if (IsThisKeyDown(VK_MENU))
            mask += 4;
    } catch (const base::RuntimeError& e) {
        modErrorHandling::ReportError("modWinAPI", "GetKeyState", e);
    }
    return mask;
}

bool IsThisKeyDown(int virtualKey) {
    try {
        return (static_cast<std::uint16_t>(platform::GetAsyncKeyState(virtualKey)) & 0x8000u) != 0;
    } catch (const base::RuntimeError& e) {
        modErrorHandling::ReportError("modWinAPI", "IsThisKeyDown", e);
    }
    return false;
}

}  // namespace modWinAPI
