#pragma once

// The error number a step fails with (base::RuntimeError), or 0 when it
// succeeds.

#include "base/RuntimeError.h"

#include <functional>

namespace testcommon {

inline int ErrorNumberOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const base::RuntimeError& e) {
        return e.Number();
    }
    return 0;
}

}  // namespace testcommon
