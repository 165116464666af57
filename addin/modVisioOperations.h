#pragma once

#include <memory>

#include "hostapi/HostApi.h"

namespace modVisioOperations {

// The first host window, in the host's order, that is a drawing window of
// the document; nullptr when there is none or the lookup fails (reported).
std::shared_ptr<hostapi::IWindow> GetDrawingWindowFromDocument(
    const std::shared_ptr<hostapi::IDocument>& document);

}  // namespace modVisioOperations
