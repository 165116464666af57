// libFuzzer target: the renderer. A drawing that opens has its first page
// built into a scene (masters, styles, theme, pictures) and painted into a
// small image, without a crash or a hang.
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "base/RuntimeError.h"
#include "host/core/Drawing.h"
#include "host/core/Page.h"
#include "host/render/DrawingParts.h"
#include "host/render/PageExport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = fuzzhost::WriteDrawing(data, size);
    try {
        auto drawing = host::Drawing::Open(path, {}, fuzzhost::Limits());
        if (drawing->Pages().empty()) {
            return 0;
        }
        render::DrawingParts parts(*drawing);
        const render::RenderPage page = parts.BuildPage(*drawing->Pages().front());
        // At most 96 pixels along the longer side, whatever the page's size.
        const double longest = std::max(page.size.width(), page.size.height());
        const double ppi = longest > 0 && longest < 1e9 ? std::min(8.0, 96.0 / longest) : 1.0;
        (void)render::RenderPageImage(page, ppi);
    } catch (const base::RuntimeError&) {
        // Refused with a message.
    }
    return 0;
}
