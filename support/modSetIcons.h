#pragma once

#include <QString>

#include <cstdint>

class QWidget;

// Giving a window the program's icon.
namespace modSetIcons {

// Gives `window` the icon resource `iconName` ("IDI_ICON1") in every size it
// has, the large and the small one alike. With `alsoSetOwner`, first gives it
// to the top-most window of `window`'s owner chain (the parent window of each
// top-level window in turn), when that is another window. Traps every failure
// (no window, an unknown icon) and reports it as modSetIcons.SetIcon; the
// windows set before the failure keep their icon.
void SetIcon(QWidget* window, const QString& iconName, bool alsoSetOwner);

// The same for a window handle of the window registry; an unknown or stale
// handle is reported like a missing window.
void SetIcon(std::intptr_t windowHandle, const QString& iconName, bool alsoSetOwner);

// The top-most owner of `window`: `window` itself when it has no owner, null
// for null.
QWidget* TopMostOwner(QWidget* window);

}  // namespace modSetIcons
