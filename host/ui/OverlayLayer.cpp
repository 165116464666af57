#include "OverlayLayer.h"

#include <QPainter>

namespace hostui {

QRectF OverlayLayer::Place(const OverlayEntry& entry, const QTransform& pageToWidget) {
    const QRectF box = pageToWidget.mapRect(entry.box);
    QPointF corner;
    switch (entry.corner) {
        case hostapi::OverlayCorner::TopLeft:
            corner = box.topLeft();
            break;
        case hostapi::OverlayCorner::TopRight:
            corner = box.topRight();
            break;
        case hostapi::OverlayCorner::BottomLeft:
            corner = box.bottomLeft();
            break;
        case hostapi::OverlayCorner::BottomRight:
            corner = box.bottomRight();
            break;
    }
    const QSizeF size = entry.picture.deviceIndependentSize();
    return QRectF(corner.x() - size.width() / 2, corner.y() - size.height() / 2, size.width(),
                  size.height());
}

void OverlayLayer::Paint(QPainter& painter, const QTransform& pageToWidget,
                         const QRectF& visible) const {
    for (const OverlayEntry& entry : m_entries) {
        const QRectF at = Place(entry, pageToWidget);
        if (at.intersects(visible)) {
            painter.drawImage(at.topLeft(), entry.picture);
        }
    }
}

const OverlayEntry* OverlayLayer::At(QPointF widgetPos, const QTransform& pageToWidget) const {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (Place(*it, pageToWidget).contains(widgetPos)) {
            return &*it;
        }
    }
    return nullptr;
}

QImage OverlayLayer::Picture(const std::string& bytes) {
    auto it = m_pictures.find(bytes);
    if (it == m_pictures.end()) {
        QImage image;
        image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                           static_cast<int>(bytes.size()));
        it = m_pictures.emplace(bytes, image.convertToFormat(QImage::Format_ARGB32_Premultiplied))
                 .first;
    }
    return it->second;
}

}  // namespace hostui
