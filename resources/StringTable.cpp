#include "resources/StringTable.h"

// Filled with the whole table by the resources developer.
namespace resources {
QString LoadResString(int) { return {}; }
}  // namespace resources
