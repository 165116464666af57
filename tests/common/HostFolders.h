#pragma once

// A test jotlet-host whose settings live in one folder: the host's own
// settings file and the add-in's registry file there, and the add-ons of the
// build tree (`addonsDir`) as the folder it loads add-ins from.

#include "host/ui/HostSettings.h"
#include "platform/registry/FileRegistry.h"
#include "platform/registry/Registry.h"

#include <QDir>
#include <QString>

namespace testcommon {

class HostFolders {
  public:
    HostFolders(const QString& folder, const char* addonsDir)
        : m_registryFile(QDir(folder).filePath(QStringLiteral("registry.ini"))),
          m_registry(m_registryFile) {
        qputenv("JOTLET_ADDONS_DIR", addonsDir);
        qputenv(hostui::kHostSettingsVariable,
                QDir(folder).filePath(QStringLiteral("host.ini")).toLocal8Bit());
    }
    HostFolders(const HostFolders&) = delete;
    HostFolders& operator=(const HostFolders&) = delete;

  private:
    platform::FileRegistry m_registryFile;
    platform::ScopedRegistryOverride m_registry;
};

}  // namespace testcommon
