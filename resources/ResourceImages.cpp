#include "resources/ResourceImages.h"

// Drawn by the resources developer.
namespace resources {
QPixmap LoadResPicture(int) { return {}; }
QIcon LoadResIcon(const char*) { return {}; }
QCursor LoadResCursor(int) { return QCursor(Qt::ArrowCursor); }
}  // namespace resources
