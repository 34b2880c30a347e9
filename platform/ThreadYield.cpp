/*
 * Yields the calling thread through the POSIX call sched_yield.
 */
#include "platform/ThreadYield.h"

#include <sched.h>

namespace qfn::platform
{
void yieldThread() noexcept { sched_yield(); }
} // namespace qfn::platform
