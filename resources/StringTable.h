#pragma once

#include <QString>

namespace resources {

// The text of string-table entry `id` (language 1033), read at the moment of
// use. An unknown id gives an empty string.
QString LoadResString(int id);

}  // namespace resources
