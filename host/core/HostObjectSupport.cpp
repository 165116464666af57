// What the host's object-model classes share (see HostObjectSupport.h).

#include "host/core/HostObjectSupport.h"

#include "base/RuntimeError.h"
#include "hostapi/HostError.h"

namespace host {

void ThrowObjectDeleted(const char* what) {
    throw base::RuntimeError(hostapi::HostError::ObjectDeleted,
                             std::string("The ") + what + " no longer exists.");
}

}  // namespace host
