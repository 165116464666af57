#include "host/render/PagePainter.h"

#include <QFont>
#include <QPaintEngine>
#include <QThread>

#include <thread>
#include <vector>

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

}  // namespace

QTransform PageToDevice(QSizeF pageSize, double pixelsPerInch, QPointF origin) {
    return QTransform(pixelsPerInch, 0, 0, -pixelsPerInch, origin.x(),
                      origin.y() + pageSize.height() * pixelsPerInch);
}

void PaintPage(QPainter& painter, const RenderPage& page, const QTransform& pageToDevice,
               const PaintOptions& options) {
    painter.save();
    const QTransform base = painter.transform();
    const QTransform full = pageToDevice * base;
    const double scale = std::sqrt(std::abs(full.determinant()));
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
    if (options.drawPageBackground) {
        painter.fillRect(QRectF(0, 0, page.size.width(), page.size.height()), Qt::white);
    }
    const double pixel = scale > 0 ? 1.0 / scale : 1.0;  // one device pixel in inches
    TextPainter texts;
    const bool axisAligned = full.m12() == 0 && full.m21() == 0;
    // The painter's transform changes only when the kind of piece does: each
    // change costs the engine more than drawing a small box.
    enum class Space { Page, Device, Other } space = Space::Page;
    std::map<SpriteKey, QImage> sprites;
    // Stamps are for pixels; PDF and SVG keep every shape a vector.
    const bool raster =
        painter.paintEngine() != nullptr && painter.paintEngine()->type() == QPaintEngine::Raster;
    auto inPage = [&] {
        if (space != Space::Page) {
            painter.setTransform(full);
            space = Space::Page;
        }
    };
    for (const RenderItem& item : page.items) {
        if (!visible.isEmpty() && !visible.intersects(item.bounds)) {
            continue;
        }
        if (item.text) {
            const RenderText& t = *item.text;
            if (t.heightIn * scale < 3.0) {
                continue;
            }
            painter.setTransform(t.toPage * full);
            space = Space::Other;
            texts.Draw(painter, t);
            continue;
        }
        if (item.bounds.width() < pixel && item.bounds.height() < pixel) {
            // Level of detail: a piece smaller than a pixel is a dot.
            const QColor& c = item.fill.isEmpty() ? item.pen.color() : item.fillColor;
            inPage();
            painter.fillRect(QRectF(item.bounds.topLeft(), QSizeF(pixel, pixel)), c);
            continue;
        }
        if (item.image) {
            painter.setTransform(item.imageToPage * full);
            space = Space::Other;
            painter.drawImage(QPointF(0, 0), *item.image);
            continue;
        }
        if (axisAligned && item.simple != RenderItem::Simple::None) {
            const QRectF r = full.mapRect(item.simpleRect);
            if (space != Space::Device) {
                painter.resetTransform();  // r is in device pixels already
                space = Space::Device;
            }
            const double penPx =
                item.line.isEmpty() ? 0.0 : std::max(1.0, item.pen.widthF() * scale);
            if (raster && options.antialias && std::max(r.width(), r.height()) < 48 && penPx <= 4 &&
                item.thinPen.style() == Qt::SolidLine) {
                // Small boxes and ellipses look alike at this size: each look is drawn
                // once into a stamp and then copied, snapped to whole pixels.
                const int w = std::max(1, static_cast<int>(std::lround(r.width())));
                const int h = std::max(1, static_cast<int>(std::lround(r.height())));
                const SpriteKey key{w,
                                    h,
                                    item.simple == RenderItem::Simple::Rect ? 0 : 1,
                                    item.fill.isEmpty() ? 0u : item.fillColor.rgba(),
                                    item.line.isEmpty() ? 0u : item.pen.color().rgba(),
                                    static_cast<int>(std::lround(penPx * 4))};
                auto it = sprites.find(key);
                if (it == sprites.end()) {
                    const int margin = static_cast<int>(std::ceil(penPx / 2)) + 1;
                    QImage sprite(w + 2 * margin, h + 2 * margin,
                                  QImage::Format_ARGB32_Premultiplied);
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
                    it = sprites.emplace(key, std::move(sprite)).first;
                }
                const int margin = (it->second.width() - w) / 2;
                painter.drawImage(QPoint(static_cast<int>(std::lround(r.x())) - margin,
                                         static_cast<int>(std::lround(r.y())) - margin),
                                  it->second);
                continue;
            }
            if (item.line.isEmpty()) {
                painter.setPen(Qt::NoPen);
            } else if (item.pen.widthF() < pixel) {
                painter.setPen(item.thinPen);
            } else {
                QPen devicePen = item.pen;
                devicePen.setWidthF(item.pen.widthF() * scale);
                painter.setPen(devicePen);
            }
            if (item.fill.isEmpty()) {
                painter.setBrush(Qt::NoBrush);
            } else {
                painter.setBrush(item.fillBrush);
            }
            if (item.simple == RenderItem::Simple::Rect && item.pen.widthF() < pixel &&
                item.thinPen.style() == Qt::SolidLine) {
                // A hairline box: four one-pixel bands are much cheaper than a stroke.
                if (!item.fill.isEmpty()) {
                    painter.fillRect(r, item.fillBrush);
                }
                if (!item.line.isEmpty()) {
                    const QColor& c = item.thinPen.color();
                    painter.fillRect(QRectF(r.left() - 0.5, r.top() - 0.5, r.width() + 1, 1), c);
                    painter.fillRect(QRectF(r.left() - 0.5, r.bottom() - 0.5, r.width() + 1, 1), c);
                    painter.fillRect(QRectF(r.left() - 0.5, r.top() + 0.5, 1, r.height() - 1), c);
                    painter.fillRect(QRectF(r.right() - 0.5, r.top() + 0.5, 1, r.height() - 1), c);
                }
            } else if (item.simple == RenderItem::Simple::Rect) {
                painter.drawRect(r);
            } else {
                painter.drawEllipse(r);
            }
            continue;
        }
        inPage();
        // Curves of pieces small on screen are drawn from their flattened copy.
        const bool small = std::max(item.bounds.width(), item.bounds.height()) * scale < 256;
        if (!item.fill.isEmpty()) {
            const QPainterPath& fill =
                small && !item.flatFill.isEmpty() ? item.flatFill : item.fill;
            painter.fillPath(fill, item.fillBrush);
        }
        if (!item.line.isEmpty()) {
            const QPainterPath& line =
                small && !item.flatLine.isEmpty() ? item.flatLine : item.line;
            painter.strokePath(line, item.pen.widthF() < pixel ? item.thinPen : item.pen);
        }
    }
    painter.restore();
}

}  // namespace render

namespace render {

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
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads - 1));
    const int step = (rows + threads - 1) / threads;
    for (int i = 1; i < threads; ++i) {
        const int y0 = i * step;
        const int y1 = std::min(rows, y0 + step);
        if (y0 < y1) {
            workers.emplace_back(paintBand, y0, y1);
        }
    }
    paintBand(0, std::min(rows, step));
    for (std::thread& t : workers) {
        t.join();
    }
}

}  // namespace render
