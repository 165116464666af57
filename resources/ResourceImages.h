#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace resources {

// Bitmap resource `id` (101 to 151), 16 x 16 unless stated. An unknown id
// gives a null pixmap.
QPixmap LoadResPicture(int id);

// Icon resource by name ("IDI_ICON1"), in the sizes a desktop uses. An
// unknown name gives a null icon.
QIcon LoadResIcon(const char* name);

// Cursor resource `id` (1). An unknown id gives the arrow cursor.
QCursor LoadResCursor(int id);

}  // namespace resources
