#pragma once

namespace qfn::platform
{
/** Gives the rest of the calling thread's time slice to any other thread that is ready to run, and
    returns at once when none is. Used between the retries of a spin lock. */
void yieldThread() noexcept;
} // namespace qfn::platform
