#pragma once

// The host's own settings (recent files, the add-ons folder), in a file of its
// own beside the add-ins' settings.

#include <QSettings>

#include <memory>

namespace hostui {

// The environment variable that names another file for the host's settings.
inline constexpr char kHostSettingsVariable[] = "JOTLET_HOST_SETTINGS_FILE";

// The file the host's settings are kept in: the one $JOTLET_HOST_SETTINGS_FILE
// names, otherwise jotlet-host.ini in the settings folder.
QString HostSettingsFilePath();

// The host's settings, read and written as an INI file. The first time the
// default file is used, the settings an earlier version kept elsewhere are
// taken over.
std::unique_ptr<QSettings> HostSettings();

}  // namespace hostui
