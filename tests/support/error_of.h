#pragma once

#include <functional>

#include "platform/run_error.h"

namespace tulvex::test {

// The number of the run-time error that `action` raises; 0 when it raises none.
inline int ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const RunError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace tulvex::test
