#pragma once

// The add-ins' shape overlays of one drawing view: small pictures drawn above
// the page at their own pixel size whatever the zoom, each at a corner of its
// shape's box, hit before the shapes under them, with a tooltip each.

#include "hostapi/HostApi.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QPainter;

namespace hostui {

// A decoded overlay picture with what the painter needs to know of its
// pixels: per row, a bit for each pixel that is fully opaque and for each
// that shows at all. Shared by every overlay with the same bytes.
struct OverlaySprite {
    QImage image;  // ARGB32 premultiplied
    int width = 0;
    int height = 0;
    bool solid = false;  // every pixel fully opaque
    int words = 0;  // 64-bit words per row of each mask
    std::vector<std::uint64_t> opaque;
    std::vector<std::uint64_t> inked;
    std::vector<std::uint8_t> solidRows;  // 1 for a row with no pixel to blend
};

struct OverlayEntry {
    int shapeId = 0;  // the top-level shape it belongs to
    QRectF box;       // that shape's box, page coordinates
    hostapi::OverlayCorner corner = hostapi::OverlayCorner::TopRight;
    std::shared_ptr<const OverlaySprite> sprite;
    QString tooltip;
};

// An entry as placed for one redraw.
struct PlacedOverlay {
    const OverlaySprite* sprite;
    int x;
    int y;
};

class OverlayLayer {
  public:
    void Set(std::vector<OverlayEntry> entries) { m_entries = std::move(entries); }
    const std::vector<OverlayEntry>& Entries() const { return m_entries; }
    bool Empty() const { return m_entries.empty(); }

    // Where an entry is drawn, in widget pixels: centred on its shape's corner,
    // at whole pixels.
    static QRectF Place(const OverlayEntry& entry, const QTransform& pageToWidget);
    // Draws the entries that meet `visible` (widget pixels) into `image`, the
    // view's picture at the same scale. Entries hidden entirely behind
    // opaque pixels of later ones are not drawn at all; on an image of
    // device pixel ratio 1 the pixels are copied straight in.
    void PaintInto(QImage& image, const QTransform& pageToWidget, const QRectF& visible) const;
    // PaintInto in two steps, for a caller that paints the view in bands of
    // rows on several threads: Prepare places the entries for `image`; then
    // PaintRows paints rows first to end (exclusive) of it, from any thread,
    // each call its own rows, until the next Prepare. Prepare returns false
    // (and PaintRows does nothing) for an image PaintInto draws through a
    // painter; the image must not be resized or shared in between.
    bool Prepare(QImage& image, const QTransform& pageToWidget, const QRectF& visible) const;
    void PaintRows(int firstRow, int endRow) const;
    // The same through a painter (any device; no hidden-entry culling).
    void Paint(QPainter& painter, const QTransform& pageToWidget, const QRectF& visible) const;
    // The topmost entry at a widget position; null for none.
    const OverlayEntry* At(QPointF widgetPos, const QTransform& pageToWidget) const;

    // The picture of an overlay's image bytes, decoded once for all overlays
    // that share them (null when they are no image).
    std::shared_ptr<const OverlaySprite> Picture(const std::string& bytes);

  private:
    std::vector<OverlayEntry> m_entries;
    std::unordered_map<std::string, std::shared_ptr<const OverlaySprite>> m_pictures;
    // What Prepare left for PaintRows; kept for the next redraw.
    struct Pixels {
        uchar* bits = nullptr;
        qsizetype bytesPerLine = 0;
        int width = 0;
        int height = 0;
    };
    mutable std::vector<PlacedOverlay> m_placed;
    mutable std::vector<std::uint64_t> m_coverage;
    mutable bool m_allSolid = false;
    mutable Pixels m_target;
};

}  // namespace hostui
