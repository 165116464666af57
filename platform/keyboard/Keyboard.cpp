#include "platform/keyboard/Keyboard.h"

#include <QGuiApplication>

namespace platform {

namespace {
IKeyboardService* g_keyboardOverride = nullptr;
}  // namespace

bool QtKeyboardService::IsKeyDown(int virtualKey) {
    Qt::KeyboardModifier modifier;
    switch (virtualKey) {
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT:
            modifier = Qt::ShiftModifier;
            break;
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL:
            modifier = Qt::ControlModifier;
            break;
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU:
            modifier = Qt::AltModifier;
            break;
        case VK_LWIN:
        case VK_RWIN:
            modifier = Qt::MetaModifier;
            break;
        default:
            return false;
    }
    if (!qGuiApp)
        return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(modifier);
}

IKeyboardService& Keyboard() {
    if (g_keyboardOverride)
        return *g_keyboardOverride;
    static QtKeyboardService service;
    return service;
}

ScopedKeyboardOverride::ScopedKeyboardOverride(IKeyboardService& service)
    : m_previous(g_keyboardOverride) {
    g_keyboardOverride = &service;
}

ScopedKeyboardOverride::~ScopedKeyboardOverride() {
    g_keyboardOverride = m_previous;
}

}  // namespace platform
