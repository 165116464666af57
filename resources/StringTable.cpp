#include "resources/StringTable.h"

#include <QByteArray>
#include <QUrl>
#include <QtGlobal>
#include <string_view>

namespace resources {

namespace {

QString FromUtf8(std::u8string_view text) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text.data()),
                             static_cast<qsizetype>(text.size()));
}

// True for "host" or "host/path" (optionally with a port): what the about box
// puts after "http://". Anything with a scheme, user info, blanks or control
// characters is refused, so a setting cannot turn a link into something else.
bool IsWebAddressSetting(const QString& value) {
    if (value.isEmpty() || value.contains(QStringLiteral("://")) || value.contains(u'@') ||
        value.contains(u'\\')) {
        return false;
    }
    for (const QChar c : value) {
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            return false;
        }
    }
    const QUrl url(QStringLiteral("http://") + value, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && url.scheme() == QStringLiteral("http");
}

QString WebAddress(const char* variable, std::u8string_view fallback) {
    const QString value = qEnvironmentVariable(variable).trimmed();
    return IsWebAddressSetting(value) ? value : FromUtf8(fallback);
}

}  // namespace

QString LoadResString(int id) {
    if (id == kConsultingLinkId) {
        return WebAddress(kConsultingAddressVariable, kDefaultConsultingAddress);
    }
    if (id == kToolsLinkId) {
        return WebAddress(kToolsAddressVariable, kDefaultToolsAddress);
    }
    return FromUtf8(StringText(id));
}

}  // namespace resources
