/*
 * Exports one page of an open drawing by building its scene through a temporary DrawingParts and
 * handing that to ExportPage.
 */
#include "host/render/RenderCommand.h"

#include "host/render/DrawingParts.h"
#include "host/render/PageExport.h"

namespace render {

void RenderDrawingPage(host::Drawing& drawing, const host::Page& page, const QString& outPath,
                       double pixelsPerInch, const std::vector<PageOverlay>& overlays) {
    DrawingParts parts(drawing);
    ExportPage(parts.BuildPage(page), outPath, pixelsPerInch, overlays);
}

}  // namespace render
