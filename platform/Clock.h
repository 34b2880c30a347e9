#pragma once

#include <cstdint>

namespace qfn::platform
{
/** Milliseconds since an arbitrary fixed point (system start on most machines), from a monotonic
    clock. Wraps around after 2^32 ms (about 49.7 days), so intervals must be taken as unsigned
    differences: `later - earlier`. */
std::uint32_t millisecondCounter() noexcept;

/** A monotonic counter of high resolution, in ticks of highResolutionTicksPerSecond(). Never wraps in
    practice (63 bits of nanoseconds). */
std::int64_t highResolutionTicks() noexcept;

/** The rate of highResolutionTicks(), constant for the life of the process. */
std::int64_t highResolutionTicksPerSecond() noexcept;
} // namespace qfn::platform
