#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace resources {

// Bitmap resource `id` (101 to 151), a new copy at every call, 16 x 16 except
// 101, the about box's splash (240 x 180). 103 to 108 are the note digits on
// teal, 106 to 108 with an asterisk. An unknown id gives a null pixmap. Needs a
// QGuiApplication.
QPixmap LoadResPicture(int id);

// Icon resource by name ("IDI_ICON1"), in the sizes a desktop uses (16, 24,
// 32, 48, 64, 128 and 256 pixels). An unknown or null name gives a null icon.
QIcon LoadResIcon(const char* name);

// Cursor resource `id` (1, a pointing hand with its hot spot at the finger
// tip). An unknown id gives the arrow cursor.
QCursor LoadResCursor(int id);

}  // namespace resources
