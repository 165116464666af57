#include "host/ui/OverlayLayer.h"

#include "base/ParallelFor.h"
#include "host/render/PageExport.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace hostui {
namespace {

// x * a / 255 on each of the four 8-bit channels, rounded as the raster
// painter rounds.
inline std::uint32_t ByteMul(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
    x &= 0xff00ff00u;
    return x | t;
}

// Rows first to last (exclusive) of the view, painted by one thread.
struct Band {
    int first;
    int last;
};

// Which pixels of a view are already painted over by opaque overlay pixels,
// one bit a pixel. The bits past the right edge count as covered, so a
// picture hanging over the edge is judged by its part inside.
class Coverage {
  public:
    // The bits of a view in `storage`; a band clears its rows before use.
    Coverage(int width, int height, std::vector<std::uint64_t>& storage)
        : m_width(width), m_height(height), m_words((width + 63) / 64), m_bits(storage) {}

    // Nothing covered in rows first to last (exclusive). The storage is
    // reused from redraw to redraw (no fresh allocation, no page faults), and
    // each band of rows clears its own.
    void Clear(int first, int last) {
        const int spare = m_words * 64 - m_width;
        const std::uint64_t pad = spare > 0 ? ~std::uint64_t{0} << (64 - spare) : 0;
        for (int y = first; y < last; ++y) {
            std::uint64_t* row = Row(y);
            std::fill(row, row + m_words, 0);
            row[m_words - 1] |= pad;
        }
    }

    // True when every pixel of `mask` (a sprite's rows) placed at x, y lies
    // outside the view or under covered pixels.
    bool Hides(const OverlaySprite& sprite, const std::vector<std::uint64_t>& mask, int x, int y,
               Band band) {
        bool hidden = true;
        Each(sprite, mask, x, y, band, [&](int, int, std::uint64_t& word, std::uint64_t bits) {
            if ((bits & ~word) != 0) {
                hidden = false;
            }
        });
        return hidden;
    }

    void Cover(const OverlaySprite& sprite, const std::vector<std::uint64_t>& mask, int x, int y,
               Band band) {
        Each(sprite, mask, x, y, band,
             [](int, int, std::uint64_t& word, std::uint64_t bits) { word |= bits; });
    }

    // Calls `visit(row of the sprite, first view column of the word, view
    // word, bits of the mask in that word)` for each view word a row of the
    // mask placed at x, y reaches within the band's rows.
    template <class Visit>
    void Each(const OverlaySprite& sprite, const std::vector<std::uint64_t>& mask, int x, int y,
              Band band, Visit visit) {
        for (int r = std::max(0, band.first - y); r < sprite.height && y + r < band.last; ++r) {
            const std::uint64_t* row = mask.data() + static_cast<std::ptrdiff_t>(r) * sprite.words;
            for (int k = 0; k < sprite.words; ++k) {
                std::uint64_t part = row[k];
                if (part == 0) {
                    continue;
                }
                int x0 = x + 64 * k;
                if (x0 < 0) {
                    if (x0 <= -64) {
                        continue;
                    }
                    part >>= -x0;
                    x0 = 0;
                }
                if (x0 >= m_width) {
                    break;
                }
                const int word = x0 >> 6;
                const int offset = x0 & 63;
                visit(r, word * 64, m_bits[Index(y + r, word)], part << offset);
                if (offset != 0 && word + 1 < m_words) {
                    visit(r, word * 64 + 64, m_bits[Index(y + r, word + 1)], part >> (64 - offset));
                }
            }
        }
    }

    int Words() const { return m_words; }
    std::uint64_t* Row(int y) { return m_bits.data() + Index(y, 0); }

  private:
    std::size_t Index(int y, int word) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_words) +
               static_cast<std::size_t>(word);
    }

    int m_width;
    int m_height;
    int m_words;
    std::vector<std::uint64_t>& m_bits;
};

// A 32-bit image's pixels, reached without a call per row.
struct Target {
    uchar* bits;
    qsizetype bytesPerLine;
    int width;
    int height;
    std::uint32_t* Row(int y) const {
        return reinterpret_cast<std::uint32_t*>(bits + y * bytesPerLine);
    }
};

const std::uint32_t* SpriteRow(const OverlaySprite& sprite, int r) {
    return sprite.pixels + r * sprite.stride;
}

// Source-over of a sprite onto the target at whole pixels x, y.
void Blit(const Target& target, const OverlaySprite& sprite, int x, int y, Band band) {
    const int left = std::max(0, -x);
    const int right = std::min(sprite.width, target.width - x);
    if (right <= left) {
        return;
    }
    const int count = right - left;
    for (int r = std::max(0, band.first - y); r < sprite.height && y + r < band.last; ++r) {
        const std::uint32_t* from = SpriteRow(sprite, r) + left;
        std::uint32_t* to = target.Row(y + r) + x + left;
        if (sprite.solidRows[static_cast<std::size_t>(r)] != 0) {
            std::copy(from, from + count, to);
            continue;
        }
        for (int i = 0; i < count; ++i) {
            const std::uint32_t s = from[i];
            const std::uint32_t alpha = s >> 24;
            if (alpha == 255) {
                to[i] = s;
            } else if (alpha != 0) {
                to[i] = s + ByteMul(to[i], 255 - alpha);
            }
        }
    }
}

// Copies `count` (at least one) pixels in blocks of four, the last block
// overlapping the one before it: runs are short (a badge's width at most),
// so a call to memmove for each costs more than the copy, and so does a
// loop for the odd pixels at the end.
inline void CopyPixels(const std::uint32_t* from, std::uint32_t* to, int count) {
    if (count >= 4) {
        for (int i = 0; i + 4 < count; i += 4) {
            std::memcpy(to + i, from + i, 4 * sizeof(std::uint32_t));
        }
        std::memcpy(to + count - 4, from + count - 4, 4 * sizeof(std::uint32_t));
    } else if (count >= 2) {
        std::memcpy(to, from, 2 * sizeof(std::uint32_t));
        std::memcpy(to + count - 2, from + count - 2, 2 * sizeof(std::uint32_t));
    } else {
        to[0] = from[0];
    }
}

// Copies the pixels whose bits are set in `bits` (bit i: pixel i).
// `from[shift + i]` is the sprite pixel for bit i.
inline void CopyRuns(const std::uint32_t* from, std::ptrdiff_t shift, std::uint32_t* to,
                     std::uint64_t bits) {
    while (bits != 0) {
        const int begin = std::countr_zero(bits);
        const int length = std::countr_one(bits >> begin);
        CopyPixels(from + shift + begin, to + begin, length);
        bits = begin + length >= 64 ? 0 : bits & (~std::uint64_t{0} << (begin + length));
    }
}

// Opaque sprites from the top down: only the pixels no sprite above has
// painted are written, so each view pixel is written at most once.
void PaintFrontToBack(const Target& target, Coverage& coverage, const OverlaySprite& sprite, int x,
                      int y, Band band) {
    if (sprite.words != 1) {
        coverage.Each(sprite, sprite.opaque, x, y, band,
                      [&](int r, int column, std::uint64_t& word, std::uint64_t bits) {
                          std::uint64_t fresh = bits & ~word;
                          word |= bits;
                          CopyRuns(SpriteRow(sprite, r), column - x, target.Row(y + r) + column,
                                   fresh);
                      });
        return;
    }
    // At most 64 pixels wide: each row meets one or two words of the view.
    const std::uint64_t full =
        sprite.width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << sprite.width) - 1;
    std::uint64_t lo = full;
    std::uint64_t hi = 0;
    int column = x;
    if (x < 0) {
        if (x <= -64) {
            return;
        }
        lo = full >> -x;
        column = 0;
    }
    if (column >= target.width) {
        return;
    }
    const int word = column >> 6;
    const int offset = column & 63;
    if (offset != 0) {
        hi = lo >> (64 - offset);
    }
    lo <<= offset;
    const bool twoWords = hi != 0 && word + 1 < coverage.Words();
    const std::uint32_t* spriteBits = sprite.pixels;
    const qsizetype spriteStride = sprite.stride;
    const int first = std::max(0, band.first - y);
    const int last = std::min(sprite.height, band.last - y);
    for (int r = first; r < last; ++r) {
        std::uint64_t* cov = coverage.Row(y + r) + word;
        const std::uint64_t freshLo = lo & ~cov[0];
        cov[0] |= lo;
        std::uint64_t freshHi = 0;
        if (twoWords) {
            freshHi = hi & ~cov[1];
            cov[1] |= hi;
        }
        if ((freshLo | freshHi) == 0) {
            continue;
        }
        const std::uint32_t* from = spriteBits + r * spriteStride;
        std::uint32_t* to = target.Row(y + r) + word * 64;
        CopyRuns(from, word * 64 - x, to, freshLo);
        if (freshHi != 0) {
            CopyRuns(from, word * 64 + 64 - x, to + 64, freshHi);
        }
    }
}

// Page to widget coordinates for many boxes: straight arithmetic for a
// transform that only scales and moves, which is what a view's transform does.
class BoxMapper {
  public:
    explicit BoxMapper(const QTransform& t)
        : m_t(t),
          m_simple(t.type() <= QTransform::TxScale),
          m_sx(t.m11()),
          m_sy(t.m22()),
          m_dx(t.dx()),
          m_dy(t.dy()) {}

    QRectF Map(const QRectF& box) const {
        if (!m_simple) {
            return m_t.mapRect(box);
        }
        double x1 = box.left() * m_sx + m_dx;
        double x2 = box.right() * m_sx + m_dx;
        double y1 = box.top() * m_sy + m_dy;
        double y2 = box.bottom() * m_sy + m_dy;
        if (x2 < x1) {
            std::swap(x1, x2);
        }
        if (y2 < y1) {
            std::swap(y1, y2);
        }
        return QRectF(x1, y1, x2 - x1, y2 - y1);
    }

  private:
    QTransform m_t;
    bool m_simple;
    double m_sx, m_sy, m_dx, m_dy;
};

// The whole number at or below `v`, without a library call per value; far
// outside any view, clamped.
inline int FloorToInt(double v) {
    v = std::clamp(v, -1e9, 1e9);
    const int i = static_cast<int>(v);
    return v < i ? i - 1 : i;
}

// The whole-pixel top-left corner at which a picture of `width` x `height`
// pixels is drawn for a shape's box.
QPoint TopLeft(const QRectF& box, hostapi::OverlayCorner corner, int width, int height,
               const BoxMapper& mapper) {
    const QPointF at = render::OverlayCornerOf(mapper.Map(box), corner);
    return QPoint(FloorToInt(at.x() - width / 2.0 + 0.5), FloorToInt(at.y() - height / 2.0 + 0.5));
}

}  // namespace

void OverlayLayer::Set(std::vector<OverlayEntry> entries) {
    m_entries = std::move(entries);
    m_placement.valid = false;
    m_shapes.clear();
    m_shapes.reserve(m_entries.size());
    m_allSolid = true;
    for (const OverlayEntry& entry : m_entries) {
        if (entry.sprite) {
            m_shapes.push_back({entry.box, entry.sprite.get(), entry.sprite->width,
                                entry.sprite->height, entry.corner});
            m_allSolid = m_allSolid && entry.sprite->solid;
        }
    }
}

QRectF OverlayLayer::Place(const OverlayEntry& entry, const QTransform& pageToWidget) {
    if (!entry.sprite) {
        return QRectF();
    }
    const OverlaySprite& picture = *entry.sprite;
    return QRectF(
        TopLeft(entry.box, entry.corner, picture.width, picture.height, BoxMapper(pageToWidget)),
        QSizeF(picture.width, picture.height));
}

void OverlayLayer::Paint(QPainter& painter, const QTransform& pageToWidget,
                         const QRectF& visible) const {
    for (const OverlayEntry& entry : m_entries) {
        if (!entry.sprite) {
            continue;
        }
        const QRectF at = Place(entry, pageToWidget);
        if (at.intersects(visible)) {
            painter.drawImage(at.topLeft(), entry.sprite->image);
        }
    }
}

void OverlayLayer::PaintOver(QPainter& painter, const QTransform& pageToWidget,
                             const QRectF& area) const {
    const Placement& p = m_placement;
    if (!PlacedFor(pageToWidget) || p.done.load(std::memory_order_acquire) != p.chunks.size() ||
        !QRectF(p.view).contains(area)) {
        Paint(painter, pageToWidget, area);
        return;
    }
    for (const Chunk& chunk : p.chunks) {
        for (const PlacedOverlay& o : chunk.inSight) {
            if (o.x < area.right() && o.x + o.sprite->width > area.left() && o.y < area.bottom() &&
                o.y + o.sprite->height > area.top()) {
                painter.drawImage(QPoint(o.x, o.y), o.sprite->image);
            }
        }
    }
}

bool OverlayLayer::Prepare(QImage& image, const QTransform& pageToWidget,
                           const QRectF& visible) const {
    m_target = {};
    const bool direct =
        image.devicePixelRatio() == 1.0 && (image.format() == QImage::Format_ARGB32_Premultiplied ||
                                            image.format() == QImage::Format_RGB32);
    if (!direct || image.isNull()) {
        return false;
    }
    const QRect view = visible.toAlignedRect().intersected(image.rect());
    Placement& p = m_placement;
    if (!PlacedFor(pageToWidget) || p.view != view || p.size != image.size()) {
        // Placed again by the PaintRows calls that come next.
        p.valid = true;
        p.pageToWidget = pageToWidget;
        p.view = view;
        p.size = image.size();
        p.buckets = (image.height() + kBucketRows - 1) / kBucketRows;
        p.chunks.resize((m_shapes.size() + kChunkEntries - 1) / kChunkEntries);
        p.claimed.store(0, std::memory_order_relaxed);
        p.done.store(0, std::memory_order_relaxed);
    }
    const std::size_t words = static_cast<std::size_t>((image.width() + 63) / 64);
    m_coverage.resize(words * static_cast<std::size_t>(image.height()));
    m_target = {image.bits(), image.bytesPerLine(), image.width(), image.height()};
    return true;
}

bool OverlayLayer::PlacedFor(const QTransform& pageToWidget) const {
    // Exactly the same transform: one differing in the last bit may round a
    // picture to the next pixel.
    const QTransform& t = m_placement.pageToWidget;
    return m_placement.valid && t.m11() == pageToWidget.m11() && t.m12() == pageToWidget.m12() &&
           t.m13() == pageToWidget.m13() && t.m21() == pageToWidget.m21() &&
           t.m22() == pageToWidget.m22() && t.m23() == pageToWidget.m23() &&
           t.m31() == pageToWidget.m31() && t.m32() == pageToWidget.m32() &&
           t.m33() == pageToWidget.m33();
}

void OverlayLayer::PlaceChunks() const {
    Placement& p = m_placement;
    const std::size_t total = p.chunks.size();
    // Each caller places chunks until none is left, then waits for the
    // chunks others are placing.
    for (;;) {
        const std::size_t chunk = p.claimed.fetch_add(1, std::memory_order_relaxed);
        if (chunk >= total) {
            break;
        }
        PlaceChunk(chunk);
        if (p.done.fetch_add(1, std::memory_order_acq_rel) + 1 == total) {
            p.done.notify_all();
        }
    }
    for (std::size_t done = p.done.load(std::memory_order_acquire); done < total;
         done = p.done.load(std::memory_order_acquire)) {
        p.done.wait(done, std::memory_order_acquire);
    }
}

void OverlayLayer::PlaceChunk(std::size_t index) const {
    Placement& p = m_placement;
    Chunk& chunk = p.chunks[index];
    const QRect& view = p.view;
    const int rows = p.size.height();
    chunk.start.assign(static_cast<std::size_t>(p.buckets) + 1, 0);
    chunk.inSight.clear();
    // First the entries in sight, counting what each bucket gets; then each
    // listed in its buckets.
    const BoxMapper mapper(p.pageToWidget);
    const int right = view.right() + 1;
    const int bottom = view.bottom() + 1;
    const std::size_t first = index * kChunkEntries;
    const std::size_t end = std::min(m_shapes.size(), first + kChunkEntries);
    for (std::size_t i = first; i < end; ++i) {
        const Shape& shape = m_shapes[i];
        const QPoint at = TopLeft(shape.box, shape.corner, shape.width, shape.height, mapper);
        if (at.x() < right && at.x() + shape.width > view.left() && at.y() < bottom &&
            at.y() + shape.height > view.top()) {
            chunk.inSight.push_back({shape.sprite, at.x(), at.y()});
            const int top = std::max(0, at.y()) / kBucketRows;
            const int last = (std::min(rows, at.y() + shape.height) - 1) / kBucketRows;
            for (int b = top; b <= last; ++b) {
                ++chunk.start[static_cast<std::size_t>(b) + 1];
            }
        }
    }
    for (std::size_t b = 1; b < chunk.start.size(); ++b) {
        chunk.start[b] += chunk.start[b - 1];
    }
    chunk.listed.resize(chunk.start.back());
    std::uint32_t* next = chunk.start.data();  // each bucket's next free place, for now
    for (const PlacedOverlay& placed : chunk.inSight) {
        const int top = std::max(0, placed.y) / kBucketRows;
        const int last = (std::min(rows, placed.y + placed.sprite->height) - 1) / kBucketRows;
        for (int b = top; b <= last; ++b) {
            chunk.listed[next[b]++] = placed;
        }
    }
    // `next` has moved each bucket's start to the next one's: back by one.
    for (std::size_t b = chunk.start.size() - 1; b > 0; --b) {
        chunk.start[b] = chunk.start[b - 1];
    }
    chunk.start[0] = 0;
}

void OverlayLayer::PaintRows(int firstRow, int endRow) const {
    const Placement& p = m_placement;
    if (m_target.bits == nullptr || m_shapes.empty()) {
        return;
    }
    const Target target{m_target.bits, m_target.bytesPerLine, m_target.width, m_target.height};
    const Band band{std::max(0, firstRow), std::min(endRow, target.height)};
    if (band.last <= band.first) {
        return;
    }
    PlaceChunks();
    Coverage coverage(target.width, target.height, m_coverage);
    coverage.Clear(band.first, band.last);
    std::vector<PlacedOverlay> gathered;
    std::vector<std::uint8_t> shown;
    // Each bucket's rows within the band are painted from that bucket's lists.
    for (int b = band.first / kBucketRows; b <= (band.last - 1) / kBucketRows; ++b) {
        const Band rows{std::max(band.first, b * kBucketRows),
                        std::min(band.last, (b + 1) * kBucketRows)};
        auto meets = [rows](const PlacedOverlay& o) {
            return o.y < rows.last && o.y + o.sprite->height > rows.first;
        };
        const std::size_t bucket = static_cast<std::size_t>(b);
        if (m_allSolid) {
            for (auto chunk = p.chunks.rbegin(); chunk != p.chunks.rend(); ++chunk) {
                const PlacedOverlay* begin = chunk->listed.data() + chunk->start[bucket];
                for (const PlacedOverlay* it = chunk->listed.data() + chunk->start[bucket + 1];
                     it-- != begin;) {
                    if (meets(*it)) {
                        PaintFrontToBack(target, coverage, *it->sprite, it->x, it->y, rows);
                    }
                }
            }
            continue;
        }
        gathered.clear();
        for (const Chunk& chunk : p.chunks) {
            for (std::uint32_t i = chunk.start[bucket]; i < chunk.start[bucket + 1]; ++i) {
                if (meets(chunk.listed[i])) {
                    gathered.push_back(chunk.listed[i]);
                }
            }
        }
        // From the top down: an entry whose every pixel in these rows lies
        // under opaque pixels of entries above it is skipped; the rest are
        // drawn from the bottom up.
        shown.assign(gathered.size(), 0);
        for (std::size_t i = gathered.size(); i-- > 0;) {
            const PlacedOverlay& o = gathered[i];
            if (!coverage.Hides(*o.sprite, o.sprite->inked, o.x, o.y, rows)) {
                shown[i] = 1;
                coverage.Cover(*o.sprite, o.sprite->opaque, o.x, o.y, rows);
            }
        }
        for (std::size_t i = 0; i < gathered.size(); ++i) {
            if (shown[i] != 0) {
                Blit(target, *gathered[i].sprite, gathered[i].x, gathered[i].y, rows);
            }
        }
    }
}

void OverlayLayer::PaintInto(QImage& image, const QTransform& pageToWidget,
                             const QRectF& visible) const {
    if (m_entries.empty()) {
        return;
    }
    if (!Prepare(image, pageToWidget, visible)) {
        QPainter painter(&image);
        Paint(painter, pageToWidget, visible);
        return;
    }
    const int rows = image.height();
    // A few thousand overlays are not worth a thread, nor bands under 64 rows.
    const std::size_t bands =
        m_shapes.size() < 4000 ? 1 : base::WorkerCount(static_cast<std::size_t>(rows / 64));
    if (bands == 1) {
        PaintRows(0, rows);
        return;
    }
    // Rows are independent: the bands of rows are painted in parallel.
    const int step = (rows + static_cast<int>(bands) - 1) / static_cast<int>(bands);
    base::ParallelFor(bands, [&](std::size_t i) {
        const int first = static_cast<int>(i) * step;
        PaintRows(first, std::min(rows, first + step));
    });
}

const OverlayEntry* OverlayLayer::At(QPointF widgetPos, const QTransform& pageToWidget) const {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->sprite && Place(*it, pageToWidget).contains(widgetPos)) {
            return &*it;
        }
    }
    return nullptr;
}

std::shared_ptr<const OverlaySprite> OverlayLayer::Picture(const std::string& bytes) {
    auto it = m_pictures.find(bytes);
    if (it != m_pictures.end()) {
        return it->second;
    }
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                       static_cast<int>(bytes.size()));
    std::shared_ptr<OverlaySprite> sprite;
    if (!image.isNull()) {
        sprite = std::make_shared<OverlaySprite>();
        sprite->image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        sprite->image.setDevicePixelRatio(1.0);
        sprite->pixels = reinterpret_cast<const std::uint32_t*>(sprite->image.constBits());
        sprite->stride = sprite->image.bytesPerLine() / 4;
        const int w = sprite->image.width();
        const int h = sprite->image.height();
        sprite->width = w;
        sprite->height = h;
        sprite->words = (w + 63) / 64;
        const std::size_t size =
            static_cast<std::size_t>(sprite->words) * static_cast<std::size_t>(h);
        sprite->opaque.assign(size, 0);
        sprite->inked.assign(size, 0);
        sprite->solidRows.assign(static_cast<std::size_t>(h), 1);
        for (int y = 0; y < h; ++y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(sprite->image.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                const std::uint32_t alpha = row[x] >> 24;
                const std::size_t word = static_cast<std::size_t>(y * sprite->words + x / 64);
                const std::uint64_t bit = std::uint64_t{1} << (x % 64);
                if (alpha == 255) {
                    sprite->opaque[word] |= bit;
                } else {
                    sprite->solidRows[static_cast<std::size_t>(y)] = 0;
                }
                if (alpha != 0) {
                    sprite->inked[word] |= bit;
                }
            }
        }
    }
    if (sprite) {
        sprite->solid = std::all_of(sprite->solidRows.begin(), sprite->solidRows.end(),
                                    [](std::uint8_t solid) { return solid != 0; });
    }
    m_pictures.emplace(bytes, sprite);
    return sprite;
}

}  // namespace hostui
