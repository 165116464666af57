#pragma once

// The add-ins' shape overlays of one drawing view: small pictures drawn above
// the page at their own pixel size whatever the zoom, each at a corner of its
// shape's box, hit before the shapes under them, with a tooltip each.

#include "hostapi/HostApi.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <atomic>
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
    QImage image;                           // ARGB32 premultiplied
    const std::uint32_t* pixels = nullptr;  // its first row
    qsizetype stride = 0;                   // pixels from a row to the next
    int width = 0;
    int height = 0;
    bool solid = false;  // every pixel fully opaque
    int words = 0;       // 64-bit words per row of each mask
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

// An entry as placed for a redraw: its picture's top-left corner, in pixels
// of the view's picture.
struct PlacedOverlay {
    const OverlaySprite* sprite;
    int x;
    int y;
};

class OverlayLayer {
  public:
    void Set(std::vector<OverlayEntry> entries);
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
    // rows on several threads: Prepare readies the layer for `image`; then
    // PaintRows paints rows first to end (exclusive) of it, from any thread,
    // each call its own rows, until the next Prepare. Prepare returns false
    // (and PaintRows does nothing) for an image PaintInto draws through a
    // painter; the image must not be resized or shared in between.
    // The entries are placed by the first PaintRows calls, shared among
    // them, and only when the entries, the transform, the visible rectangle
    // or the image's size changed since they were placed last.
    bool Prepare(QImage& image, const QTransform& pageToWidget, const QRectF& visible) const;
    void PaintRows(int firstRow, int endRow) const;
    // The same through a painter (any device; no hidden-entry culling).
    void Paint(QPainter& painter, const QTransform& pageToWidget, const QRectF& visible) const;
    // Paint for a small part of the view (over the selection's handles):
    // from where the last redraw placed the entries when that was for the
    // same transform and `area` lies in its view, else as Paint does.
    void PaintOver(QPainter& painter, const QTransform& pageToWidget, const QRectF& area) const;
    // The topmost entry at a widget position; null for none.
    const OverlayEntry* At(QPointF widgetPos, const QTransform& pageToWidget) const;

    // The picture of an overlay's image bytes, decoded once for all overlays
    // that share them (null when they are no image).
    std::shared_ptr<const OverlaySprite> Picture(const std::string& bytes);

  private:
    // Rows of the view's picture per bucket of placed entries, and entries
    // per chunk of placing work.
    static constexpr int kBucketRows = 32;
    static constexpr std::size_t kChunkEntries = 1024;

    bool PlacedFor(const QTransform& pageToWidget) const;
    void PlaceChunks() const;
    void PlaceChunk(std::size_t chunk) const;

    std::vector<OverlayEntry> m_entries;
    // What placing needs of each entry with a picture, side by side.
    struct Shape {
        QRectF box;
        const OverlaySprite* sprite;
        int width;
        int height;
        hostapi::OverlayCorner corner;
    };
    std::vector<Shape> m_shapes;
    bool m_allSolid = true;  // every entry's picture fully opaque
    std::unordered_map<std::string, std::shared_ptr<const OverlaySprite>> m_pictures;

    // The entries placed, chunk by chunk in stacking order. A chunk lists
    // its entries in sight bucket by bucket: an entry is listed in each
    // bucket of kBucketRows rows it reaches, so the rows of a bucket are
    // painted from the chunks' lists of that bucket alone.
    struct Chunk {
        std::vector<std::uint32_t> start;  // bucket b: listed[start[b], start[b + 1])
        std::vector<PlacedOverlay> listed;
        std::vector<PlacedOverlay> inSight;  // the chunk's entries in sight, reused
    };
    struct Placement {
        bool valid = false;  // placed for the transform, view and size below
        QTransform pageToWidget;
        QRect view;
        QSize size;
        int buckets = 0;
        std::vector<Chunk> chunks;
        std::atomic<std::size_t> claimed{0};  // chunks taken by a PaintRows call
        std::atomic<std::size_t> done{0};     // chunks placed
    };
    mutable Placement m_placement;
    // What Prepare left for PaintRows.
    struct Pixels {
        uchar* bits = nullptr;
        qsizetype bytesPerLine = 0;
        int width = 0;
        int height = 0;
    };
    mutable std::vector<std::uint64_t> m_coverage;
    mutable Pixels m_target;
};

}  // namespace hostui
