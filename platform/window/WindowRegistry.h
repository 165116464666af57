#pragma once

// Native-window handles for Qt widgets: the substitute for the window
// functions an add-in uses to put its own window into a host pane
// (SetWindowLongA with the style index, SetParent, UpdateWindow).
//
// A handle is a small number handed out once per widget; it stays valid while
// the widget lives and is never reused for another widget, so a stale handle
// finds nothing instead of a stranger's window. 0 means no window. The table
// is process-wide (kept on the application object), so an add-in library
// with its own copy of this code shares it with the host.

#include <QPointer>
#include <QWidget>

#include <cstdint>

#include "platform/PlatformExport.h"

namespace platform {

using WindowHandle = std::intptr_t;

inline constexpr std::int32_t kWindowStyleIndex = -16;          // GWL_STYLE
inline constexpr std::uint32_t kWindowStyleChild = 0x40000000;  // WS_CHILD

// The handle of `widget`, handing one out on first use; 0 for nullptr.
JOTLET_PLATFORM_API WindowHandle HandleOf(QWidget* widget);

// The widget of a handle; nullptr when unknown or when the widget is gone.
JOTLET_PLATFORM_API QWidget* WidgetOf(WindowHandle handle);

// Makes `child` a child window of `parent`'s client area, filling it and
// following its size (the client area's layout holds it). Returns false, and
// changes nothing, when either handle is unknown or `parent` is `child` or
// one of its descendants.
JOTLET_PLATFORM_API bool SetParent(WindowHandle child, WindowHandle parent);

// Sets the window style: kWindowStyleChild makes a top-level widget a plain
// child widget (no frame, no own taskbar entry). Returns the previous style;
// 0 for an unknown handle.
JOTLET_PLATFORM_API std::uint32_t SetWindowStyle(WindowHandle handle, std::uint32_t style);

// Repaints the window at once; does nothing for an unknown handle.
JOTLET_PLATFORM_API void UpdateWindow(WindowHandle handle);

}  // namespace platform
