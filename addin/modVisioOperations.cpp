/*
 * Finds a document's drawing window by walking the host's window list inside the error trap, so a
 * failure part-way leaves the null result in place.
 */
#include "addin/modVisioOperations.h"

#include "support/modErrorHandling.h"

namespace modVisioOperations {

std::shared_ptr<hostapi::IWindow> GetDrawingWindowFromDocument(
    const std::shared_ptr<hostapi::IDocument>& document) {
    std::shared_ptr<hostapi::IWindow> found;
    modErrorHandling::Trapped("modVisioOperations", "GetDrawingWindowFromDocument", [&] {
        auto windows = document->Application()->Windows();
        const std::int16_t count = windows->Count();
        // Host collections count from 1, so the last index is count itself.
        for (std::int16_t i = 1; i <= count; ++i) {
            auto window = windows->Item(i);
            if (window->Document() == document && window->Type() == hostapi::visDrawing) {
                found = std::move(window);
                return;
            }
        }
    });
    return found;
}

}  // namespace modVisioOperations
