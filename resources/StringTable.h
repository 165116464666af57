#pragma once

#include <QString>
#include <string_view>

#include "resources/StringText.h"

namespace resources {

// The text of string-table entry `id` (language 1033), read at the moment of
// use. An unknown id gives an empty string.
//
// Two entries are settings of the installation: 1801 and 1802, the web
// addresses of the about box, are read from the environment variables
// JOTLET_CONSULTING_ADDRESS and JOTLET_TOOLS_ADDRESS at every call. A value
// must be a host name with an optional port and path ("example.org/tools");
// an unset, empty or malformed value gives the default below.
QString LoadResString(int id);

inline constexpr const char* kConsultingAddressVariable = "JOTLET_CONSULTING_ADDRESS";
inline constexpr const char* kToolsAddressVariable = "JOTLET_TOOLS_ADDRESS";

}  // namespace resources
