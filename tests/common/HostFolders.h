#pragma once

// A test jotlet-host whose settings live in one folder: the host's own
// settings file and the add-in's registry file there, and the add-ons of the
// build tree (`addonsDir`) as the folder it loads add-ins from.

#include "host/ui/HostSettings.h"
#include "host/ui/HostUi.h"
#include "platform/registry/FileRegistry.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

#include <memory>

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

// The host's windows over `app` as a test drives them: a reported error
// fails the test, and a changed drawing closes without being saved.
inline std::unique_ptr<hostui::HostUi> TestHostUi(std::shared_ptr<host::HostApplication> app) {
    auto ui = std::make_unique<hostui::HostUi>(std::move(app));
    ui->SetErrorReporter([](const QString& title, const QString& text) {
        ADD_FAILURE() << title.toStdString() << ": " << text.toStdString();
    });
    ui->SetSaveQuestion([](host::HostDocument&) { return host::SaveAnswer::DontSave; });
    return ui;
}

}  // namespace testcommon
