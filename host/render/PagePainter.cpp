#include "host/render/PagePainter.h"

#include "base/ParallelFor.h"

#include <QFont>
#include <QPaintEngine>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace render {
namespace {

// The look of a small box or ellipse in device pixels.
struct SpriteKey {
    int w, h, kind;
    QRgb fill, line;
    int penQuarterPixels;
    bool operator<(const SpriteKey& o) const {
        return std::tie(w, h, kind, fill, line, penQuarterPixels) <
               std::tie(o.w, o.h, o.kind, o.fill, o.line, o.penQuarterPixels);
    }
};

// Paints the pieces of one PaintPage call, one after another, with what they
// share: the painter's transform (changed only when the kind of piece does:
// each change costs the engine more than drawing a small box), the stamps
// of small boxes and ellipses, the font of the last text.
class PiecePainter {
  public:
    PiecePainter(QPainter& painter, const QTransform& full, bool antialias)
        : m_painter(painter),
          m_full(full),
          m_scale(std::sqrt(std::abs(full.determinant()))),
          m_pixel(m_scale > 0 ? 1.0 / m_scale : 1.0),
          m_axisAligned(full.m12() == 0 && full.m21() == 0),
          // Stamps are for pixels; PDF and SVG keep every shape a vector.
          m_stamps(antialias && painter.paintEngine() != nullptr &&
                   painter.paintEngine()->type() == QPaintEngine::Raster) {}

    void Paint(const RenderItem& item) {
        if (item.text) {
            if (!(item.text->heightIn * m_scale < 3.0)) {  // text under 3 pixels is skipped
                m_painter.setTransform(item.text->toPage * m_full);
                m_space = Space::Other;
                m_texts.Draw(m_painter, *item.text);
            }
        } else if (item.bounds.width() < m_pixel && item.bounds.height() < m_pixel) {
            // Level of detail: a piece smaller than a pixel is a dot.
            const QColor& c = item.fill.isEmpty() ? item.pen.color() : item.fillColor;
            InPage();
            m_painter.fillRect(QRectF(item.bounds.topLeft(), QSizeF(m_pixel, m_pixel)), c);
        } else if (item.image) {
            m_painter.setTransform(item.imageToPage * m_full);
            m_space = Space::Other;
            m_painter.drawImage(QPointF(0, 0), *item.image);
        } else if (m_axisAligned && item.simple != RenderItem::Simple::None) {
            Simple(item);
        } else {
            Path(item);
        }
    }

  private:
    enum class Space { Page, Device, Other };

    void InPage() {
        if (m_space != Space::Page) {
            m_painter.setTransform(m_full);
            m_space = Space::Page;
        }
    }

    // A box or ellipse along the axes, drawn in device pixels.
    void Simple(const RenderItem& item) {
        const QRectF r = m_full.mapRect(item.simpleRect);
        if (m_space != Space::Device) {
            m_painter.resetTransform();  // r is in device pixels already
            m_space = Space::Device;
        }
        const double penPx = item.line.isEmpty() ? 0.0 : std::max(1.0, item.pen.widthF() * m_scale);
        if (m_stamps && std::max(r.width(), r.height()) < 48 && penPx <= 4 &&
            item.thinPen.style() == Qt::SolidLine) {
            Stamp(item, r, penPx);
            return;
        }
        if (item.line.isEmpty()) {
            m_painter.setPen(Qt::NoPen);
        } else if (item.pen.widthF() < m_pixel) {
            m_painter.setPen(item.thinPen);
        } else {
            QPen devicePen = item.pen;
            devicePen.setWidthF(item.pen.widthF() * m_scale);
            m_painter.setPen(devicePen);
        }
        if (item.fill.isEmpty()) {
            m_painter.setBrush(Qt::NoBrush);
        } else {
            m_painter.setBrush(item.fillBrush);
        }
        if (item.simple == RenderItem::Simple::Rect && item.pen.widthF() < m_pixel &&
            item.thinPen.style() == Qt::SolidLine) {
            // A hairline box: four one-pixel bands are much cheaper than a stroke.
            if (!item.fill.isEmpty()) {
                m_painter.fillRect(r, item.fillBrush);
            }
            if (!item.line.isEmpty()) {
                const QColor& c = item.thinPen.color();
                m_painter.fillRect(QRectF(r.left() - 0.5, r.top() - 0.5, r.width() + 1, 1), c);
                m_painter.fillRect(QRectF(r.left() - 0.5, r.bottom() - 0.5, r.width() + 1, 1), c);
                m_painter.fillRect(QRectF(r.left() - 0.5, r.top() + 0.5, 1, r.height() - 1), c);
                m_painter.fillRect(QRectF(r.right() - 0.5, r.top() + 0.5, 1, r.height() - 1), c);
            }
        } else if (item.simple == RenderItem::Simple::Rect) {
            m_painter.drawRect(r);
        } else {
            m_painter.drawEllipse(r);
        }
    }

    // Small boxes and ellipses look alike at this size: each look is drawn
    // once into a stamp and then copied, snapped to whole pixels.
    void Stamp(const RenderItem& item, const QRectF& r, double penPx) {
        const int w = std::max(1, static_cast<int>(std::lround(r.width())));
        const int h = std::max(1, static_cast<int>(std::lround(r.height())));
        const SpriteKey key{w,
                            h,
                            item.simple == RenderItem::Simple::Rect ? 0 : 1,
                            item.fill.isEmpty() ? 0u : item.fillColor.rgba(),
                            item.line.isEmpty() ? 0u : item.pen.color().rgba(),
                            static_cast<int>(std::lround(penPx * 4))};
        auto it = m_sprites.find(key);
        if (it == m_sprites.end()) {
            const int margin = static_cast<int>(std::ceil(penPx / 2)) + 1;
            QImage sprite(w + 2 * margin, h + 2 * margin, QImage::Format_ARGB32_Premultiplied);
            sprite.fill(Qt::transparent);
            QPainter sp(&sprite);
            sp.setRenderHint(QPainter::Antialiasing, true);
            if (item.line.isEmpty()) {
                sp.setPen(Qt::NoPen);
            } else {
                QPen pen = item.pen;
                pen.setWidthF(penPx);
                pen.setCosmetic(false);
                sp.setPen(pen);
            }
            sp.setBrush(item.fill.isEmpty() ? QBrush() : item.fillBrush);
            const QRectF shape(margin, margin, w, h);
            if (key.kind == 0) {
                sp.drawRect(shape);
            } else {
                sp.drawEllipse(shape);
            }
            sp.end();
            it = m_sprites.emplace(key, std::move(sprite)).first;
        }
        const int margin = (it->second.width() - w) / 2;
        m_painter.drawImage(QPoint(static_cast<int>(std::lround(r.x())) - margin,
                                   static_cast<int>(std::lround(r.y())) - margin),
                            it->second);
    }

    // Any other outline, in page coordinates; curves of pieces small on
    // screen are drawn from their flattened copy.
    void Path(const RenderItem& item) {
        InPage();
        const bool small = std::max(item.bounds.width(), item.bounds.height()) * m_scale < 256;
        if (!item.fill.isEmpty()) {
            const QPainterPath& fill =
                small && !item.flatFill.isEmpty() ? item.flatFill : item.fill;
            m_painter.fillPath(fill, item.fillBrush);
        }
        if (!item.line.isEmpty()) {
            const QPainterPath& line =
                small && !item.flatLine.isEmpty() ? item.flatLine : item.line;
            m_painter.strokePath(line, item.pen.widthF() < m_pixel ? item.thinPen : item.pen);
        }
    }

    QPainter& m_painter;
    const QTransform m_full;  // page to device
    const double m_scale;     // device pixels per inch
    const double m_pixel;     // one device pixel in inches
    const bool m_axisAligned;
    const bool m_stamps;
    Space m_space = Space::Page;
    std::map<SpriteKey, QImage> m_sprites;
    TextPainter m_texts;
};

}  // namespace

QTransform PageToDevice(QSizeF pageSize, double pixelsPerInch, QPointF origin) {
    return QTransform(pixelsPerInch, 0, 0, -pixelsPerInch, origin.x(),
                      origin.y() + pageSize.height() * pixelsPerInch);
}

void PaintPage(QPainter& painter, const RenderPage& page, const QTransform& pageToDevice,
               const PaintOptions& options) {
    painter.save();
    const QTransform full = pageToDevice * painter.transform();
    painter.setRenderHint(QPainter::Antialiasing, options.antialias);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, options.antialias);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    QRectF visible;  // page coordinates
    if (!options.exposed.isEmpty()) {
        bool invertible = false;
        const QTransform inv = pageToDevice.inverted(&invertible);
        if (invertible) {
            visible = inv.mapRect(options.exposed);
        }
    }
    painter.setTransform(full);
    // A drawing ends at its page: what runs past the page's edge is cut
    // there, in the window as in a picture of the page.
    const QRectF paper(0, 0, page.size.width(), page.size.height());
    painter.setClipRect(paper, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    if (options.drawPageBackground) {
        painter.fillRect(paper, Qt::white);
    }
    PiecePainter pieces(painter, full, options.antialias);
    for (const RenderItem& item : page.items) {
        if (visible.isEmpty() || visible.intersects(item.bounds)) {
            pieces.Paint(item);
        }
    }
    painter.restore();
}

void PaintPageInto(QImage& image, const RenderPage& page, const QTransform& pageToDevice,
                   const PaintOptions& options, int threads,
                   const std::function<void(int, int)>& afterBand) {
    if (image.isNull()) {
        return;
    }
    if (threads <= 0) {
        threads = std::clamp(QThread::idealThreadCount(), 1, 16);
    }
    const int rows = image.height();
    // Bands under 64 rows are not worth a thread.
    threads = std::clamp(std::min(threads, rows / 48), 1, 16);
    const qreal dpr = image.devicePixelRatio();
    auto paintBand = [&](int y0, int y1) {
        QImage band(image.scanLine(y0), image.width(), y1 - y0, image.bytesPerLine(),
                    image.format());
        band.setDevicePixelRatio(dpr);
        QPainter painter(&band);
        painter.translate(0, -y0 / dpr);
        PaintOptions bandOptions = options;
        const QRectF bandRect(0, y0 / dpr, image.width() / dpr, (y1 - y0) / dpr);
        bandOptions.exposed =
            options.exposed.isEmpty() ? bandRect : options.exposed.intersected(bandRect);
        if (!bandOptions.exposed.isEmpty()) {
            PaintPage(painter, page, pageToDevice, bandOptions);
        }
        painter.end();
        if (afterBand) {
            afterBand(y0, y1);
        }
    };
    if (threads == 1) {
        paintBand(0, rows);
        return;
    }
    const int step = (rows + threads - 1) / threads;
    // Painting is all computation: every band may have a core of its own.
    base::ParallelFor(static_cast<std::size_t>(threads), base::ThreadLimit{16},
                      [&](std::size_t band) {
                          const int y0 = static_cast<int>(band) * step;
                          const int y1 = std::min(rows, y0 + step);
                          if (y0 < y1) {
                              paintBand(y0, y1);
                          }
                      });
}

}  // namespace render
