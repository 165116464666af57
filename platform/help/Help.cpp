/*
 * Routes help requests to the installed override, or else to a Qt service built on first use. That
 * service maps absolute file paths to guarded window pointers, so a closed window reads as null
 * and the next request for its file builds another. Overrides save and replace one global pointer,
 * so nested ones must end in reverse order of creation.
 */
#include "platform/help/Help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/help/HelpWindow.h"

namespace platform {
namespace {

IHelpService* g_helpOverride = nullptr;

}  // namespace

QtHelpService::~QtHelpService() {
    // Windows left open die with the service, unless the application (and with
    // it every widget) is already gone.
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    // Entries of windows already closed hold null, which delete ignores.
    for (auto& [path, window] : m_windows) {
        delete window.data();
    }
}

QWidget* QtHelpService::DisplayTopic(const QString& chmPath, const QString& topic) {
    // With /docs as current directory, "a.chm" and "/docs/a.chm" give the same key.
    const QString key = QFileInfo(chmPath).absoluteFilePath();
    QPointer<HelpWindow>& window = m_windows[key];
    if (window.isNull()) {
        auto fresh = std::make_unique<HelpWindow>();
        fresh->setAttribute(Qt::WA_DeleteOnClose);
        QString error;
        if (!fresh->OpenFile(chmPath, &error)) {
            // The lookup inserted a null entry; erasing it leaves `window` dangling, so this
            // branch must return without using it.
            m_windows.erase(key);
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Help"),
                                        QStringLiteral("Cannot open the help file \"%1\".\n\n%2")
                                            .arg(QDir::toNativeSeparators(key), error),
                                        QMessageBox::Ok);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
            box->show();
            return nullptr;
        }
        // Until this release, the unique_ptr frees the window on failure.
        window = fresh.release();
    }
    window->ShowTopic(topic);
    window->show();
    window->raise();
    window->activateWindow();
    return window.data();
}

QWidget* ScriptedHelpService::DisplayTopic(const QString& chmPath, const QString& topic) {
    requests.push_back({chmPath, topic});
    return nullptr;
}

IHelpService& Help() {
    if (g_helpOverride != nullptr) {
        return *g_helpOverride;
    }
    static QtHelpService qtService;
    return qtService;
}

ScopedHelpOverride::ScopedHelpOverride(IHelpService& service) : m_previous(g_helpOverride) {
    g_helpOverride = &service;
}

ScopedHelpOverride::~ScopedHelpOverride() {
    g_helpOverride = m_previous;
}

}  // namespace platform
