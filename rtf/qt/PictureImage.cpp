/*
 * Turns picture bytes, or a named image resource of a document, into a QImage; failure shows only
 * as a null image.
 */
#include "rtf/qt/PictureImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixmap>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

namespace rtf {

QImage DecodeImage(const QByteArray& bytes, const char* format, int limitMb) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    // Qt takes a limit of 0 as no limit at all, so a caller that computes limitMb must keep it at
    // 1 or more.
    reader.setAllocationLimit(limitMb);
    return reader.read();
}

QImage DocumentImage(const QTextDocument& doc, const QString& name) {
    const QVariant v = doc.resource(QTextDocument::ImageResource, QUrl(name));
    switch (v.typeId()) {
        case QMetaType::QImage:
            return v.value<QImage>();
        case QMetaType::QPixmap:
            return v.value<QPixmap>().toImage();
        case QMetaType::QByteArray:
            return QImage::fromData(v.toByteArray());
        default:
            return {};
    }
}

}  // namespace rtf
