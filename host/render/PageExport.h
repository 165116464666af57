#pragma once

// Writes one page of a drawing as a picture: PNG, PDF or SVG, chosen by the
// output file's extension. Used by `jotlet render` and by the File menu.

#include "RenderScene.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace render {

// Draws `page` into an image `pixelsPerInch` dots per page inch (the image is
// capped at 16384 pixels a side; the scale shrinks to fit).
QImage RenderPageImage(const RenderPage& page, double pixelsPerInch);

// `page` as an SVG document, one unit a point (1/72 inch), the page's
// top-left corner at the origin.
QByteArray PageSvg(const RenderPage& page);

// Writes `page` to `outPath` (.png, .pdf or .svg). Throws base::RuntimeError
// for another extension or when the file cannot be written; a failed write
// leaves no partial file behind.
void ExportPage(const RenderPage& page, const QString& outPath, double pixelsPerInch = 96);

}  // namespace render
