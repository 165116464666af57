#pragma once

// The desktop's shared list of recently used files: the desktop-bookmark file
// ($XDG_DATA_HOME/recently-used.xbel) the desktop's file choosers and
// launchers read. Opening a drawing adds or refreshes its bookmark there; the
// other programs' bookmarks are kept as they are.

#include <QString>

namespace hostui {

// Where the shared list lives: $XDG_DATA_HOME/recently-used.xbel, or
// ~/.local/share/recently-used.xbel when XDG_DATA_HOME is unset or relative.
QString DesktopRecentListPath();

// Records `path` (a local file) as just used by this program: a new bookmark,
// or the existing one's visit time and this program's use count refreshed.
// The file is replaced whole (written beside it, then renamed). Returns false,
// with the file left as it was, when it cannot be read, is not a well-formed
// bookmark file, or cannot be written.
bool RecordInDesktopRecentList(const QString& path);

}  // namespace hostui
