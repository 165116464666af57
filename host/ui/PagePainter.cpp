/*
 * Maps page inches to device pixels and paints a prepared page's items in stored order, so later
 * ones cover earlier ones. PaintPage combines the caller's page mapping with the transform already
 * on the painter, and derives from it the pixel size behind its skip, dot and thin-pen choices.
 * Each item takes one route: text, dot, image, or fill followed by line. Text and image branches
 * set their own transform and must put the page transform back for the next item.
 */
#include "PagePainter.h"

#include <QFont>

#include <cmath>

namespace hostui {

// Page y grows upward, so y is negated and shifted by the page height: at 96 per inch an 11 inch
// page puts y = 11 at 0 and y = 0 at 1056.
QTransform PageToDevice(QSizeF pageSize, double pixelsPerInch, QPointF origin) {
    return QTransform(pixelsPerInch, 0, 0, -pixelsPerInch, origin.x(),
                      origin.y() + pageSize.height() * pixelsPerInch);
}

void PaintPage(QPainter& painter, const RenderPage& page, const QTransform& pageToDevice,
               const PaintOptions& options) {
    painter.save();
    const QTransform base = painter.transform();
    const QTransform full = pageToDevice * base;
    // The flipped y axis makes the determinant negative, hence abs; its root is device pixels per
    // inch.
    const double scale = std::sqrt(std::abs(full.determinant()));
    painter.setRenderHint(QPainter::Antialiasing, options.antialias);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, options.antialias);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    // Stays empty, which turns culling off, when nothing is exposed or the mapping has no inverse.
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
    QFont font = painter.font();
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
            font.setPixelSize(t.pixelSize);
            font.setBold(t.bold);
            font.setItalic(t.italic);
            painter.setFont(font);
            painter.setPen(t.color);
            painter.drawText(t.rect, t.flags, t.text);
            painter.setTransform(full);
            continue;
        }
        // Both sides must be under a pixel, so a long hairline is still stroked.
        if (item.bounds.width() < pixel && item.bounds.height() < pixel) {
            // Level of detail: a piece smaller than a pixel is a dot.
            const QColor& c = item.fill.isEmpty() ? item.pen.color() : item.fillColor;
            painter.fillRect(QRectF(item.bounds.topLeft(), QSizeF(pixel, pixel)), c);
            continue;
        }
        if (item.image) {
            painter.setTransform(item.imageToPage * full);
            painter.drawImage(QPointF(0, 0), *item.image);
            painter.setTransform(full);
            continue;
        }
        if (!item.fill.isEmpty()) {
            painter.fillPath(item.fill, item.fillColor);
        }
        if (!item.line.isEmpty()) {
            painter.strokePath(item.line, item.pen.widthF() < pixel ? item.thinPen : item.pen);
        }
    }
    painter.restore();
}

}  // namespace hostui
