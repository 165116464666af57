/*
 * Keeps one global mouse pointer by mapping its number to a Qt cursor shape and showing that as
 * the application's override cursor. Qt keeps override cursors on a stack, and m_overriding tells
 * whether one entry there belongs to this service. MousePointer() returns the service installed by
 * the innermost override, or a Qt one created on first use.
 */
#include "platform/pointer/MousePointer.h"

#include <QCursor>
#include <QGuiApplication>
#include <optional>

namespace platform {

namespace {

IMousePointerService* g_mousePointerOverride = nullptr;

// Empty for vbDefault and for numbers without a shape, such as 4; SetMousePointer then removes its
// override.
std::optional<Qt::CursorShape> ShapeOf(int pointer) {
    switch (pointer) {
        case vbArrow:
            return Qt::ArrowCursor;
        case vbCrosshair:
            return Qt::CrossCursor;
        case vbIbeam:
            return Qt::IBeamCursor;
        case vbSizePointer:
        case vbSizeAll:
            return Qt::SizeAllCursor;
        case vbSizeNESW:
            return Qt::SizeBDiagCursor;
        case vbSizeNS:
            return Qt::SizeVerCursor;
        case vbSizeNWSE:
            return Qt::SizeFDiagCursor;
        case vbSizeWE:
            return Qt::SizeHorCursor;
        case vbUpArrow:
            return Qt::UpArrowCursor;
        case vbHourglass:
            return Qt::WaitCursor;
        case vbNoDrop:
            return Qt::ForbiddenCursor;
        case vbArrowHourglass:
            return Qt::BusyCursor;
        case vbArrowQuestion:
            return Qt::WhatsThisCursor;
        default:
            return std::nullopt;
    }
}

}  // namespace

// qGuiApp is checked because the service in MousePointer() is static and can outlive the
// application object.
QtMousePointerService::~QtMousePointerService() {
    if (m_overriding && qGuiApp)
        QGuiApplication::restoreOverrideCursor();
}

void QtMousePointerService::SetMousePointer(int pointer) {
    // Stored before the checks, so MousePointer() reports the number even when no cursor can be
    // shown.
    m_pointer = pointer;
    if (!qGuiApp) {
        m_overriding = false;
        return;
    }
    const auto shape = ShapeOf(pointer);
    if (!shape) {
        if (m_overriding)
            QGuiApplication::restoreOverrideCursor();
        m_overriding = false;
        return;
    }
    if (m_overriding) {
        // Replaces the top entry. Another setOverrideCursor would push a second one, and a single
        // restore would no longer bring back the default.
        QGuiApplication::changeOverrideCursor(QCursor(*shape));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(*shape));
        m_overriding = true;
    }
}

IMousePointerService& MousePointer() {
    if (g_mousePointerOverride)
        return *g_mousePointerOverride;
    static QtMousePointerService service;
    return service;
}

ScopedMousePointerOverride::ScopedMousePointerOverride(IMousePointerService& service)
    : m_previous(g_mousePointerOverride) {
    g_mousePointerOverride = &service;
}

ScopedMousePointerOverride::~ScopedMousePointerOverride() {
    // Nested overrides must end in reverse order, or a pointer to an ended service could be put
    // back.
    g_mousePointerOverride = m_previous;
}

}  // namespace platform
