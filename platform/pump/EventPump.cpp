#include "platform/pump/EventPump.h"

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
