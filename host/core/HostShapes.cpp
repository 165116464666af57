// The top-level shapes of a page as add-ins get them (see HostShapes.h).

#include "host/core/HostShapes.h"

#include <string>

#include "host/core/HostShape.h"

namespace host {

using base::RuntimeError;
namespace HostError = hostapi::HostError;

std::shared_ptr<hostapi::IShape> HostShapes::Item(std::int32_t index) {
    if (index < 1 || index > Count()) {
        throw RuntimeError(HostError::OutOfRange,
                           "Shape " + std::to_string(index) + " is out of range.");
    }
    return m_shapes[static_cast<std::size_t>(index - 1)];
}

}  // namespace host
