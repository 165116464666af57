#include "platform/pump/EventPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>

namespace platform {

namespace {
IEventPumpService* g_eventPumpOverride = nullptr;
}  // namespace

void QtEventPumpService::ProcessPendingMessages() {
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
    // Input held back here must not wait for some later event to wake the
    // loop: wake it now, so it is handled as soon as the caller returns.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

IEventPumpService& EventPump() {
    if (g_eventPumpOverride)
        return *g_eventPumpOverride;
    static QtEventPumpService service;
    return service;
}

ScopedEventPumpOverride::ScopedEventPumpOverride(IEventPumpService& service)
    : m_previous(g_eventPumpOverride) {
    g_eventPumpOverride = &service;
}

ScopedEventPumpOverride::~ScopedEventPumpOverride() {
    g_eventPumpOverride = m_previous;
}

}  // namespace platform
