/*
 * Opens a drawing, lets PackageParts read it through two callbacks, and exports the requested page
 * as a finished scene. The callbacks hold a bare pointer into the drawing, so the drawing is
 * declared first and outlives the parts.
 */
#include "RenderCommand.h"

#include "PackageParts.h"
#include "PageExport.h"

#include "base/RuntimeError.h"
#include "hostapi/HostError.h"
#include "host/Drawing.h"

namespace hostui {

void RenderDrawingPage(const std::string& drawingPath, int pageNumber, const QString& outPath,
                       double pixelsPerInch) {
    std::unique_ptr<host::Drawing> drawing = host::Drawing::Open(drawingPath);
    host::Package* package = &drawing->Parts();
    PackageParts parts(
        [package](const std::string& name) -> std::string {
            // A failed read is reported as empty bytes, the reader's answer for an absent part.
            try {
                return package->HasPart(name) ? package->ReadPart(name) : std::string();
            } catch (const std::exception&) {
                return {};
            }
        },
        [package](const std::string& name) { return package->TryXml(name); });
    const auto count = static_cast<int>(parts.Pages().size());
    // Checked before the subtraction below, where page 0 would wrap to a huge unsigned index.
    if (pageNumber < 1 || pageNumber > count) {
        throw base::RuntimeError(hostapi::HostError::OutOfRange,
                                    drawingPath + " has " + std::to_string(count) + " page" +
                                        (count == 1 ? "" : "s") + "; there is no page " +
                                        std::to_string(pageNumber) + ".");
    }
    const RenderPage page = parts.BuildPage(static_cast<std::size_t>(pageNumber - 1));
    ExportPage(page, outPath, pixelsPerInch);
}

}  // namespace hostui
