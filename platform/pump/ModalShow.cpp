/*
 * Shows modal dialogs through a replaceable service: the override installed last, or a Qt one
 * built on first use. Each override saves the pointer it replaces and puts it back when destroyed,
 * so nested overrides must end in reverse order.
 */
#include "platform/pump/ModalShow.h"

#include <QDialog>
#include <stdexcept>

namespace platform {

namespace {
IModalShowService* g_modalShowOverride = nullptr;
}  // namespace

int QtModalShowService::ShowModal(QDialog& dialog) {
    return dialog.exec();
}

int ScriptedModalShowService::ShowModal(QDialog& dialog) {
    m_shown.push_back(dialog.windowTitle());
    if (m_scripts.empty())
        throw std::logic_error("modal dialog shown with no script queued");
    // Taken off the queue before it runs, so a script that shows another dialog gets the next one.
    Script script = std::move(m_scripts.front());
    m_scripts.pop_front();
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    script(dialog);
    if (dialog.isVisible())
        dialog.reject();
    return dialog.result();
}

IModalShowService& ModalShow() {
    if (g_modalShowOverride)
        return *g_modalShowOverride;
    static QtModalShowService service;
    return service;
}

ScopedModalShowOverride::ScopedModalShowOverride(IModalShowService& service)
    : m_previous(g_modalShowOverride) {
    g_modalShowOverride = &service;
}

ScopedModalShowOverride::~ScopedModalShowOverride() {
    g_modalShowOverride = m_previous;
}

}  // namespace platform
