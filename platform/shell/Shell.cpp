#include "platform/shell/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QRegularExpression>

namespace platform {
namespace {

IShellService* g_shellOverride = nullptr;

bool IsWebScheme(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("ftp");
}

}  // namespace

QUrl ShellTargetUrl(const QString& target) {
    if (target.isEmpty() || target.contains(QChar(u'\0'))) {
        return {};
    }
    // A scheme of two or more characters before the first ':' makes the
    // target a URL (one letter would be a drive name); a file whose name holds
    // such a prefix is opened as "./name".
    static const QRegularExpression schemePrefix(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (!schemePrefix.match(target).hasMatch()) {
        return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
    }
    const QUrl url(target, QUrl::TolerantMode);
    if (!url.isValid()) {
        return {};
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto")) {
        return url.path().isEmpty() ? QUrl() : url;
    }
    if (IsWebScheme(scheme)) {
        return url.host().isEmpty() ? QUrl() : url;
    }
    // A file URL naming another host would reach a network share.
    if (scheme == QLatin1String("file") && url.isLocalFile() &&
        (url.host().isEmpty() || url.host() == QLatin1String("localhost"))) {
        return url;
    }
    return {};
}

bool QtShellService::Open(const QString& target) {
    const QUrl url = ShellTargetUrl(target);
    if (!url.isValid()) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool ScriptedShellService::Open(const QString& target) {
    opened.push_back(target);
    return result;
}

IShellService& Shell() {
    if (g_shellOverride != nullptr) {
        return *g_shellOverride;
    }
    static QtShellService qtService;
    return qtService;
}

ScopedShellOverride::ScopedShellOverride(IShellService& service) : m_previous(g_shellOverride) {
    g_shellOverride = &service;
}

ScopedShellOverride::~ScopedShellOverride() {
    g_shellOverride = m_previous;
}

}  // namespace platform
