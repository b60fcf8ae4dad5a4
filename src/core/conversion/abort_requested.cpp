/*
 * Defines the abort flag, clear at start.
 */
#include "conversion/abort_requested.h"

namespace tulvex::Module1 {

std::atomic<std::int16_t> AbortRequested{0};
// A locking atomic could deadlock a signal handler.
static_assert(std::atomic<std::int16_t>::is_always_lock_free);

}  // namespace tulvex::Module1
