#include "addin/modVisioOperations.h"

#include "support/modErrorHandling.h"

namespace modVisioOperations {

std::shared_ptr<hostapi::IWindow> GetDrawingWindowFromDocument(
    const std::shared_ptr<hostapi::IDocument>& document) {
    try {
        auto windows = document->Application()->Windows();
        const std::int16_t count = windows->Count();
        for (std::int16_t i = 1; i <= count; ++i) {
            auto window = windows->Item(i);
            if (window->Document() == document && window->Type() == hostapi::visDrawing) {
                return window;
            }
        }
    } catch (const base::RuntimeError& e) {
        modErrorHandling::ReportError("modVisioOperations", "GetDrawingWindowFromDocument", e);
    }
    return nullptr;
}

}  // namespace modVisioOperations
