#pragma once

// Writes one page of a drawing as a picture: PNG, PDF or SVG, chosen by the
// output file's extension. Used by `jotlet render` and by the File menu.

#include "host/render/RenderScene.h"
#include "hostapi/HostApi.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTransform>

#include <vector>

namespace render {

// A picture over a page at a corner of one of its top-level shapes, as a
// drawing window's overlays are: centred on that corner of the shape's box,
// as large as it is on a screen of kOverlayScreenPixelsPerInch.
struct PageOverlay {
    int shapeId = 0;
    QImage picture;
    hostapi::OverlayCorner corner = hostapi::OverlayCorner::TopRight;
};
inline constexpr double kOverlayScreenPixelsPerInch = 96;
// The corner of `box` (device coordinates, y down) an overlay is centred on.
// Inline: a window places thousands of overlays at a redraw.
inline QPointF OverlayCornerOf(const QRectF& box, hostapi::OverlayCorner corner) {
    switch (corner) {
        case hostapi::OverlayCorner::TopLeft:
            return box.topLeft();
        case hostapi::OverlayCorner::TopRight:
            return box.topRight();
        case hostapi::OverlayCorner::BottomLeft:
            return box.bottomLeft();
        case hostapi::OverlayCorner::BottomRight:
            return box.bottomRight();
    }
    return box.topRight();
}

// Draws `page` into an image `pixelsPerInch` dots per page inch (the image is
// capped at 16384 pixels a side; the scale shrinks to fit).
QImage RenderPageImage(const RenderPage& page, double pixelsPerInch);

// `page` as an SVG document, one unit a point (1/72 inch), the page's
// top-left corner at the origin.
QByteArray PageSvg(const RenderPage& page, const std::vector<PageOverlay>& overlays = {});

// Draws `overlays` over `page` as painted through `pageToDevice` at
// `devicePixelsPerInch`; an overlay of a shape the page does not have is
// left out.
void PaintPageOverlays(QPainter& painter, const RenderPage& page, const QTransform& pageToDevice,
                       double devicePixelsPerInch, const std::vector<PageOverlay>& overlays);

// True when `outPath` ends in an extension ExportPage writes: .png, .pdf or
// .svg, in any case.
bool IsPageExportPath(const QString& outPath);

// Writes `page` with `overlays` over it to `outPath` (.png, .pdf or .svg).
// Throws base::RuntimeError for another extension or when the file cannot
// be written; a failed write leaves no partial file behind.
void ExportPage(const RenderPage& page, const QString& outPath, double pixelsPerInch = 96,
                const std::vector<PageOverlay>& overlays = {});

}  // namespace render
