/*
 * Builds the paths of settings files; a non-empty environment variable replaces the whole path,
 * folder included, and is returned just as it was set.
 */
#include "platform/settings/SettingsFiles.h"

#include <QStandardPaths>

namespace platform {

QString SettingsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/jotlet");
}

QString SettingsFilePath(const char* variable, const char* fileName) {
    const QString overridden = qEnvironmentVariable(variable);
    if (!overridden.isEmpty()) {
        return overridden;
    }
    return SettingsFolder() + u'/' + QString::fromUtf8(fileName);
}

}  // namespace platform
