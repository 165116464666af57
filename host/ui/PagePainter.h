#pragma once

// Paints a RenderPage with a QPainter: the window's view, `jotlet render`
// (PNG, PDF, SVG) and the benchmarks all draw through this one function.

#include "RenderScene.h"

#include <QPainter>
#include <QRectF>
#include <QTransform>

namespace hostui {

// Page coordinates (inches, y up) to device pixels for a view that shows the
// page at `pixelsPerInch`, with the page's top-left corner at `origin`.
QTransform PageToDevice(QSizeF pageSize, double pixelsPerInch, QPointF origin);

struct PaintOptions {
    bool drawPageBackground = true;
    bool antialias = true;
    // Device rectangle to repaint; an empty rectangle paints everything.
    QRectF exposed;
};

// Draws the page through `pageToDevice`. Pieces smaller than a device pixel
// are drawn as a dot, text smaller than about 3 pixels is skipped.
void PaintPage(QPainter& painter, const RenderPage& page, const QTransform& pageToDevice,
               const PaintOptions& options = {});

}  // namespace hostui
