#include "platform/window/WindowRegistry.h"

#include <QLayout>
#include <QVBoxLayout>

#include <unordered_map>

namespace platform {
namespace {

const char* const kHandleProperty = "jotletWindowHandle";
const char* const kStyleProperty = "jotletWindowStyle";

struct Registry {
    std::unordered_map<WindowHandle, QPointer<QWidget>> widgets;
    WindowHandle next = 0x10004;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

WindowHandle HandleOf(QWidget* widget) {
    if (widget == nullptr) {
        return 0;
    }
    const QVariant known = widget->property(kHandleProperty);
    if (known.isValid()) {
        return static_cast<WindowHandle>(known.toLongLong());
    }
    Registry& r = TheRegistry();
    const WindowHandle handle = r.next;
    r.next += 4;
    r.widgets.emplace(handle, QPointer<QWidget>(widget));
    widget->setProperty(kHandleProperty, QVariant::fromValue<qlonglong>(handle));
    QObject::connect(widget, &QObject::destroyed,
                     [handle] { TheRegistry().widgets.erase(handle); });
    return handle;
}

QWidget* WidgetOf(WindowHandle handle) {
    Registry& r = TheRegistry();
    auto it = r.widgets.find(handle);
    return it == r.widgets.end() ? nullptr : it->second.data();
}

bool SetParent(WindowHandle child, WindowHandle parent) {
    QWidget* c = WidgetOf(child);
    QWidget* p = WidgetOf(parent);
    if (c == nullptr || p == nullptr || c == p || c->isAncestorOf(p)) {
        return false;
    }
    QLayout* layout = p->layout();
    if (layout == nullptr) {
        layout = new QVBoxLayout(p);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    const bool wasVisible = c->isVisible();
    c->setParent(p, Qt::Widget);
    layout->addWidget(c);
    if (wasVisible) {
        c->show();
    }
    return true;
}

std::uint32_t SetWindowStyle(WindowHandle handle, std::uint32_t style) {
    QWidget* w = WidgetOf(handle);
    if (w == nullptr) {
        return 0;
    }
    const std::uint32_t old = w->property(kStyleProperty).isValid()
                                  ? w->property(kStyleProperty).toUInt()
                                  : (w->isWindow() ? 0u : kWindowStyleChild);
    w->setProperty(kStyleProperty, style);
    if ((style & kWindowStyleChild) != 0 && w->isWindow()) {
        const bool wasVisible = w->isVisible();
        w->setWindowFlags(Qt::Widget);
        if (wasVisible) {
            w->show();
        }
    }
    return old;
}

void UpdateWindow(WindowHandle handle) {
    if (QWidget* w = WidgetOf(handle)) {
        w->repaint();
    }
}

}  // namespace platform
