// The selection of a drawing window as add-ins get it (see HostSelection.h).

#include "host/core/HostSelection.h"

#include <string>

#include "host/core/HostShape.h"

namespace host {

using base::RuntimeError;
namespace HostError = hostapi::HostError;

std::shared_ptr<hostapi::IShape> HostSelection::Item(std::int32_t index) {
    if (index < 1 || index > Count()) {
        throw RuntimeError(HostError::OutOfRange,
                           "Selection item " + std::to_string(index) + " is out of range.");
    }
    return m_shapes[static_cast<std::size_t>(index - 1)];
}

}  // namespace host
