#include "host/ui/HostSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/settings/SettingsFiles.h"

namespace hostui {

namespace {

// Earlier versions kept the host's settings in Qt's own place for the
// organisation "Jotlet"; the file has the same INI form.
void TakeOverEarlierSettings(const QString& file) {
    if (QFileInfo::exists(file)) {
        return;
    }
    const QString earlier = QSettings(QSettings::NativeFormat, QSettings::UserScope,
                                      QStringLiteral("Jotlet"), QStringLiteral("jotlet-host"))
                                .fileName();
    if (QFileInfo::exists(earlier) && QDir().mkpath(QFileInfo(file).absolutePath())) {
        QFile::copy(earlier, file);
    }
}

}  // namespace

QString HostSettingsFilePath() {
    return platform::SettingsFilePath(kHostSettingsVariable, "jotlet-host.ini");
}

std::unique_ptr<QSettings> HostSettings() {
    const QString file = HostSettingsFilePath();
    if (qEnvironmentVariableIsEmpty(kHostSettingsVariable)) {
        TakeOverEarlierSettings(file);
    }
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

}  // namespace hostui
