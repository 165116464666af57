#pragma once

// Paints a RenderPage with a QPainter: the window's view, `jotlet render`
// (PNG, PDF, SVG) and the benchmarks all draw through this one function.

#include "host/render/RenderScene.h"

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QTransform>

#include <functional>

namespace render {

// Page coordinates (inches, y up) to device pixels for a view that shows the
// page at `pixelsPerInch`, with the page's top-left corner at `origin`.
QTransform PageToDevice(QSizeF pageSize, double pixelsPerInch, QPointF origin);

struct PaintOptions {
    bool drawPageBackground = true;
    bool antialias = true;
    // Device rectangle to repaint; an empty rectangle paints everything.
    QRectF exposed;
};

// Draws the page through `pageToDevice`, cut at the page's edge: nothing a
// shape draws past the page (text running off it, a shape partly off it)
// shows, on whatever device is painted. Pieces smaller than a device pixel
// are drawn as a dot, text smaller than about 3 pixels is skipped; on raster
// devices small boxes and ellipses are stamped from images drawn once per
// look, snapped to whole pixels.
void PaintPage(QPainter& painter, const RenderPage& page, const QTransform& pageToDevice,
               const PaintOptions& options = {});

// Paints the page into `image` (its device pixel ratio honoured) in
// `threads` horizontal bands (0: one per core; at most 16), shared out among
// up to eight threads (base::ParallelFor). Each band is painted in full by
// one thread, so the result matches a single PaintPage call; the image is
// not cleared first.
// `afterBand(firstRow, endRow)`, when given, is called by each band's thread
// once its band is painted (rows in image pixels), for work over the page
// that keeps to those rows.
void PaintPageInto(QImage& image, const RenderPage& page, const QTransform& pageToDevice,
                   const PaintOptions& options = {}, int threads = 0,
                   const std::function<void(int, int)>& afterBand = {});

}  // namespace render
