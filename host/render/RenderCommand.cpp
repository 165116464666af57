#include "RenderCommand.h"

#include "DrawingParts.h"
#include "PageExport.h"

namespace render {

void RenderDrawingPage(host::Drawing& drawing, const host::Page& page, const QString& outPath,
                       double pixelsPerInch) {
    DrawingParts parts(drawing);
    ExportPage(parts.BuildPage(page), outPath, pixelsPerInch);
}

}  // namespace render
