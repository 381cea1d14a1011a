// The monotonic counter: std::chrono's steady clock never jumps with wall-clock changes, and its
// fixed period gives the rate without a query.
#include <chrono>

#include "platform/platform.h"

namespace platform {

namespace {
using Period = std::chrono::steady_clock::period;
static_assert(Period::num == 1, "the counter's rate is a whole number of counts per second");
} // namespace

std::int64_t readCounter() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

std::int64_t counterFrequency() {
    return Period::den;
}

} // namespace platform
