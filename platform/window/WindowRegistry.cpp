/*
 * Numbers widgets and turns the numbers back into widgets; reparenting, style changes and
 * repainting all start from that lookup. HandleOf writes the number as a property on the widget
 * and files the widget under it, in the table SharedTable finds or, when that returns null, in
 * LocalTable. WidgetOf chooses between the two by the same test. The destroyed signal takes the
 * entry out again, while the counter only moves up.
 */
#include "platform/window/WindowRegistry.h"

#include <QCoreApplication>
#include <QLayout>
#include <QVBoxLayout>

#include <unordered_map>

namespace platform {
namespace {

const char* const kHandleProperty = "jotletWindowHandle";
const char* const kStyleProperty = "jotletWindowStyle";
const char* const kRegistryName = "jotletWindowRegistry";
const char* const kNextProperty = "jotletNextHandle";

// The table lives on an object owned by the application object, not in a
// static of this library: an add-in library that carries its own copy of the
// platform code then sees the host's handles, and the host sees the add-in's.
QObject* SharedTable() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return nullptr;
    }
    QObject* table =
        app->findChild<QObject*>(QLatin1String(kRegistryName), Qt::FindDirectChildrenOnly);
    if (table == nullptr) {
        table = new QObject(app);
        table->setObjectName(QLatin1String(kRegistryName));
        table->setProperty(kNextProperty, QVariant::fromValue<qlonglong>(0x10004));
    }
    return table;
}

// Handles become dynamic property names on the table, 65540 as "h65540"; filing, reading and
// clearing an entry must all build the name here.
QByteArray KeyOf(WindowHandle handle) {
    return QByteArrayLiteral("h") + QByteArray::number(static_cast<qlonglong>(handle));
}

// Without an application object (headless code paths) the table is local.
std::unordered_map<WindowHandle, QPointer<QWidget>>& LocalTable() {
    static std::unordered_map<WindowHandle, QPointer<QWidget>> table;
    return table;
}
WindowHandle g_localNext = 0x10004;

}  // namespace

WindowHandle HandleOf(QWidget* widget) {
    if (widget == nullptr) {
        return 0;
    }
    const QVariant known = widget->property(kHandleProperty);
    if (known.isValid()) {
        return static_cast<WindowHandle>(known.toLongLong());
    }
    WindowHandle handle = 0;
    if (QObject* table = SharedTable()) {
        handle = static_cast<WindowHandle>(table->property(kNextProperty).toLongLong());
        // The counter moves on before the widget is filed, so the next widget gets a new number:
        // 65540 (0x10004) first, then 65544.
        table->setProperty(kNextProperty, QVariant::fromValue<qlonglong>(handle + 4));
        table->setProperty(KeyOf(handle).constData(), QVariant::fromValue<QObject*>(widget));
        QPointer<QObject> guard(table);
        QObject::connect(widget, &QObject::destroyed, table, [guard, handle] {
            if (guard) {
                // Setting an invalid QVariant removes a dynamic property, so a later WidgetOf
                // reads a null pointer for this handle.
                guard->setProperty(KeyOf(handle).constData(), QVariant());
            }
        });
    } else {
        handle = g_localNext;
        g_localNext += 4;
        LocalTable().emplace(handle, QPointer<QWidget>(widget));
        QObject::connect(widget, &QObject::destroyed, [handle] { LocalTable().erase(handle); });
    }
    widget->setProperty(kHandleProperty, QVariant::fromValue<qlonglong>(handle));
    return handle;
}

QWidget* WidgetOf(WindowHandle handle) {
    if (handle == 0) {
        return nullptr;
    }
    if (QObject* table = SharedTable()) {
        return qobject_cast<QWidget*>(table->property(KeyOf(handle).constData()).value<QObject*>());
    }
    auto it = LocalTable().find(handle);
    return it == LocalTable().end() ? nullptr : it->second.data();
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
    // Read before setParent, which hides the widget; without the show() below, a visible window
    // would vanish on being moved.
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
    // Until a style has been stored, the previous one is derived from the widget: 0 for a
    // top-level window, kWindowStyleChild for an embedded widget. It must be read before the new
    // value replaces it.
    const std::uint32_t old = w->property(kStyleProperty).isValid()
                                  ? w->property(kStyleProperty).toUInt()
                                  : (w->isWindow() ? 0u : kWindowStyleChild);
    w->setProperty(kStyleProperty, style);
    if ((style & kWindowStyleChild) != 0 && w->isWindow()) {
        const bool wasVisible = w->isVisible();
        // Changing the flags hides the widget, just as setParent does in SetParent.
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
