#pragma once

// `jotlet render FILE --page N --out OUT`: one page of an open drawing drawn
// by the window's painter into a PNG, PDF or SVG file.

#include "host/render/PageExport.h"

#include <QString>

#include <vector>

namespace host {
class Drawing;
class Page;
}  // namespace host

namespace render {

// Draws `page` of `drawing` (over its background pages) into `outPath`, at
// `pixelsPerInch` for PNG. Needs a QGuiApplication. Throws base::RuntimeError
// for an unknown output type or an unwritable output (see ExportPage).
// `overlays` are drawn over the page (PaintPageOverlays).
void RenderDrawingPage(host::Drawing& drawing, const host::Page& page, const QString& outPath,
                       double pixelsPerInch = 96, const std::vector<PageOverlay>& overlays = {});

}  // namespace render
