#pragma once

// The add-ins' shape overlays of one drawing view: small pictures drawn above
// the page at their own pixel size whatever the zoom, each at a corner of its
// shape's box, hit before the shapes under them, with a tooltip each.

#include "hostapi/HostApi.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <string>
#include <unordered_map>
#include <vector>

class QPainter;

namespace hostui {

struct OverlayEntry {
    int shapeId = 0;  // the top-level shape it belongs to
    QRectF box;       // that shape's box, page coordinates
    hostapi::OverlayCorner corner = hostapi::OverlayCorner::TopRight;
    QImage picture;
    QString tooltip;
};

class OverlayLayer {
  public:
    void Set(std::vector<OverlayEntry> entries) { m_entries = std::move(entries); }
    const std::vector<OverlayEntry>& Entries() const { return m_entries; }
    bool Empty() const { return m_entries.empty(); }

    // Where an entry is drawn, in widget pixels: centred on its shape's corner.
    static QRectF Place(const OverlayEntry& entry, const QTransform& pageToWidget);
    // Draws the entries that meet `visible` (widget pixels).
    void Paint(QPainter& painter, const QTransform& pageToWidget, const QRectF& visible) const;
    // The topmost entry at a widget position; null for none.
    const OverlayEntry* At(QPointF widgetPos, const QTransform& pageToWidget) const;

    // The picture of an overlay's image bytes, decoded once for all overlays
    // that share them (a null image when they are no image).
    QImage Picture(const std::string& bytes);

  private:
    std::vector<OverlayEntry> m_entries;
    std::unordered_map<std::string, QImage> m_pictures;
};

}  // namespace hostui
