#include "support/modSetIcons.h"

#include <QIcon>
#include <QWidget>

#include "base/RuntimeError.h"
#include "platform/window/WindowRegistry.h"
#include "resources/ResourceImages.h"
#include "support/modErrorHandling.h"

namespace modSetIcons {
namespace {

// Run-time error numbers of the failures SetIcon traps.
constexpr std::int32_t kObjectNotSet = 91;
constexpr std::int32_t kResourceNotFound = 326;

void SetIconUntrapped(QWidget* window, const QString& iconName, bool alsoSetOwner) {
    if (window == nullptr) {
        throw base::RuntimeError(kObjectNotSet, "Object variable or With block variable not set");
    }
    QWidget* topMost = alsoSetOwner ? TopMostOwner(window) : window;
    const QIcon icon = resources::LoadResIcon(iconName.toLatin1().constData());
    if (icon.isNull()) {
        throw base::RuntimeError(kResourceNotFound, "Resource with identifier '" +
                                                        iconName.toStdString() + "' not found");
    }
    // One QIcon carries the large and the small size; the window system picks
    // the one it draws, so each window is given the icon once.
    if (topMost != window) {
        topMost->setWindowIcon(icon);
    }
    window->setWindowIcon(icon);
}

}  // namespace

QWidget* TopMostOwner(QWidget* window) {
    QWidget* top = window;
    // A top-level widget's parent is its owner; a child widget has none.
    // Bounded, though Qt's parent chain cannot loop.
    for (int step = 0; top != nullptr && step < 1000; ++step) {
        if (!top->isWindow() || top->parentWidget() == nullptr) {
            break;
        }
        top = top->parentWidget()->window();
    }
    return top;
}

void SetIcon(QWidget* window, const QString& iconName, bool alsoSetOwner) {
    try {
        SetIconUntrapped(window, iconName, alsoSetOwner);
    } catch (const base::RuntimeError& e) {
        modErrorHandling::ReportError(QStringLiteral("modSetIcons"), QStringLiteral("SetIcon"), e);
    } catch (const std::exception& e) {
        modErrorHandling::ReportError(QStringLiteral("modSetIcons"), QStringLiteral("SetIcon"), e);
    }
}

void SetIcon(std::intptr_t windowHandle, const QString& iconName, bool alsoSetOwner) {
    SetIcon(platform::WidgetOf(windowHandle), iconName, alsoSetOwner);
}

}  // namespace modSetIcons
