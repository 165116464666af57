/*
 * Copies, keeps and replaces clipboard content behind a service that can be swapped. Clipboard()
 * picks the service, KeepClipboard copies what it holds, and SetData can put that copy back; the
 * null kept from an empty clipboard empties it again.
 */
#include "platform/clipboard/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

namespace platform {
namespace {

// The format QMimeData keeps an image under; it is copied as the image.
const QLatin1String kQtImageFormat("application/x-qt-image");

}  // namespace

std::unique_ptr<QMimeData> CopyMimeData(const QMimeData& source) {
    auto copy = std::make_unique<QMimeData>();
    for (const QString& format : source.formats()) {
        if (format == kQtImageFormat) {
            continue;
        }
        // Reading the bytes now makes the copy independent of the source, which may end with the
        // clipboard's next change.
        copy->setData(format, source.data(format));
    }
    if (source.hasImage()) {
        copy->setImageData(source.imageData());
    }
    return copy;
}

std::unique_ptr<QMimeData> KeepClipboard(IClipboardService& clipboard) {
    const QMimeData* data = clipboard.Data();
    if (data == nullptr || data->formats().isEmpty()) {
        return nullptr;
    }
    return CopyMimeData(*data);
}

const QMimeData* QtClipboardService::Data() {
    // QGuiApplication::clipboard() needs a GUI application; the cast also gives null when there is
    // no application.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && !data->formats().isEmpty() ? data : nullptr;
}

void QtClipboardService::SetData(std::unique_ptr<QMimeData> data) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    if (data) {
        // The system clipboard takes ownership, hence release().
        QGuiApplication::clipboard()->setMimeData(data.release());
    } else {
        QGuiApplication::clipboard()->clear();
    }
}

void ScriptedClipboardService::SetData(std::unique_ptr<QMimeData> data) {
    // Logged before the move, which leaves `data` empty.
    m_sets.push_back(data ? data->formats() : QStringList());
    m_data = std::move(data);
}

IClipboardService*& ClipboardOverrideSlot() {
    static IClipboardService* slot = nullptr;
    return slot;
}

IClipboardService& Clipboard() {
    // Read at every call, so a reference kept from earlier does not follow an override.
    if (IClipboardService* service = ClipboardOverrideSlot()) {
        return *service;
    }
    static QtClipboardService qtService;
    return qtService;
}

}  // namespace platform
