/*
 * Answers whether a key is held or a lock is on, asking Qt for the modifiers and the X server for
 * the lock indicators. Callers go through Keyboard(), which returns the innermost live override or
 * else one shared Qt service.
 */
#include "platform/keyboard/Keyboard.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>

namespace platform {

namespace {
IKeyboardService* g_keyboardOverride = nullptr;
}  // namespace

// Qt reports modifiers without their side, so VK_LSHIFT also reads as down while only the right
// Shift key is held.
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

bool QtKeyboardService::IsKeyToggled(int virtualKey) {
    const char* indicator = virtualKey == VK_CAPITAL   ? "Caps Lock"
                            : virtualKey == VK_NUMLOCK ? "Num Lock"
                                                       : nullptr;
    if (!indicator || !qGuiApp) {
        return false;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) {
        return false;
    }
    Bool on = False;
    // With True the atom is looked up but not created; if no client ever interned the name, the
    // result is None and the lock reads as off.
    const Atom name = XInternAtom(display, indicator, True);
    if (name == None || !XkbGetNamedIndicator(display, name, nullptr, &on, nullptr, nullptr)) {
        return false;
    }
    return on == True;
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

// Overrides nest, and each restores the one it replaced, so they must end in reverse order of
// their creation.
ScopedKeyboardOverride::~ScopedKeyboardOverride() {
    g_keyboardOverride = m_previous;
}

}  // namespace platform
