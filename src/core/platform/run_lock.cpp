/*
 * Keeps the run's token and its lock in function-local statics, each made on the first call and
 * then reused.
 */
#include "platform/run_lock.h"

#include <cstdio>

#include "platform/run_lock_keys.h"

namespace tulvex {

namespace lock_keys {

std::string Hex(std::uint64_t value) {
    // Sixteen digits and the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace lock_keys

const std::string& RunToken() {
    static const std::string token = lock_keys::DrawToken();
    return token;
}

void HoldRunLock() { static const std::unique_ptr<RunLock> own = RunLock::take(RunToken()); }

}  // namespace tulvex
