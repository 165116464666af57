#pragma once

// Where the programs keep their settings: each its own file, all in one
// folder. Tests name other files through each file's own environment
// variable.

#include <QString>

#include "platform/PlatformExport.h"

namespace platform {

// "jotlet" in the user's configuration folder ($XDG_CONFIG_HOME, by default
// ~/.config).
JOTLET_PLATFORM_API QString SettingsFolder();

// The file the environment variable `variable` names when it is set and not
// empty, otherwise `fileName` in SettingsFolder().
JOTLET_PLATFORM_API QString SettingsFilePath(const char* variable, const char* fileName);

}  // namespace platform
