/*
 * Turns a built scene into PNG, PDF or SVG bytes and writes them to a file. The three formats
 * share PaintPage for the page and PaintPageOverlays for the pictures on top, and differ in device
 * and resolution: PNG uses the requested one, PDF and SVG use 72 units an inch. ExportPage
 * completes the output in memory before it opens the file, so a failure while drawing or encoding
 * leaves an existing file as it was.
 */
#include "host/render/PageExport.h"

#include "host/render/PagePainter.h"

#include "base/RuntimeError.h"
#include "hostapi/HostError.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace render {
namespace {

[[noreturn]] void Fail(const QString& outPath, const QString& why) {
    throw base::RuntimeError(hostapi::HostError::InvalidOperation,
                             ("Cannot write \"" + outPath + "\": " + why).toStdString());
}

// QSaveFile writes to a temporary file and puts it in place at commit(). When Fail throws, the
// uncommitted file is discarded as it goes out of scope.
void Commit(QSaveFile& file, const QByteArray& bytes, const QString& outPath) {
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        Fail(outPath, file.errorString());
    }
}

}  // namespace

void PaintPageOverlays(QPainter& painter, const RenderPage& page, const QTransform& pageToDevice,
                       double devicePixelsPerInch, const std::vector<PageOverlay>& overlays) {
    // At 72 pixels an inch the scale is 0.75, so a 16 by 16 picture covers 12 by 12 units; at 192
    // it covers 32 by 32.
    const double scale = devicePixelsPerInch / kOverlayScreenPixelsPerInch;
    painter.save();
    // Smooths only when shrinking; enlarged pictures keep hard pixel edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale < 1);
    for (const PageOverlay& overlay : overlays) {
        const auto top =
            std::find_if(page.tops.begin(), page.tops.end(),
                         [&](const RenderTopShape& t) { return t.id == overlay.shapeId; });
        if (top == page.tops.end() || overlay.picture.isNull()) {
            continue;
        }
        // The box is mapped first because page coordinates run upwards: only in device coordinates
        // is the rectangle's top the one seen on top.
        const QPointF corner =
            OverlayCornerOf(pageToDevice.mapRect(top->outline.boundingRect()), overlay.corner);
        const QSizeF size = overlay.picture.deviceIndependentSize() * scale;
        painter.drawImage(QRectF(corner - QPointF(size.width() / 2, size.height() / 2), size),
                          overlay.picture);
    }
    painter.restore();
}

QImage RenderPageImage(const RenderPage& page, double pixelsPerInch) {
    const double longest = std::max(page.size.width(), page.size.height());
    // A 34 inch page at 600 would need 20400 pixels, so it is drawn at 16384 / 34, about 482. An
    // empty page never gets to the division.
    if (longest * pixelsPerInch > 16384) {
        pixelsPerInch = 16384 / longest;
    }
    const int w = std::max(1, static_cast<int>(std::ceil(page.size.width() * pixelsPerInch)));
    const int h = std::max(1, static_cast<int>(std::ceil(page.size.height() * pixelsPerInch)));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, page, PageToDevice(page.size, pixelsPerInch, QPointF(0, 0)));
    painter.end();
    return image;
}

QByteArray PageSvg(const RenderPage& page, const std::vector<PageOverlay>& overlays) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setResolution(72);
    // The size takes whole numbers only, so it is rounded up while the view box keeps the
    // fraction: a width of 8.27 inches gives 596 and 595.44.
    svg.setSize(QSize(static_cast<int>(std::ceil(page.size.width() * 72)),
                      static_cast<int>(std::ceil(page.size.height() * 72))));
    svg.setViewBox(QRectF(0, 0, page.size.width() * 72, page.size.height() * 72));
    QPainter painter(&svg);
    PaintPage(painter, page, PageToDevice(page.size, 72, QPointF(0, 0)));
    PaintPageOverlays(painter, page, PageToDevice(page.size, 72, QPointF(0, 0)), 72, overlays);
    // The generator writes out the document when painting ends, so this must come before `bytes`
    // is returned.
    painter.end();
    return bytes;
}

bool IsPageExportPath(const QString& outPath) {
    const QString ext = QFileInfo(outPath).suffix().toLower();
    return ext == QLatin1String("png") || ext == QLatin1String("pdf") ||
           ext == QLatin1String("svg");
}

void ExportPage(const RenderPage& page, const QString& outPath, double pixelsPerInch,
                const std::vector<PageOverlay>& overlays) {
    const QString ext = QFileInfo(outPath).suffix().toLower();
    QByteArray bytes;
    if (ext == QLatin1String("png")) {
        QImage image = RenderPageImage(page, pixelsPerInch);
        if (!overlays.empty()) {
            // The resolution the image was drawn at (large pages are scaled down).
            const double drawn = image.width() / std::max(page.size.width(), 1e-9);
            // Rounding up to whole pixels can make `drawn` slightly too high: 8.27 inches at 96
            // gives 794 pixels, or 96.01 an inch. The smaller value keeps overlays in line with
            // the page.
            const double dpi = std::min(pixelsPerInch, drawn);
            QPainter painter(&image);
            PaintPageOverlays(painter, page, PageToDevice(page.size, dpi, QPointF(0, 0)), dpi,
                              overlays);
        }
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            Fail(outPath, QStringLiteral("the picture could not be encoded"));
        }
    } else if (ext == QLatin1String("pdf")) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Makes one painter unit a point, to match the 72 given to PageToDevice below. With the
        // margins at zero, the origin is the corner of the sheet.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(page.size, QPageSize::Inch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        PaintPage(painter, page, PageToDevice(page.size, 72, QPointF(0, 0)));
        PaintPageOverlays(painter, page, PageToDevice(page.size, 72, QPointF(0, 0)), 72, overlays);
        painter.end();
    } else if (ext == QLatin1String("svg")) {
        bytes = PageSvg(page, overlays);
    } else {
        Fail(outPath, QStringLiteral("the output must end in .png, .pdf or .svg"));
    }
    QSaveFile file(outPath);
    if (!file.open(QIODevice::WriteOnly)) {
        Fail(outPath, file.errorString());
    }
    Commit(file, bytes, outPath);
}

}  // namespace render
